// SPDX-License-Identifier: MIT
#pragma once
// Case in ASCII alone, whatever the locale: a-z become A-Z, every other
// byte stays (code page 850's accented letters, UTF-8's bytes, 255). The
// sort's keys, the database's name and the names of codesets compare this
// way; a locale's rules (the Turkish dotless i, say) would change other
// bytes too.

namespace zwrk {

// For char and unsigned char alike.
template <typename Byte>
[[nodiscard]] constexpr Byte asciiUpper(Byte c) {
    return c >= 'a' && c <= 'z' ? static_cast<Byte>(c - 'a' + 'A') : c;
}

}  // namespace zwrk
