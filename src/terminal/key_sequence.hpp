// SPDX-License-Identifier: MIT
#pragma once
// Where one key ends in the bytes a terminal sends, and which of those
// bytes are the terminal's own answers rather than keys. Pure: no I/O.

#include <locale.h>

#include <cstddef>
#include <string_view>

namespace zwrk::terminal {

enum class KeyScan {
    key,       // the first `length` bytes are one key
    needMore,  // the bytes so far begin a key or an answer that is not complete yet
    notAKey,   // the first `length` bytes are a terminal's answer or a broken sequence
};

// How the terminal sends a character that is not ASCII: as UTF-8, as one
// byte (ISO-8859-1 and the other codesets of one byte a character), or in
// the multibyte codeset of a locale (EUC-JP, GB18030), whose mbrtowc tells
// where a character ends.
struct KeyCodeset {
    enum class Kind { utf8, singleByte, multibyte };
    Kind kind = Kind::utf8;
    locale_t locale = locale_t{};  // for multibyte: the locale that reads a character
};

struct KeyScanResult {
    KeyScan kind;
    std::size_t length;
    bool operator==(const KeyScanResult&) const = default;
};

// Looks at `bytes` from its first byte. `moreMayCome` is false once the
// short wait for the rest of a sequence has run out: a lone ESC is then the
// Escape key, an ESC with one more byte an Alt key, a cut character a key
// of the bytes that came, and a string of the terminal's (ESC ] and the
// like) that has not ended is dropped. Longer beginnings of a control
// sequence still need their end, as only a terminal sends them. A broken
// character ends at the first byte that cannot continue it, and is a key of
// its own: that byte is the next key. In a codeset of one byte a character,
// every byte outside an escape sequence is a key of its own.
[[nodiscard]] KeyScanResult scanKey(std::string_view bytes, bool moreMayCome, const KeyCodeset& codeset = {});

}  // namespace zwrk::terminal
