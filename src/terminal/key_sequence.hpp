// SPDX-License-Identifier: MIT
#pragma once
// Where one key ends in the bytes a terminal sends, and which of those
// bytes are the terminal's own answers rather than keys. Pure: no I/O.

#include <cstddef>
#include <string_view>

namespace zwrk::terminal {

enum class KeyScan {
    key,       // the first `length` bytes are one key
    needMore,  // the bytes so far begin a key or an answer that is not complete yet
    notAKey,   // the first `length` bytes are a terminal's answer or a broken sequence
};

// How the terminal sends a character that is not ASCII: as UTF-8, or as
// one byte (ISO-8859-1 and the other codesets of one byte a character).
enum class KeyCodeset { utf8, singleByte };

struct KeyScanResult {
    KeyScan kind;
    std::size_t length;
    bool operator==(const KeyScanResult&) const = default;
};

// Looks at `bytes` from its first byte. `moreMayCome` is false once the
// short wait for the rest of a sequence has run out: a lone ESC is then the
// Escape key, an ESC with one more byte an Alt key, a cut UTF-8 character
// a key of the bytes that came. Longer beginnings of a sequence still need
// their end, as only a terminal sends them. In a codeset of one byte a
// character, every byte outside an escape sequence is a key of its own.
[[nodiscard]] KeyScanResult scanKey(std::string_view bytes, bool moreMayCome,
                                    KeyCodeset codeset = KeyCodeset::utf8);

}  // namespace zwrk::terminal
