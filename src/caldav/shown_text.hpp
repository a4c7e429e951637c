// SPDX-License-Identifier: MIT
#pragma once
// Text from the server as a line of ours shows it (a name in "entfernt:",
// an href, the reason of a refusal): outside input, which must not steer
// the user's terminal.

#include <cstddef>
#include <string>
#include <string_view>

namespace zwrk::caldav {

// `text` (UTF-8 as the server sent it) shown as the database's names are:
// each control byte (C0 and DEL, so also ESC) as its text-mode glyph,
// never obeyed. What has no glyph is a '?': a C1 control (U+0080 to
// U+009F), a bidi control that would turn the line around (U+061C,
// U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069), and bytes that are
// no UTF-8. At most `most` bytes of the text are shown, then "…".
[[nodiscard]] std::string shownText(std::string_view text, std::size_t most = 200);

}  // namespace zwrk::caldav
