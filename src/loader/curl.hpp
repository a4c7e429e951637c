// SPDX-License-Identifier: MIT
#pragma once
// libcurl, opened when the CalDAV sync runs (--caldav). Its functions are
// called as declared in <curl/curl.h>; the mode asks requireCurl() first.

#include <optional>
#include <string>

namespace zwrk::loader {

// The OpenSSL build of libcurl, whose headers libcurl4-openssl-dev installs.
inline constexpr const char* curlSoname = "libcurl.so.4";
inline constexpr const char* curlPackage = "libcurl4";

// Empty when libcurl and every function the program calls are there;
// otherwise the German line naming the package to install.
[[nodiscard]] const std::optional<std::string>& requireCurl();

}  // namespace zwrk::loader
