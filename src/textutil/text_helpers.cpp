// SPDX-License-Identifier: MIT
#include "textutil/text_helpers.hpp"

#include <string>

namespace zwrk::textutil {

DigitText twoDigitText(std::int16_t value) {
    if (value <= 0) return {};
    if (value < 100) {  // the usual day or month, two digits at once
        const char digits[2] = {static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)};
        return DigitText(std::string_view(digits, 2));
    }
    // The decimal digits, a leading "0" added below 10: numberText(value, 0)
    // padded with zeros in front to two characters (zeroPadLeft), made in place.
    char digits[DigitText::capacity];
    std::size_t n = 0;
    for (int v = value; v > 0 || n < 2; v /= 10) digits[sizeof digits - 1 - n++] = static_cast<char>('0' + v % 10);
    return DigitText(std::string_view(digits + sizeof digits - n, n));
}

Text numberText(std::int16_t value, std::uint8_t width) {
    const std::string digits = std::to_string(value);
    Text text;
    for (std::size_t i = digits.size(); i < width; ++i) text += " ";
    text += digits;
    return text;
}

Text centreText(Text text, std::int16_t width) {
    const std::size_t fieldWidth = width > 0 ? static_cast<std::size_t>(width) : 0;
    if (text.length() > fieldWidth) text = text.slice(1, fieldWidth);
    const std::size_t d = fieldWidth - text.length();
    const std::size_t h = d / 2;
    Text result;
    for (std::size_t i = 0; i < h; ++i) result += " ";
    result += text;
    for (std::size_t i = h; i < d; ++i) result += " ";
    return result;
}

void writeRepeated(console::ConsoleServices& console, Text text, std::uint16_t count) {
    for (std::uint16_t i = 0; i < count; ++i) console.writeText(text);
}

Text reverseText(Text text) {
    std::string bytes = text.str();
    return Text(std::string(bytes.rbegin(), bytes.rend()));
}

std::uint8_t lastOccurrence(Text sub, Text text) {
    const std::size_t p = reverseText(text).view().find(sub.view());
    if (sub.empty() || p == std::string_view::npos) return 0;
    // p is 0-based in the reversed text; the position counts from 1.
    return static_cast<std::uint8_t>(text.length() + 1 - (p + 1));
}

}  // namespace zwrk::textutil
