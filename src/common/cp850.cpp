// SPDX-License-Identifier: MIT
#include "common/cp850.hpp"

#include <array>
#include <cstring>

namespace zwrk {

namespace {

// clang-format off
constexpr std::array<char32_t, 32> lowGlyphs = {
    U' ',    U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',  // 0-7
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',  // 8-15
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',  // 16-23
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',  // 24-31
};

constexpr std::array<char32_t, 128> highGlyphs = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 0x80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 0x88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 0x90
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192,  // 0x98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 0xA0
    0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // 0xA8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0,  // 0xB0
    0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510,  // 0xB8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,  // 0xC0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,  // 0xC8
    0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE,  // 0xD0
    0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,  // 0xD8
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,  // 0xE0
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4,  // 0xE8
    // 0xF0 is the soft hyphen, which many terminals draw as nothing at all;
    // the text screen shows a short dash, so a hyphen stands in for it.
    0x2010, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,  // 0xF0
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,  // 0xF8
};
// clang-format on

constexpr char32_t codePointOf(unsigned byte) {
    if (byte < 32) return lowGlyphs[byte];
    // This test has to come before the next one, which would otherwise pass 127 through as the
    // control character DEL.
    if (byte == 127) return U'\u2302';  // the house
    if (byte < 128) return static_cast<char32_t>(byte);
    return highGlyphs[byte - 128];
}

struct EncodedGlyph {
    std::array<char, 4> bytes{};
    unsigned char length = 0;
};

// Has no four-byte form: a code point above U+FFFF would come out wrong, so the glyph tables must
// stay below that. U+00E4 takes the two-byte branch: 0xC0 | 3 and 0x80 | 0x24 give C3 A4.
constexpr EncodedGlyph encode(char32_t cp) {
    EncodedGlyph g;
    if (cp < 0x80) {
        g.bytes[0] = static_cast<char>(cp);
        g.length = 1;
    } else if (cp < 0x800) {
        g.bytes[0] = static_cast<char>(0xC0 | (cp >> 6));
        g.bytes[1] = static_cast<char>(0x80 | (cp & 0x3F));
        g.length = 2;
    } else {
        g.bytes[0] = static_cast<char>(0xE0 | (cp >> 12));
        g.bytes[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        g.bytes[2] = static_cast<char>(0x80 | (cp & 0x3F));
        g.length = 3;
    }
    return g;
}

// Built at compile time, so converting a byte at run time is a single lookup. With 256 entries, no
// unsigned char can index past the end.
constexpr std::array<EncodedGlyph, 256> encodedTable = [] {
    std::array<EncodedGlyph, 256> table{};
    for (unsigned b = 0; b < 256; ++b) table[b] = encode(codePointOf(b));
    return table;
}();

}  // namespace

std::string_view glyphUtf8(unsigned char byte) {
    // A reference, not a copy: the returned view points into the static table and so stays valid
    // for the whole run.
    const EncodedGlyph& g = encodedTable[byte];
    return {g.bytes.data(), g.length};
}

std::string textUtf8(std::string_view cp850) {
    // Every glyph is at most three bytes: each is written in place as three
    // table bytes and the cursor moved by its length, in one allocation.
    std::string text(cp850.size() * 3, '\0');
    char* out = text.data();
    for (const char c : cp850) {
        const EncodedGlyph& g = encodedTable[static_cast<unsigned char>(c)];
        // Copies three bytes whatever the glyph's length; the constant size spares a branch. The
        // surplus zeros are overwritten by the next glyph or cut by the resize. For the bytes 41
        // 84 the cursor goes from 0 to 1 to 3, and the six bytes reserved shrink to 41 C3 A4.
        std::memcpy(out, g.bytes.data(), g.bytes.size() - 1);
        out += g.length;
    }
    text.resize(static_cast<std::size_t>(out - text.data()));
    return text;
}

}  // namespace zwrk
