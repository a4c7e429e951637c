#pragma once
// Code page 850 as the user's terminal shows it: every byte a printable
// glyph in UTF-8, never a control.

#include <string_view>

namespace zwrk::terminal {

// The glyph of a screen byte, one code point in UTF-8. Bytes 1-31 and 127
// have the classic text-mode glyphs (smileys, card suits, arrows, the house);
// byte 0 is a space and 255 a no-break space.
[[nodiscard]] std::string_view glyphUtf8(unsigned char byte);

// The Unicode code point behind glyphUtf8.
[[nodiscard]] char32_t glyphCodePoint(unsigned char byte);

}  // namespace zwrk::terminal
