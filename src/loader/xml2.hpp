// SPDX-License-Identifier: MIT
#pragma once
// libxml2, opened when the CalDAV sync runs (--caldav), for the server's
// WebDAV answers. Its functions (and xmlFree) are used as declared in
// <libxml/*.h>; the mode asks requireXml2() first.

#include <optional>
#include <string>

namespace zwrk::loader {

inline constexpr const char* xml2Soname = "libxml2.so.2";
inline constexpr const char* xml2Package = "libxml2";

// Empty when libxml2 and every function the program calls are there;
// otherwise the German line naming the package to install.
[[nodiscard]] const std::optional<std::string>& requireXml2();

}  // namespace zwrk::loader
