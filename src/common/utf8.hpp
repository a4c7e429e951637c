// SPDX-License-Identifier: MIT
#pragma once
// Where one UTF-8 character ends, for everything that reads UTF-8 a piece
// at a time: the keys, the output in the user's codeset, the text a user
// typed.

#include <cstddef>
#include <string_view>

namespace zwrk {

enum class Utf8Piece {
    character,  // the first `length` bytes are one character (ASCII: one byte)
    cut,        // all `length` bytes begin one character whose end has not come yet
    broken,     // the first `length` bytes are no character; the next byte begins a piece of its own
};

struct Utf8Scan {
    Utf8Piece piece;
    std::size_t length;
    bool operator==(const Utf8Scan&) const = default;
};

// The piece that begins at the first byte of `bytes`, which is not empty.
// Only well-formed characters count (no overlong form, no surrogate,
// nothing past U+10FFFF), and a broken piece ends at the first byte that
// cannot continue it, so that a stray byte never takes the good character
// after it along.
constexpr Utf8Scan scanUtf8(std::string_view bytes) {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    if (lead < 0x80) return {Utf8Piece::character, 1};
    std::size_t length = 0;
    unsigned char low = 0x80;  // the range of the second byte
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // below: an overlong form
        if (lead == 0xED) high = 0x9F;  // above: a surrogate
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;   // below: an overlong form
        if (lead == 0xF4) high = 0x8F;  // above: past U+10FFFF
    } else {
        return {Utf8Piece::broken, 1};
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (i == bytes.size()) return {Utf8Piece::cut, i};
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte < (i == 1 ? low : 0x80) || byte > (i == 1 ? high : 0xBF)) return {Utf8Piece::broken, i};
    }
    return {Utf8Piece::character, length};
}

}  // namespace zwrk
