// SPDX-License-Identifier: MIT
#include "caldav/shown_text.hpp"

#include "common/cp850.hpp"
#include "common/utf8.hpp"

namespace zwrk::caldav {

namespace {

// The characters of two or three bytes that have no place in a line: C1
// and the bidi controls.
bool unshown(std::string_view character) {
    // char may be signed, and then no byte from 0x80 up would equal constants such as 0xC2.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(character[i]); };
    // U+0085 is C2 85 and is caught; U+00A0 is C2 A0 and passes. D8 9C is U+061C.
    if (character.size() == 2) return (byte(0) == 0xC2 && byte(1) <= 0x9F) || (byte(0) == 0xD8 && byte(1) == 0x9C);
    if (character.size() != 3 || byte(0) != 0xE2) return false;
    if (byte(1) == 0x80) return byte(2) == 0x8E || byte(2) == 0x8F || (byte(2) >= 0xAA && byte(2) <= 0xAE);
    return byte(1) == 0x81 && byte(2) >= 0xA6 && byte(2) <= 0xA9;
}

}  // namespace

std::string shownText(std::string_view text, std::size_t most) {
    std::string shown;
    for (std::size_t i = 0; i < text.size();) {
        // Checked between pieces, so a character is never cut: one that starts at byte 199 of 200
        // is still shown whole. A text of exactly `most` bytes gets no ellipsis.
        if (i >= most) return shown + "\u2026";
        const Utf8Scan scan = scanUtf8(text.substr(i));
        const std::string_view piece = text.substr(i, scan.length);
        // Malformed pieces advance `i` too, so reading resumes behind them.
        i += scan.length;
        if (scan.piece != Utf8Piece::character || unshown(piece)) {
            shown += '?';
        } else if (const auto byte = static_cast<unsigned char>(piece[0]); byte < 0x20 || byte == 0x7F) {
            shown += glyphUtf8(byte);
        } else {
            shown += piece;
        }
    }
    return shown;
}

}  // namespace zwrk::caldav
