// SPDX-License-Identifier: MIT
#pragma once
// Case in ASCII alone, whatever the locale: a-z become A-Z (and back),
// every other byte stays (code page 850's accented letters, UTF-8's
// bytes, 255). The sort's keys, the database's name, the names of
// codesets, of calendar properties and of hosts compare this way; a
// locale's rules (the Turkish dotless i, say) would change other bytes
// too.

namespace zwrk {

// For char and unsigned char alike.
template <typename Byte>
[[nodiscard]] constexpr Byte asciiUpper(Byte c) {
    return c >= 'a' && c <= 'z' ? static_cast<Byte>(c - 'a' + 'A') : c;
}

template <typename Byte>
[[nodiscard]] constexpr Byte asciiLower(Byte c) {
    return c >= 'A' && c <= 'Z' ? static_cast<Byte>(c - 'A' + 'a') : c;
}

}  // namespace zwrk
