// SPDX-License-Identifier: MIT
// The command line through getopt_long: what each one asks for, and the
// usage error of each bad one.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/options.hpp"

namespace zwrk::app {
namespace {

// What was typed, as the messages show it here: unchanged.
std::string verbatim(std::string_view typed) { return std::string(typed); }

// Runs the parser with the plain conversion, so the expected messages can hold the typed text as
// it is. A bad command line comes back as the UsageError alternative of the result; std::get for
// the other alternative would throw, which is why the table loops ask for the alternative first.
ParsedOptions parse(const std::vector<std::string_view>& arguments) { return parseOptions(arguments, verbatim); }

// Puts each argument in brackets for the failure trace, so that the boundaries and empty arguments
// show: {"-C", ""} becomes [-C][].
std::string joined(const std::vector<std::string_view>& arguments) {
    std::string text;
    for (const std::string_view a : arguments) text += "[" + std::string(a) + "]";
    return text;
}

// The expected result for rows that touch only the common fields. Fields not named here keep the
// defaults of Options, so a row states just what its command line changes.
Options with(Mode mode, std::optional<int> days = {}, std::optional<SystemDate> today = {},
             std::vector<std::string> directories = {}) {
    // Designated initialisers have to follow the order in which Options declares its fields;
    // moving a field there means reordering this line and the initialisers in the tables too.
    return Options{.mode = mode, .daysAhead = days, .today = today, .directories = std::move(directories)};
}

// Leaves the mode at its default, which is the screen: a colour option alone does not choose
// another mode.
Options coloured(ColourWish wish) {
    Options options;
    options.colour = wish;
    return options;
}

// Compares complete Options for each accepted command line. What a rejected one says is left to
// the next test; here a row without options only has to end in a usage error.
TEST(Options, WhatEachCommandLineAsksFor) {
    // The fourth number is the weekday counted from Sunday as 0. 24 December 2026 is a Thursday,
    // so it is 4; the command line does not state it, the parser has to work it out.
    const SystemDate christmasEve{2026, 12, 24, 4};
    struct Case {
        std::vector<std::string_view> arguments;
        std::optional<Options> options;  // nothing: a usage error
    };
    // Some rows depend on where parsing stops. --help and --version end it at once: in "--ics
    // --days 3 --help" the days are already stored as 3, but the clash of --ics with --days is not
    // reported, and "--hlep" after --help is not looked at. A stray argument is held back until
    // the options are read, so "datei.dat --help" still gives the help. "--color never" fails
    // because the value is not attached with '=': --color stands alone and "never" is left over as
    // an argument.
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
        {{"--date", "1.3.2027"}, with(Mode::screen, {}, SystemDate{2027, 3, 1, 1})},
        {{"--date", "29.02.2028"}, with(Mode::screen, {}, SystemDate{2028, 2, 29, 2})},
        {{"--date=24.12.26"}, with(Mode::screen, {}, christmasEve)},
        {{"--days", "10", "--date", "2026-12-24"}, with(Mode::screen, 10, christmasEve)},
        {{"-C", "/srv/adressen"}, with(Mode::screen, {}, {}, {"/srv/adressen"})},
        {{"-C/srv/adressen"}, with(Mode::screen, {}, {}, {"/srv/adressen"})},
        {{"--directory", "adressen"}, with(Mode::screen, {}, {}, {"adressen"})},
        {{"--directory=adressen"}, with(Mode::screen, {}, {}, {"adressen"})},
        {{"-C", "a", "-C", "b"}, with(Mode::screen, {}, {}, {"a", "b"})},  // one cd after another
        {{"-C", "a", "-C", "/b"}, with(Mode::screen, {}, {}, {"a", "/b"})},
        {{"-C", "-x"}, with(Mode::screen, {}, {}, {"-x"})},  // a value may look like an option
        // Short options cluster.
        {{"-qC", "d", "--caldav=https://x/"},
         Options{.mode = Mode::caldav, .directories = {"d"}, .caldavUrl = "https://x/", .quiet = true}},
        {{"-qCd", "--caldav=https://x/"},
         Options{.mode = Mode::caldav, .directories = {"d"}, .caldavUrl = "https://x/", .quiet = true}},
        // Long options abbreviated as far as they stay unambiguous.
        {{"--day", "7"}, with(Mode::screen, 7)},
        {{"--dat=24.12.2026"}, with(Mode::screen, {}, christmasEve)},
        {{"--dir", "x"}, with(Mode::screen, {}, {}, {"x"})},
        {{"--ic"}, with(Mode::ics)},
        {{"--n", "--days", "2"}, with(Mode::notify, 2)},
        {{"--col"}, coloured(ColourWish::always)},  // --color and --colour are one option
        {{"--color"}, coloured(ColourWish::always)},
        {{"--color=never"}, coloured(ColourWish::never)},
        {{"--colour=always"}, coloured(ColourWish::always)},
        {{"--color=always", "--color=auto"}, coloured(ColourWish::automatic)},
        {{"--color", "never"}, std::nullopt},  // an optional value only after '='
        {{"--ics"}, with(Mode::ics)},
        {{"--ics", "-C", "d"}, with(Mode::ics, {}, {}, {"d"})},
        {{"--ics", "--date", "2095-01-01"}, with(Mode::ics, {}, SystemDate{2095, 1, 1, 6})},
        {{"--notify"}, with(Mode::notify)},
        {{"--notify", "--days", "30", "--date", "2026-12-24"}, with(Mode::notify, 30, christmasEve)},
        {{
             "--",
         },
         with(Mode::screen)},
        {{"--help"}, with(Mode::help)},
        {{"-h"}, with(Mode::help)},
        {{"--hel"}, with(Mode::help)},
        {{"--version"}, with(Mode::version)},
        {{"--v"}, with(Mode::version)},
        // --help and --version answer where they stand.
        {{"--help", "--hlep", "datei.dat"}, with(Mode::help)},
        {{"--days", "5", "--version", "--days", "x"}, with(Mode::version, 5)},
        {{"--ics", "--days", "3", "--help"}, with(Mode::help, 3)},
        // Arguments wait until the options are read, as GNU's programs take them.
        {{"datei.dat", "--help"}, with(Mode::help)},
    };
    for (const Case& c : cases) {
        // Adds the command line to a failure inside the loop, as the line number alone would be
        // the same for each row.
        SCOPED_TRACE(joined(c.arguments));
        const ParsedOptions parsed = parse(c.arguments);
        // The row has no Options to compare with, so the rest of the loop body must be skipped:
        // dereferencing c.options would be undefined.
        if (!c.options) {
            EXPECT_TRUE(std::holds_alternative<UsageError>(parsed));
            continue;
        }
        // ASSERT rather than EXPECT, because the std::get on the next line would throw on a usage
        // error. The message after << is evaluated only when the assertion fails, so reading
        // UsageError there does not throw for a good row.
        ASSERT_TRUE(std::holds_alternative<Options>(parsed)) << std::get<UsageError>(parsed).message;
        EXPECT_EQ(std::get<Options>(parsed), *c.options);
    }
}

// Pins the exact wording of the usage errors, including which spelling of an option each one
// shows. An unknown or ambiguous name appears as typed but without its value, so "--hlep=3" shows
// --hlep. Once an option is recognised, its full name from the table is shown: "--direct=" reports
// --directory and "--force" reports --force-delete. Short options stay short, so "-qC" without a
// value reports -C.
TEST(Options, EveryBadCommandLineNamesItsProblem) {
    struct Case {
        std::vector<std::string_view> arguments;
        std::string message;
    };
    // Rules that span several rows: an error met before --help wins over it, as in "--bunt
    // --help". Of several stray arguments the first is named. In a clash the order is fixed, not
    // the typed one: "--caldav" comes before "--notify" even when typed after it, and a mode comes
    // before a setting, as in "--insecure-http --notify". A number too large for a 32-bit int,
    // such as 99999999999, gets the ordinary range message. For --alarm-days a bad entry is shown
    // alone ("7,2,x" shows x), while an empty entry shows the whole list, and repeats are found by
    // value, so "1,01" names day 1 twice.
    const Case cases[] = {
        {{"--hlep"}, "unbekannte Option \u201E--hlep\u201C (meinten Sie \u201E--help\u201C?)"},
        {{"-x"}, "unbekannte Option \u201E-x\u201C"},
        {{"-V"}, "unbekannte Option \u201E-V\u201C"},
        {{"--hlep=3"}, "unbekannte Option \u201E--hlep\u201C (meinten Sie \u201E--help\u201C?)"},
        {{"--directoryx", "d"}, "unbekannte Option \u201E--directoryx\u201C (meinten Sie \u201E--directory\u201C?)"},
        // An abbreviation of two options names both.
        {{"--da", "7"}, "die Option \u201E--da\u201C ist mehrdeutig: \u201E--date\u201C oder \u201E--days\u201C"},
        {{"--c"},
         "die Option \u201E--c\u201C ist mehrdeutig: \u201E--caldav\u201C, \u201E--color\u201C oder "
         "\u201E--colour\u201C"},
        {{"--d=1"},
         "die Option \u201E--d\u201C ist mehrdeutig: \u201E--date\u201C, \u201E--days\u201C oder "
         "\u201E--directory\u201C"},
        {{"--bunt", "--help"}, "unbekannte Option \u201E--bunt\u201C"},
        {{"/home/ute/Adressen/zwrk1_2.dat"},
         "unerwartetes Argument \u201E/home/ute/Adressen/zwrk1_2.dat\u201C (das Verzeichnis der Datenbank mit -C "
         "angeben)"},
        {{"-"}, "unerwartetes Argument \u201E-\u201C (das Verzeichnis der Datenbank mit -C angeben)"},
        {{"--", "--days"}, "unerwartetes Argument \u201E--days\u201C (das Verzeichnis der Datenbank mit -C angeben)"},
        {{"a", "--days", "3", "b"},
         "unerwartetes Argument \u201Ea\u201C (das Verzeichnis der Datenbank mit -C angeben)"},
        {{"--days"}, "zu \u201E--days\u201C fehlt die Zahl"},
        {{"--days="}, "zu \u201E--days\u201C fehlt die Zahl"},
        {{"--date"}, "zu \u201E--date\u201C fehlt das Datum"},
        {{"-C"}, "zu \u201E-C\u201C fehlt das Verzeichnis"},
        {{"-qC"}, "zu \u201E-C\u201C fehlt das Verzeichnis"},
        {{"-C", ""}, "zu \u201E-C\u201C fehlt das Verzeichnis"},
        {{"--directory"}, "zu \u201E--directory\u201C fehlt das Verzeichnis"},
        {{"--direct="}, "zu \u201E--directory\u201C fehlt das Verzeichnis"},
        {{"--dat"}, "zu \u201E--date\u201C fehlt das Datum"},
        {{"--days", "0"}, "\u201E--days\u201C erwartet eine Zahl von 1 bis 366, nicht \u201E0\u201C"},
        {{"--days", "367"}, "\u201E--days\u201C erwartet eine Zahl von 1 bis 366, nicht \u201E367\u201C"},
        {{"--days", "-5"}, "\u201E--days\u201C erwartet eine Zahl von 1 bis 366, nicht \u201E-5\u201C"},
        {{"--days", "+5"}, "\u201E--days\u201C erwartet eine Zahl von 1 bis 366, nicht \u201E+5\u201C"},
        {{"--days", "7x"}, "\u201E--days\u201C erwartet eine Zahl von 1 bis 366, nicht \u201E7x\u201C"},
        {{"--days", " 7"}, "\u201E--days\u201C erwartet eine Zahl von 1 bis 366, nicht \u201E 7\u201C"},
        {{"--days", "99999999999"},
         "\u201E--days\u201C erwartet eine Zahl von 1 bis 366, nicht \u201E99999999999\u201C"},
        {{"--ics=ja"}, "die Option \u201E--ics\u201C nimmt keinen Wert"},
        {{"--hel=1"}, "die Option \u201E--help\u201C nimmt keinen Wert"},
        {{"--quiet=1"}, "die Option \u201E--quiet\u201C nimmt keinen Wert"},
        {{"--color=bunt"}, "\u201E--color\u201C erwartet auto, always oder never, nicht \u201Ebunt\u201C"},
        {{"--colour="}, "\u201E--colour\u201C erwartet auto, always oder never, nicht \u201E\u201C"},
        {{"--date", "24.12.2026x"},
         "\u201E--date\u201C erwartet ein Datum wie 2026-12-24, 24.12.2026 oder 24.12.26, nicht "
         "\u201E24.12.2026x\u201C"},
        {{"--ics", "--days", "3"}, "\u201E--ics\u201C und \u201E--days\u201C schlie\u00DFen einander aus"},
        {{"--caldav", "https://x/", "--ics"}, "\u201E--caldav\u201C und \u201E--ics\u201C schlie\u00DFen einander aus"},
        {{"--caldav"}, "zu \u201E--caldav\u201C fehlt die URL"},
        {{"--alarm-time", "24:00"},
         "\u201E--alarm-time\u201C erwartet eine Uhrzeit von 00:00 bis 23:59, nicht \u201E24:00\u201C"},
        {{"--alarm-time=9"}, "\u201E--alarm-time\u201C erwartet eine Uhrzeit von 00:00 bis 23:59, nicht \u201E9\u201C"},
        {{"--alarm-days", "29"},
         "\u201E--alarm-days\u201C erwartet Zahlen von 0 bis 28, durch Kommas getrennt, oder none, nicht "
         "\u201E29\u201C"},
        {{"--alarm-days", "-1"},
         "\u201E--alarm-days\u201C erwartet Zahlen von 0 bis 28, durch Kommas getrennt, oder none, nicht "
         "\u201E-1\u201C"},
        {{"--alarm-days", "7,2,x"},
         "\u201E--alarm-days\u201C erwartet Zahlen von 0 bis 28, durch Kommas getrennt, oder none, nicht "
         "\u201Ex\u201C"},
        {{"--alarm-days", "1, 2"},
         "\u201E--alarm-days\u201C erwartet Zahlen von 0 bis 28, durch Kommas getrennt, oder none, nicht \u201E "
         "2\u201C"},
        {{"--alarm-days", "none,1"},
         "\u201E--alarm-days\u201C erwartet Zahlen von 0 bis 28, durch Kommas getrennt, oder none, nicht "
         "\u201Enone\u201C"},
        {{"--alarm-days", "1,,2"}, "\u201E--alarm-days\u201C hat einen leeren Eintrag: \u201E1,,2\u201C"},
        {{"--alarm-days", "1,"}, "\u201E--alarm-days\u201C hat einen leeren Eintrag: \u201E1,\u201C"},
        {{"--alarm-days", ","}, "\u201E--alarm-days\u201C hat einen leeren Eintrag: \u201E,\u201C"},
        {{"--alarm-days", "0,1,2,3,4,5,6,7,8"}, "\u201E--alarm-days\u201C nimmt h\u00F6chstens acht Tage, nicht 9"},
        {{"--alarm-days", "7,2,7"}, "\u201E--alarm-days\u201C nennt den Tag 7 mehr als einmal"},
        {{"--alarm-days", "1,01"}, "\u201E--alarm-days\u201C nennt den Tag 1 mehr als einmal"},
        {{"--alarm-days", ""}, "zu \u201E--alarm-days\u201C fehlt die Liste der Tage"},
        {{"--alarm-days"}, "zu \u201E--alarm-days\u201C fehlt die Liste der Tage"},
        {{"--alarm", "7"},
         "die Option \u201E--alarm\u201C ist mehrdeutig: \u201E--alarm-days\u201C oder \u201E--alarm-time\u201C"},
        {{"-qx"}, "unbekannte Option \u201E-x\u201C"},  // -q, then -x
        {{"--ics", "--notify"}, "\u201E--ics\u201C und \u201E--notify\u201C schlie\u00DFen einander aus"},
        {{"--notify", "--caldav=https://x/"},
         "\u201E--caldav\u201C und \u201E--notify\u201C schlie\u00DFen einander aus"},
        // An option of one mode only, without it or with another one: it
        // would do nothing.
        {{"-q"}, "\u201E-q\u201C ist nur zusammen mit \u201E--caldav\u201C m\u00F6glich"},
        {{"--days", "3", "--quiet"}, "\u201E--quiet\u201C ist nur zusammen mit \u201E--caldav\u201C m\u00F6glich"},
        {{"--insecure-http"}, "\u201E--insecure-http\u201C ist nur zusammen mit \u201E--caldav\u201C m\u00F6glich"},
        {{"--force-delete"}, "\u201E--force-delete\u201C ist nur zusammen mit \u201E--caldav\u201C m\u00F6glich"},
        {{"--ics", "--force"}, "\u201E--ics\u201C und \u201E--force-delete\u201C schlie\u00DFen einander aus"},
        {{"--alarm-time", "7:00"},
         "\u201E--alarm-time\u201C ist nur zusammen mit \u201E--caldav\u201C oder \u201E--ics\u201C m\u00F6glich"},
        {{"--ics", "-q"}, "\u201E--ics\u201C und \u201E-q\u201C schlie\u00DFen einander aus"},
        {{"--notify", "--alarm-time=7:00"},
         "\u201E--notify\u201C und \u201E--alarm-time\u201C schlie\u00DFen einander aus"},
        {{"--alarm-days", "0,1,7"},
         "\u201E--alarm-days\u201C ist nur zusammen mit \u201E--caldav\u201C oder \u201E--ics\u201C m\u00F6glich"},
        {{"--json", "--alarm-days=none"},
         "\u201E--json\u201C und \u201E--alarm-days\u201C schlie\u00DFen einander aus"},
        {{"--insecure-http", "--notify"},
         "\u201E--notify\u201C und \u201E--insecure-http\u201C schlie\u00DFen einander aus"},
        {{"--ics", "--colour=never"}, "\u201E--ics\u201C und \u201E--colour\u201C schlie\u00DFen einander aus"},
        {{"--caldav=https://x/", "--color"},
         "\u201E--caldav\u201C und \u201E--color\u201C schlie\u00DFen einander aus"},
        {{"--notify", "--color=auto"}, "\u201E--notify\u201C und \u201E--color\u201C schlie\u00DFen einander aus"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(joined(c.arguments));
        const ParsedOptions parsed = parse(c.arguments);
        // Stops the test at the first command line that is wrongly accepted, since there is no
        // message to read from it.
        ASSERT_TRUE(std::holds_alternative<UsageError>(parsed));
        EXPECT_EQ(std::get<UsageError>(parsed).message, c.message);
    }
    // The message itself carries neither the program name nor a line end; usageErrorLine adds
    // both, along with the hint to --help.
    EXPECT_EQ(usageErrorLine({"unbekannte Option \u201E-x\u201C"}),
              "zwrk-birthdays: unbekannte Option \u201E-x\u201C \u2013 siehe \u201Ezwrk-birthdays --help\u201C\n");
}

// A slip of a letter or two names the option it was probably meant to be;
// a word further off names none.
TEST(Options, AMistypedLongOptionNamesTheNearestOne) {
    // `nearest` includes the quotation marks, because a tie is written as two quoted names joined
    // by "oder" and has to fit in the same field.
    struct Case {
        std::string_view typed;
        std::string nearest;  // "" for none
    };
    // The rows mark out how far a slip may go. A swap of neighbouring letters has to count as one
    // edit: "dyas" would otherwise be two edits from "days", and two edits are too many for a
    // short name, as "--datum" shows against "date". Longer names allow more: "insecurehtp" lacks
    // a hyphen and a "t", two edits, and is still matched with "insecure-http". "--versionen" is
    // also two edits from "version" and gets no suggestion, so the allowance must not be widened
    // for names of that length.
    const Case cases[] = {
        {"--dyas", "\u201E--days\u201C"},     // two letters swapped
        {"--dayz=30", "\u201E--days\u201C"},  // one replaced, with a value
        {"--hlep", "\u201E--help\u201C"},
        {"--verison", "\u201E--version\u201C"},
        {"--quite", "\u201E--quiet\u201C"},
        {"--notfy", "\u201E--notify\u201C"},  // one left out
        {"--cladav", "\u201E--caldav\u201C"},
        {"--alarmtime", "\u201E--alarm-time\u201C"},
        {"--alarm-tiem", "\u201E--alarm-time\u201C"},
        {"--alarm-dyas", "\u201E--alarm-days\u201C"},
        {"--insecure-htttp", "\u201E--insecure-http\u201C"},
        {"--insecurehtp", "\u201E--insecure-http\u201C"},  // two edits in a long name
        {"--directroy", "\u201E--directory\u201C"},
        {"--colr", "\u201E--color\u201C"},
        {"--clour", "\u201E--colour\u201C"},
        {"--coluor", "\u201E--color\u201C"},  // as near to --colour: one option, named once
        {"--is", "\u201E--ics\u201C"},
        {"--dats", "\u201E--date\u201C oder \u201E--days\u201C"},  // as near to both
        {"--bunt", ""},
        {"--farbe", ""},
        {"--datum", ""},  // two edits from a short name
        {"--tage", ""},
        {"--x", ""},
        {"--hilfe", ""},
        {"--dy", ""},
        {"--versionen", ""},
        {"--insecure-https-everywhere", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const ParsedOptions parsed = parse({c.typed});
        ASSERT_TRUE(std::holds_alternative<UsageError>(parsed));
        // Without a '=' find gives npos and substr keeps the whole word; "--dayz=30" is cut to
        // "--dayz", the part the message names.
        const std::string_view name = c.typed.substr(0, c.typed.find('='));
        std::string message = "unbekannte Option \u201E" + std::string(name) + "\u201C";
        // With an empty `nearest` the message must end after the name, so a suggestion offered for
        // a word too far off fails the row.
        if (!c.nearest.empty()) message += " (meinten Sie " + c.nearest + "?)";
        EXPECT_EQ(std::get<UsageError>(parsed).message, message);
    }
}

// Calls parseDate directly, so it covers the date forms and the calendar without the option around
// them. A date that fails gives an empty optional.
TEST(Options, DatesInBothFormsAndOnlyDaysOfTheCalendar) {
    struct Case {
        std::string_view text;
        std::optional<SystemDate> date;
    };
    // The two forms differ in strictness. The one with hyphens wants four, two and two digits, so
    // "2027-1-1" and "27-01-01" fail. The one with dots takes one or two digits for day and month,
    // and a year of exactly two or four digits: "1.1.7", "1.1.027" and "1.1.02027" fail. Leap
    // years follow the Gregorian rule: 2000 is divisible by 400 and has a 29 February, 1900 is
    // divisible by 100 only and has none. Year 0 is refused, while "00" in the short form means
    // 2000.
    const Case cases[] = {
        {"2026-12-24", SystemDate{2026, 12, 24, 4}},
        {"24.12.2026", SystemDate{2026, 12, 24, 4}},
        {"2028-02-29", SystemDate{2028, 2, 29, 2}},
        {"29.2.2028", SystemDate{2028, 2, 29, 2}},
        {"2000-02-29", SystemDate{2000, 2, 29, 2}},
        {"31.12.9999", SystemDate{9999, 12, 31, 5}},
        {"30.02.2027", std::nullopt},
        {"29.02.2027", std::nullopt},
        {"1900-02-29", std::nullopt},
        {"2027-13-01", std::nullopt},
        {"2027-00-10", std::nullopt},
        {"2027-04-31", std::nullopt},
        {"00.01.2027", std::nullopt},
        {"0000-01-01", std::nullopt},
        {"2027-1-1", std::nullopt},
        {"24.12.26", SystemDate{2026, 12, 24, 4}},  // two digits: 20YY
        {"1.3.27", SystemDate{2027, 3, 1, 1}},
        {"29.2.28", SystemDate{2028, 2, 29, 2}},
        {"01.01.00", SystemDate{2000, 1, 1, 6}},
        {"29.2.27", std::nullopt},
        {"1.1.7", std::nullopt},
        {"1.1.027", std::nullopt},
        {"27-01-01", std::nullopt},
        {"1.1.02027", std::nullopt},
        {"24.12.2026.", std::nullopt},
        {"24-12-2026", std::nullopt},
        {"2026/12/24", std::nullopt},
        {"heute", std::nullopt},
        {"", std::nullopt},
    };
    // Compares the weekday too, which the text never contains: "31.12.9999" has to come out as a
    // Friday, 5.
    for (const Case& c : cases) EXPECT_EQ(parseDate(c.text), c.date) << c.text;
}

// getopt keeps its place in the C library between calls: a parse that
// stopped inside "-qC" or after "--" must not leak into the next one.
TEST(Options, EveryParseStartsAfresh) {
    // Each entry leaves the parser at a different point: a cluster whose last option lacks its
    // value, an unknown letter with more arguments behind it, the end marker "--", a --help that
    // leaves "-q" unread, a stray argument in front of options, and an ambiguous name.
    const std::vector<std::vector<std::string_view>> stoppers = {{"-qC"},          {"-qx", "-q"},        {"--", "x"},
                                                                 {"--help", "-q"}, {"x", "--days", "3"}, {"--da"}};
    for (const auto& stopper : stoppers) {
        SCOPED_TRACE(joined(stopper));
        (void)parse(stopper);
        // A place kept from the stopper would show here: starting at the second argument, for
        // example, would lose "-Cd" and with it the folder. The parentheses around Options{...}
        // are needed because the preprocessor would take the comma between the braces as one
        // between macro arguments.
        EXPECT_EQ(std::get<Options>(parse({"-Cd", "--days", "5"})), (Options{.daysAhead = 5, .directories = {"d"}}));
        // With no arguments the defaults have to come back, so nothing stored by the stopper or by
        // the parse just before may remain.
        EXPECT_EQ(std::get<Options>(parse({})), Options{});
        // A short option is the sensitive case, as getopt also remembers its position inside a
        // cluster; a leftover from "-qC" or "-qx" would read the wrong letter.
        EXPECT_EQ(std::get<UsageError>(parse({"-x"})).message, "unbekannte Option \u201E-x\u201C");
    }
}

// What the user typed reaches a message only through `shown`, and only
// what was typed: the option names come from the table.
TEST(Options, AMessageShowsWhatWasTypedThroughTheGivenConversion) {
    // The brackets show which parts of a message passed through the conversion. Text from the
    // option table must appear without them.
    const ShownText marked = [](std::string_view typed) { return "<" + std::string(typed) + ">"; };
    struct Case {
        std::vector<std::string_view> arguments;
        std::string message;
    };
    // In the "--hlep" row only the typed word is bracketed, not the suggestion; in the "--da" row
    // the two candidates are plain. "--dir" has no brackets at all, since the message uses the
    // full name from the table and repeats nothing that was typed. Control bytes and the byte
    // 0xE4, which is not valid UTF-8 on its own, have to reach the conversion unchanged. For
    // --alarm-days the conversion gets exactly the part that is quoted: the bad entry alone, or
    // the whole list when an entry is empty.
    const Case cases[] = {
        {{"--days", "x\x1b"}, "\u201E--days\u201C erwartet eine Zahl von 1 bis 366, nicht \u201E<x\x1b>\u201C"},
        {{"--hlep"}, "unbekannte Option \u201E<--hlep>\u201C (meinten Sie \u201E--help\u201C?)"},
        {{"-\x07"}, "unbekannte Option \u201E<-\x07>\u201C"},
        {{"--da"}, "die Option \u201E<--da>\u201C ist mehrdeutig: \u201E--date\u201C oder \u201E--days\u201C"},
        {{"datei\xe4"}, "unerwartetes Argument \u201E<datei\xe4>\u201C (das Verzeichnis der Datenbank mit -C angeben)"},
        {{"--dir"}, "zu \u201E--directory\u201C fehlt das Verzeichnis"},
        {{"--alarm-days", "1,\x1b"},
         "\u201E--alarm-days\u201C erwartet Zahlen von 0 bis 28, durch Kommas getrennt, oder none, nicht "
         "\u201E<\x1b>\u201C"},
        {{"--alarm-days", "1,,\x1b"}, "\u201E--alarm-days\u201C hat einen leeren Eintrag: \u201E<1,,\x1b>\u201C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(joined(c.arguments));
        // Calls parseOptions itself, because parse() would put in the unchanged conversion and the
        // brackets would be missing.
        const ParsedOptions parsed = parseOptions(c.arguments, marked);
        ASSERT_TRUE(std::holds_alternative<UsageError>(parsed));
        EXPECT_EQ(std::get<UsageError>(parsed).message, c.message);
    }
    // A good command line is taken as typed, whatever a message would show.
    EXPECT_EQ(std::get<Options>(parseOptions(std::vector<std::string_view>{"-C", "Adr\xe4ssen"}, marked)).directories,
              std::vector<std::string>{"Adr\xe4ssen"});
}

// Covers the settings that need a calendar mode, their defaults when they are left out, and the
// values they are stored as.
TEST(Options, TheIntegrationModesTakeTheirSettings) {
    // All of these settings may stand together because --caldav is among them; -q, --insecure-http
    // and --force-delete are usage errors without it.
    const ParsedOptions parsed = parse(
        {"--caldav", "https://dav.example/cal/", "--alarm-time", "7:30", "-q", "--insecure-http", "--force-delete"});
    ASSERT_TRUE(std::holds_alternative<Options>(parsed));
    const Options& options = std::get<Options>(parsed);
    EXPECT_EQ(options.mode, Mode::caldav);
    EXPECT_EQ(options.caldavUrl, "https://dav.example/cal/");
    // The alarm time is held as minutes since midnight: 7:30 is 450. The hour may have a single
    // digit.
    EXPECT_EQ(options.alarmMinutes, 7 * 60 + 30);
    EXPECT_TRUE(options.quiet);
    EXPECT_TRUE(options.insecureHttp);
    EXPECT_TRUE(options.forceDelete);
    // Deleting by force has to be asked for: --caldav alone leaves it off.
    EXPECT_FALSE(std::get<Options>(parse({"--caldav", "https://x/"})).forceDelete);
    // Without --alarm-time the alarm is at 9:00, stored as 540.
    EXPECT_EQ(std::get<Options>(parse({"--ics"})).alarmMinutes, 9 * 60);
    // --alarm-days: a set of days, in any order.
    EXPECT_EQ(std::get<Options>(parse({"--ics"})).alarmDays, exporting::defaultAlarmDays);
    // "none" stands for the empty set and is a value of its own; leaving the option out gives
    // defaultAlarmDays instead.
    EXPECT_EQ(std::get<Options>(parse({"--ics", "--alarm-days", "none"})).alarmDays, exporting::AlarmDays{});
    // Day n of the list is bit n of the mask, so the order typed does not matter: 0, 1, 2 and 7
    // give 1 + 2 + 4 + 128 = 135, or 0b10000111. The highest day, 28, still fits in 32 bits. The
    // last row holds eight days, the most a list may have.
    for (const auto& [list, days] : std::vector<std::pair<std::string_view, std::uint32_t>>{
             {"0,1,2,7", 0b10000111},
             {"7,2,1,0", 0b10000111},
             {"28", 1u << 28},
             {"0", 1},
             {"28,21,14,7,3,2,1,0", 1u << 28 | 1u << 21 | 1u << 14 | 0b10001111}})
        EXPECT_EQ(
            std::get<Options>(parse({"--caldav", "https://x/", "--alarm-days=" + std::string(list)})).alarmDays.days,
            days)
            << list;
    // The result is optional because midnight is 0 minutes and has to differ from a text that is
    // no time. 23:59 gives 23 * 60 + 59 = 1439. The hour takes one or two digits and the minutes
    // exactly two, so "9:05" is 545 while "1:5", "123:00" and ":30" give nothing.
    for (const auto& [text, minutes] : std::vector<std::pair<std::string_view, std::optional<int>>>{{"00:00", 0},
                                                                                                    {"23:59", 1439},
                                                                                                    {"9:05", 545},
                                                                                                    {"24:00", {}},
                                                                                                    {"12:60", {}},
                                                                                                    {"123:00", {}},
                                                                                                    {"1:5", {}},
                                                                                                    {"-1:00", {}},
                                                                                                    {":30", {}},
                                                                                                    {"", {}}})
        EXPECT_EQ(parseTimeOfDay(text), minutes) << text;
}

}  // namespace
}  // namespace zwrk::app
