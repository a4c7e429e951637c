// SPDX-License-Identifier: MIT
#pragma once
// The command line, parsed in one place: what the user asked the run to do.
// Parsing only looks at the words; it opens no file and enters no folder.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "console/console_services.hpp"

namespace zwrk::reminder {

enum class Mode {
    screen,   // the notices on the screen (the default)
    ics,      // every reminded birthday as an iCalendar file on standard output
    notify,   // the due notices as one desktop notification
    help,     // the usage text
    version,  // the version line
};

inline constexpr int fewestDaysAhead = 1;
inline constexpr int mostDaysAhead = 366;

struct Options {
    Mode mode = Mode::screen;
    // --days N: every birthday from today up to N days ahead; without it the
    // four days of the usual window.
    std::optional<int> daysAhead;
    // --date DATE: the run's today instead of the clock's.
    std::optional<console::SystemDate> today;
    // -C DIR / --directory DIR: the folder that holds the database; a
    // relative one after an earlier one is taken inside it, as make -C does.
    std::optional<std::string> directory;
    bool operator==(const Options&) const = default;
};

// A command line that asks for nothing the program can do: `message` names
// the problem, in German, as one line without the program's name.
struct UsageError {
    std::string message;
    bool operator==(const UsageError&) const = default;
};

using ParsedOptions = std::variant<Options, UsageError>;

// The arguments after the program's name. --help and --version answer at
// once where they stand; anything that follows them is not looked at.
[[nodiscard]] ParsedOptions parseOptions(std::span<const std::string_view> arguments);

// A date as --date takes it: "2026-12-24" or "24.12.2026" (day and month
// may have one digit in the second form); nothing when it is not one or the
// calendar has no such day.
[[nodiscard]] std::optional<console::SystemDate> parseDate(std::string_view text);

// The one line on standard error for a usage error: the program's name, the
// problem and where the help is, with its line end.
[[nodiscard]] std::string usageErrorLine(const UsageError& error);

}  // namespace zwrk::reminder
