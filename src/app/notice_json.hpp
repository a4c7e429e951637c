// SPDX-License-Identifier: MIT
#pragma once
// --json's words: the due notices as JSON for scripts and status bars.

#include <string>
#include <string_view>

#include "reminder/notices.hpp"

namespace zwrk::app {

// `utf8` as a JSON string, in its quotes: the quote and the backslash
// escaped, every control character as \u00XX; the rest as it is.
[[nodiscard]] std::string jsonString(std::string_view utf8);

// The name as --json gives it: the notice's first and second name with the
// space between them, in UTF-8 (code page 850's glyphs, as on the screen),
// without the spaces at its ends, so that an empty first or second name
// leaves none.
[[nodiscard]] std::string jsonName(const reminder::Notice& notice);

// One notice as one JSON object on one line, UTF-8:
// {"date": "2027-01-02", "days": 0, "weekday": "Samstag", "name": "Jürgen Müller", "age": 40}
// with the age null where the notice names none.
[[nodiscard]] std::string noticeJson(const reminder::Notice& notice);

}  // namespace zwrk::app
