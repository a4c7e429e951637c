// SPDX-License-Identifier: MIT
#pragma once
// The command line, parsed in one place: what the user asked the run to do.
// Parsing only looks at the words; it opens no file and enters no folder.

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "calendar/date.hpp"
#include "common/colour_wish.hpp"
#include "common/stopped_run.hpp"
#include "export/alarm_days.hpp"

namespace zwrk::app {

enum class Mode {
    screen,   // the notices on the screen (the default)
    ics,      // every reminded birthday as an iCalendar file on standard output
    notify,   // the due notices as one desktop notification
    json,     // the notices as one JSON array on standard output
    caldav,   // every reminded birthday kept in a CalDAV calendar collection
    help,     // the usage text
    version,  // the version line
};

inline constexpr int fewestDaysAhead = 1;
inline constexpr int mostDaysAhead = 366;
// The calendar's alarms ring at this time of day (minutes after midnight,
// local time) unless --alarm-time names another.
inline constexpr int defaultAlarmMinutes = 9 * 60;

struct Options {
    Mode mode = Mode::screen;
    // --days N: every birthday from today up to N days ahead; without it the
    // four days of the usual window.
    std::optional<int> daysAhead{};
    // --date DATE: the run's today instead of the clock's.
    std::optional<SystemDate> today{};
    // -C DIR / --directory DIR, each one given: the directories to enter one
    // after another, as cd would, to reach the one that holds the database.
    std::vector<std::string> directories{};
    // --alarm-time HH:MM: when the calendar's alarms ring, in minutes after
    // midnight (0 to 1439).
    int alarmMinutes = defaultAlarmMinutes;
    // --alarm-days LIST: the days before each birthday its alarms ring on
    // (none for "none").
    exporting::AlarmDays alarmDays = exporting::defaultAlarmDays;
    // --caldav URL: the calendar collection the birthdays are kept in.
    std::optional<std::string> caldavUrl{};
    // --insecure-http: a plain http:// URL that is not a loopback address.
    bool insecureHttp = false;
    // --force-delete: a sync that would empty the calendar of ours, remove
    // more than half of it, or read a database cut inside a record goes ahead.
    bool forceDelete = false;
    // --quiet: only errors are said.
    bool quiet = false;
    // --color[=WHEN] / --colour[=WHEN]
    ColourWish colour = ColourWish::automatic;
    bool operator==(const Options&) const = default;
};

// A command line that asks for nothing the program can do: `message` names
// the problem, in German, as one line without the program's name.
struct UsageError {
    std::string message;
    bool operator==(const UsageError&) const = default;
};

using ParsedOptions = std::variant<Options, UsageError>;

// How a message shows what the user typed (a value, an argument): the
// typed bytes in, the text for the message out.
using ShownText = std::function<std::string(std::string_view typed)>;

// The arguments after the program's name, as GNU's getopt_long takes them:
// -h, -q and -C with its value attached or next; long options with "=VALUE"
// or the value next, abbreviated as far as they stay unambiguous; "--" ends
// the options. The program takes no arguments, so any is an error. --help
// and --version answer at once where they stand; no option after them is
// looked at. A usage error names what was typed through `shown`. May be
// called any number of times; not from two threads at once (getopt's state
// is the C library's).
[[nodiscard]] ParsedOptions parseOptions(std::span<const std::string_view> arguments, const ShownText& shown);

// A date as --date takes it: "2026-12-24", "24.12.2026" or "24.12.26" (day
// and month may have one digit in the German form, a year of two digits is
// 20YY); nothing when it is not one or the calendar has no such day.
[[nodiscard]] std::optional<SystemDate> parseDate(std::string_view text);

// A time of day as --alarm-time takes it: "9:00" or "09:00" to "23:59", as
// minutes after midnight; nothing when it is not one.
[[nodiscard]] std::optional<int> parseTimeOfDay(std::string_view text);

// The one line on standard error for a usage error: the program's name, the
// problem and where the help is, with its line end.
[[nodiscard]] std::string usageErrorLine(const UsageError& error);

// The stop for a usage error: its line and exitUsage.
[[nodiscard]] StoppedRun usageStop(const UsageError& error);

// The options of the command line; stops the run (usageStop) when it asks
// for nothing the program can do. As parseOptions.
[[nodiscard]] Options optionsOf(std::span<const std::string_view> arguments, const ShownText& shown);

}  // namespace zwrk::app
