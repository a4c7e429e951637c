// SPDX-License-Identifier: MIT
#pragma once
// The answers of --help and --version.

#include <string_view>

namespace zwrk::app {

// The usage text: how to call the program, every option, where to report
// bugs (UTF-8, German, no line wider than 79 columns).
[[nodiscard]] std::string_view usageText();
// The version, the copyright and the licence, as GNU's programs say them.
[[nodiscard]] std::string_view versionText();

}  // namespace zwrk::app
