// SPDX-License-Identifier: MIT
#pragma once
// Code page 850 as the user's terminal shows it: every byte a printable
// glyph in UTF-8, never a control.

#include <string>
#include <string_view>

namespace zwrk {

// The glyph of a screen byte, one code point in UTF-8. Bytes 1-31 and 127
// have the classic text-mode glyphs (smileys, card suits, arrows, the house);
// byte 0 is a space and 255 a no-break space.
[[nodiscard]] std::string_view glyphUtf8(unsigned char byte);
// A text of screen bytes, glyph by glyph, in UTF-8.
[[nodiscard]] std::string textUtf8(std::string_view cp850);

// True for the bytes that show as an empty cell: the space, 0 and 255 (a
// no-break space). The picture paints them as their background alone, and
// the line forms drop them at a row's end.
[[nodiscard]] constexpr bool showsBlank(unsigned char byte) { return byte == ' ' || byte == 0 || byte == 0xFF; }

}  // namespace zwrk
