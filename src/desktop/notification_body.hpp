// SPDX-License-Identifier: MIT
#pragma once
// The notification's words: the due notices as short lines, one per day
// with its people, for a bubble that a glance takes in.

#include <cstddef>
#include <string>
#include <vector>

#include "reminder/notices.hpp"

namespace zwrk::desktop {

// A notification server shows this many body lines without cutting any.
inline constexpr std::size_t bodyLinesAtMost = 6;

// The body's lines in UTF-8, one per day from today on, each with the
// people of that day in the notices' order and the age they reach:
//   "Heute: Jürgen Müller (40), Oma Käthe"
//   "Morgen, Fr.: René Weiß (1)"
// Beyond bodyLinesAtMost the last line counts the rest: "… und 3 weitere".
[[nodiscard]] std::vector<std::string> notificationBody(const std::vector<reminder::Notice>& notices);

}  // namespace zwrk::desktop
