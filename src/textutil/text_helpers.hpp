// SPDX-License-Identifier: MIT
#pragma once
// The small text and number helpers shared by the notices, the birthday
// view, the word-wrapping writer and the calendar export. Texts are taken by value; a result
// never holds more than 255 characters.

#include <cstdint>

#include "common/counted_string.hpp"
#include "console/console_services.hpp"

namespace zwrk::textutil {

// Empty for 0 and below; 1 to 9 gain a leading "0", larger values keep all
// their digits. The text comes in a string just large enough for it (at
// most 5 digits), as callers need one for every record and would otherwise
// make and clear a 255-character text each time; it becomes a Text where
// one is wanted.
using DigitText = CountedString<5>;
[[nodiscard]] DigitText twoDigitText(std::int16_t value);
// Decimal digits, "-" in front when negative, spaces in front up to `width`.
[[nodiscard]] Text numberText(std::int16_t value, std::uint8_t width);
[[nodiscard]] Text centreText(Text text, std::int16_t width);
void writeRepeated(console::ConsoleServices& console, Text text, std::uint16_t count);
[[nodiscard]] Text reverseText(Text text);
// 1-based position of the last occurrence of a one-character `sub`, 0 if none.
[[nodiscard]] std::uint8_t lastOccurrence(Text sub, Text text);

}  // namespace zwrk::textutil
