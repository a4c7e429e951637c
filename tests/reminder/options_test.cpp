// SPDX-License-Identifier: MIT
// The command line: what each one asks for, and the usage error of each bad one.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reminder/options.hpp"

namespace zwrk::reminder {
namespace {

// Feeds command lines to parseOptions and compares the outcome, which is either an Options value
// or a UsageError with a German message. The first two tests walk through tables of good and bad
// command lines: parse makes the call, with builds the expected Options, and joined labels a
// failing case. The other two call parseDate and parseTimeOfDay directly and check the settings of
// the CalDAV mode. Nothing is opened, contacted or looked up, so the folders and URLs in the
// tables need not exist.
ParsedOptions parse(const std::vector<std::string_view>& arguments) { return parseOptions(arguments); }

// The brackets show where an argument begins and ends, which matters for empty ones and for
// spaces: "-C" with an empty value reads [-C][], and " 7" reads [ 7].
std::string joined(const std::vector<std::string_view>& arguments) {
    std::string text;
    for (const std::string_view a : arguments) text += "[" + std::string(a) + "]";
    return text;
}

// Builds the expected Options from the fields the table varies; those not named here keep their
// default values. An empty days or today means the command line did not set it, which is different
// from setting some default number or date.
Options with(Mode mode, std::optional<int> days = {}, std::optional<console::SystemDate> today = {},
             std::vector<std::string> directories = {}) {
    return Options{.mode = mode, .daysAhead = days, .today = today, .directories = std::move(directories)};
}

TEST(Options, WhatEachCommandLineAsksFor) {
    // The fourth number is the weekday, counted with Monday as 1: 24 December 2026 is a Thursday,
    // hence 4. The parser has to work it out, as the command line gives only day, month and year.
    const console::SystemDate christmasEve{2026, 12, 24, 4};
    struct Case {
        std::vector<std::string_view> arguments;
        Options options;
    };
    // Values are accepted both attached and as the next argument. Parsing stops at --help or
    // --version, so wrong arguments behind them go unnoticed, while settings in front of them are
    // kept: "--days 5 --version --days x" still has 5 days. A repeated -C adds a folder to the
    // list instead of replacing the one before.
    const Case cases[] = {
        {{}, with(Mode::screen)},
        {{"--days", "30"}, with(Mode::screen, 30)},
        {{"--days=30"}, with(Mode::screen, 30)},
        {{"--days", "1"}, with(Mode::screen, 1)},
        {{"--days", "366"}, with(Mode::screen, 366)},
        {{"--days", "007"}, with(Mode::screen, 7)},
        {{"--days", "3", "--days", "9"}, with(Mode::screen, 9)},  // the last one counts
        {{"--date", "2026-12-24"}, with(Mode::screen, {}, christmasEve)},
        {{"--date=24.12.2026"}, with(Mode::screen, {}, christmasEve)},
        {{"--date", "1.3.2027"}, with(Mode::screen, {}, console::SystemDate{2027, 3, 1, 1})},
        {{"--date", "29.02.2028"}, with(Mode::screen, {}, console::SystemDate{2028, 2, 29, 2})},
        {{"--days", "10", "--date", "2026-12-24"}, with(Mode::screen, 10, christmasEve)},
        {{"-C", "/srv/adressen"}, with(Mode::screen, {}, {}, {"/srv/adressen"})},
        {{"-C/srv/adressen"}, with(Mode::screen, {}, {}, {"/srv/adressen"})},
        {{"--directory", "adressen"}, with(Mode::screen, {}, {}, {"adressen"})},
        {{"--directory=adressen"}, with(Mode::screen, {}, {}, {"adressen"})},
        {{"-C", "a", "-C", "b"}, with(Mode::screen, {}, {}, {"a", "b"})},  // one cd after another
        {{"-C", "a", "-C", "/b"}, with(Mode::screen, {}, {}, {"a", "/b"})},
        {{"-C", "-x"}, with(Mode::screen, {}, {}, {"-x"})},  // a value may look like an option
        {{"--ics"}, with(Mode::ics)},
        {{"--ics", "-C", "d"}, with(Mode::ics, {}, {}, {"d"})},
        {{"--ics", "--date", "2095-01-01"}, with(Mode::ics, {}, console::SystemDate{2095, 1, 1, 6})},
        {{"--notify"}, with(Mode::notify)},
        {{"--notify", "--days", "30", "--date", "2026-12-24"}, with(Mode::notify, 30, christmasEve)},
        {{"--", }, with(Mode::screen)},
        {{"--help"}, with(Mode::help)},
        {{"--version"}, with(Mode::version)},
        // --help and --version answer where they stand.
        {{"--help", "--hlep", "datei.dat"}, with(Mode::help)},
        {{"--days", "5", "--version", "--days", "x"}, with(Mode::version, 5)},
        {{"--ics", "--days", "3", "--help"}, with(Mode::help, 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(joined(c.arguments));
        const ParsedOptions parsed = parse(c.arguments);
        // The message is evaluated only when the check fails, so std::get does not throw for a
        // good result. ASSERT is needed here, because the next line would throw on a UsageError.
        ASSERT_TRUE(std::holds_alternative<Options>(parsed)) << std::get<UsageError>(parsed).message;
        EXPECT_EQ(std::get<Options>(parsed), c.options);
    }
}

TEST(Options, EveryBadCommandLineNamesItsProblem) {
    struct Case {
        std::vector<std::string_view> arguments;
        std::string message;
    };
    // The first problem from the left is the one reported, so "--bunt --help" is an error although
    // --help follows. An unknown option is named without its value, "--hlep" for "--hlep=3". The
    // word after --days is taken as its value even with a leading minus, so -5 is out of range
    // rather than a missing number. Two options that exclude each other are named in the order
    // they were typed. After "--" even "--days" is a plain argument.
    const Case cases[] = {
        {{"--hlep"}, "unbekannte Option \u201E--hlep\u201C"},
        {{"--dir", "x"}, "unbekannte Option \u201E--dir\u201C"},  // no abbreviations
        {{"-x"}, "unbekannte Option \u201E-x\u201C"},
        {{"-h"}, "unbekannte Option \u201E-h\u201C"},
        {{"--hlep=3"}, "unbekannte Option \u201E--hlep\u201C"},
        {{"--bunt", "--help"}, "unbekannte Option \u201E--bunt\u201C"},
        {{"/home/ute/Adressen/zwrk1_2.dat"},
         "unerwartetes Argument \u201E/home/ute/Adressen/zwrk1_2.dat\u201C (den Ordner der Datenbank mit -C angeben)"},
        {{"-"}, "unerwartetes Argument \u201E-\u201C (den Ordner der Datenbank mit -C angeben)"},
        {{"--", "--days"}, "unerwartetes Argument \u201E--days\u201C (den Ordner der Datenbank mit -C angeben)"},
        {{"--days"}, "zu \u201E--days\u201C fehlt die Zahl"},
        {{"--days="}, "zu \u201E--days\u201C fehlt die Zahl"},
        {{"--date"}, "zu \u201E--date\u201C fehlt das Datum"},
        {{"-C"}, "zu \u201E-C\u201C fehlt der Ordner"},
        {{"-C", ""}, "zu \u201E-C\u201C fehlt der Ordner"},
        {{"--directory"}, "zu \u201E--directory\u201C fehlt der Ordner"},
        {{"--days", "0"}, "\u201E--days\u201C erwartet eine Zahl von 1 bis 366, nicht \u201E0\u201C"},
        {{"--days", "367"}, "\u201E--days\u201C erwartet eine Zahl von 1 bis 366, nicht \u201E367\u201C"},
        {{"--days", "-5"}, "\u201E--days\u201C erwartet eine Zahl von 1 bis 366, nicht \u201E-5\u201C"},
        {{"--days", "+5"}, "\u201E--days\u201C erwartet eine Zahl von 1 bis 366, nicht \u201E+5\u201C"},
        {{"--days", "7x"}, "\u201E--days\u201C erwartet eine Zahl von 1 bis 366, nicht \u201E7x\u201C"},
        {{"--days", " 7"}, "\u201E--days\u201C erwartet eine Zahl von 1 bis 366, nicht \u201E 7\u201C"},
        {{"--days", "99999999999"}, "\u201E--days\u201C erwartet eine Zahl von 1 bis 366, nicht \u201E99999999999\u201C"},
        {{"--ics=ja"}, "die Option \u201E--ics\u201C nimmt keinen Wert"},
        {{"--ics", "--days", "3"}, "\u201E--ics\u201C und \u201E--days\u201C schlie\u00DFen einander aus"},
        {{"--caldav", "https://x/", "--ics"}, "\u201E--caldav\u201C und \u201E--ics\u201C schlie\u00DFen einander aus"},
        {{"--caldav"}, "zu \u201E--caldav\u201C fehlt die URL"},
        {{"--alarm-time", "24:00"}, "\u201E--alarm-time\u201C erwartet eine Uhrzeit von 00:00 bis 23:59, nicht \u201E24:00\u201C"},
        {{"--alarm-time=9"}, "\u201E--alarm-time\u201C erwartet eine Uhrzeit von 00:00 bis 23:59, nicht \u201E9\u201C"},
        {{"-qx"}, "die Option \u201E-q\u201C nimmt keinen Wert"},
        {{"--ics", "--notify"}, "\u201E--ics\u201C und \u201E--notify\u201C schlie\u00DFen einander aus"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(joined(c.arguments));
        const ParsedOptions parsed = parse(c.arguments);
        ASSERT_TRUE(std::holds_alternative<UsageError>(parsed));
        // Compares the whole message, so the wording and the quotation marks are fixed as well.
        EXPECT_EQ(std::get<UsageError>(parsed).message, c.message);
    }
    // The printed line puts the program name before the message and a pointer to --help after it,
    // and ends with a line feed.
    EXPECT_EQ(usageErrorLine({"unbekannte Option \u201E-x\u201C"}),
              "zwrk-birthdays: unbekannte Option \u201E-x\u201C \u2013 siehe \u201Ezwrk-birthdays --help\u201C\n");
}

TEST(Options, DatesInBothFormsAndOnlyDaysOfTheCalendar) {
    struct Case {
        std::string_view text;
        std::optional<console::SystemDate> date;
    };
    // The form with hyphens needs two digits for month and day; the form with dots also takes one.
    // Both need a year of exactly four digits, so 1.1.27 and 1.1.02027 are refused. A day the
    // month does not have gives no date instead of moving into the next month. 2000 has a 29
    // February because it is divisible by 400; 1900 has none.
    const Case cases[] = {
        {"2026-12-24", console::SystemDate{2026, 12, 24, 4}},
        {"24.12.2026", console::SystemDate{2026, 12, 24, 4}},
        {"2028-02-29", console::SystemDate{2028, 2, 29, 2}},
        {"29.2.2028", console::SystemDate{2028, 2, 29, 2}},
        {"2000-02-29", console::SystemDate{2000, 2, 29, 2}},
        {"31.12.9999", console::SystemDate{9999, 12, 31, 5}},
        {"30.02.2027", std::nullopt},
        {"29.02.2027", std::nullopt},
        {"1900-02-29", std::nullopt},
        {"2027-13-01", std::nullopt},
        {"2027-00-10", std::nullopt},
        {"2027-04-31", std::nullopt},
        {"00.01.2027", std::nullopt},
        {"0000-01-01", std::nullopt},
        {"2027-1-1", std::nullopt},
        {"1.1.27", std::nullopt},
        {"1.1.02027", std::nullopt},
        {"24.12.2026.", std::nullopt},
        {"24-12-2026", std::nullopt},
        {"2026/12/24", std::nullopt},
        {"heute", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parseDate(c.text), c.date) << c.text;
}

TEST(Options, TheIntegrationModesTakeTheirSettings) {
    // Options with a value and plain switches are mixed in one line, so a switch that swallowed
    // its neighbour would show up in the checks below.
    const ParsedOptions parsed = parse({"--caldav", "https://dav.example/cal/", "--alarm-time", "7:30", "-q", "--insecure-http"});
    ASSERT_TRUE(std::holds_alternative<Options>(parsed));
    const Options& options = std::get<Options>(parsed);
    EXPECT_EQ(options.mode, Mode::caldav);
    EXPECT_EQ(options.caldavUrl, "https://dav.example/cal/");
    // The time is kept as minutes since midnight, here 450.
    EXPECT_EQ(options.alarmMinutes, 7 * 60 + 30);
    EXPECT_TRUE(options.quiet);
    EXPECT_TRUE(options.insecureHttp);
    // Without --alarm-time the alarm is at 9:00, which is minute 540.
    EXPECT_EQ(std::get<Options>(parse({"--ics"})).alarmMinutes, 9 * 60);
    // The hour may have one or two digits, the minute needs two: "9:05" is 9 * 60 + 5 = 545, while
    // "1:5" and "123:00" give no value. The largest result is 23 * 60 + 59 = 1439, and "24:00" is
    // already outside. An empty pair of braces stands for no value, which differs from the 0 of
    // midnight.
    for (const auto& [text, minutes] : std::vector<std::pair<std::string_view, std::optional<int>>>{
             {"00:00", 0}, {"23:59", 1439}, {"9:05", 545}, {"24:00", {}}, {"12:60", {}}, {"123:00", {}},
             {"1:5", {}}, {"-1:00", {}}, {":30", {}}, {"", {}}})
        EXPECT_EQ(parseTimeOfDay(text), minutes) << text;
}

}  // namespace
}  // namespace zwrk::reminder
