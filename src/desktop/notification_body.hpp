// SPDX-License-Identifier: MIT
#pragma once
// The notifications' words: the due notices as short lines, one per day
// with its people, for a bubble that a glance takes in; and what a run that
// cannot work tells the desktop.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/stopped_run.hpp"
#include "reminder/notices.hpp"

namespace zwrk::desktop {

// The titles: the birthdays', and the same word for a run that cannot work,
// so that the two stand together in a history of notifications.
inline constexpr std::string_view birthdaysSummary = "Geburtstage";        // birthdays
inline constexpr std::string_view failureSummary = "Geburtstage: Fehler";  // birthdays: error

// A notification server shows this many body lines without cutting any.
inline constexpr std::size_t bodyLinesAtMost = 6;

// The body's lines in UTF-8, one per day from today on, each with the
// people of that day in the notices' order and the age they reach:
//   "Heute: Jürgen Müller (40), Oma Käthe"
//   "Morgen, Fr.: René Weiß (1)"
// Beyond bodyLinesAtMost the last line counts the rest: "… und 3 weitere".
[[nodiscard]] std::vector<std::string> notificationBody(const std::vector<reminder::Notice>& notices);

// The body's lines (UTF-8) for a run that stopped before its notices could
// be shown: for a database that cannot be opened one line that says why and
// where, `folder` being the folder as a message names it after "in"
//   "zwrk1_2.dat nicht gefunden in /home/ich/Adressen"
// and after it the error screen's line of the spellings, if it has one; for
// any other stop its lines as one, without the program's name before them
// (the notification names its program). None for a stop that says nothing.
[[nodiscard]] std::vector<std::string> failureBody(const StoppedRun& stopped, std::string_view folder);

}  // namespace zwrk::desktop
