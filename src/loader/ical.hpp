// SPDX-License-Identifier: MIT
#pragma once
// libical, opened for the calendar export (--ics). Its functions are
// called as declared in <libical/ical.h>; the mode asks requireIcal()
// first.

#include <optional>
#include <string>

namespace zwrk::loader {

inline constexpr const char* icalSoname = "libical.so.3";
inline constexpr const char* icalPackage = "libical3";

// Empty when libical and every function the program calls are there;
// otherwise the German line naming the package to install.
[[nodiscard]] const std::optional<std::string>& requireIcal();

}  // namespace zwrk::loader
