// SPDX-License-Identifier: MIT
// Fuzz target: one whole run of the reminder, with the scripted keyboard
// and a fixed clock, on arbitrary database bytes at an arbitrary date, with
// the file failing or changing at an arbitrary step, and with arbitrary
// --days and --date options, parsed as the command line is.
//
// Input: fourteen control bytes, then the database file.
//   0-1  the year, little-endian, any 16-bit value
//   2    the month (modulo 12), 3 the day (modulo the month's length);
//        the weekday is the calendar's own
//   4    what happens to the file (modulo 11): 0 nothing; 1-5 call `nth`
//        of open, size, seek, read or close fails with error number
//        `amount`; 6 read `nth` comes back short; before open `nth` the
//        file 7 shrinks, 8 grows, 9 is replaced by other bytes, 10 reports
//        more records than the count can express
//   5    nth - 1
//   6    amount
//   7    Ctrl-C at this console check (0: never)
//   8    the options: bit 0 --days, bit 1 --date, bit 2 the date written
//        as DD.MM.YYYY (else YYYY-MM-DD), bit 3 256 more days
//   9    the days of --days (any number, in range or not)
//   10-11 --date's year, little-endian, 12 its month, 13 its day, as they
//        come (a date the calendar lacks included)
//
// Checked for every input: no crash, no undefined behaviour, no leak; the
// cursor on the screen after every change; the run ends through one of its
// ways out with what that way shows; every handle opened is closed again.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/options.hpp"
#include "calendar/calendar.hpp"
#include "checks.hpp"
#include "database/address_record.hpp"
#include "database/file_access.hpp"
#include "memory_files.hpp"
#include "reminder/run.hpp"
#include "support/faulty_files.hpp"
#include "support/screen_text.hpp"
#include "support/scripted.hpp"

namespace {

using namespace zwrk;
using fuzzing::check;
using fuzzing::MemoryFiles;
using testing::FileStep;

constexpr std::size_t controlBytes = 14;

// The error numbers a file step can fail with.
constexpr std::array<database::ErrorNumber, 17> errorNumbers = {2,   3,   4,   5,   150, 151, 152, 153, 154,
                                                                155, 156, 157, 158, 159, 160, 161, 162};

bool definedExit(int code) {
    return code == 0 || code == 1 || (code >= 2 && code <= 5) || code == 100 || (code >= 150 && code <= 162) ||
           code == 255;
}

SystemDate dateFrom(const std::uint8_t* data) {
    SystemDate date;
    date.year = static_cast<std::uint16_t>(data[0] | (data[1] << 8));
    date.month = static_cast<std::uint16_t>(data[2] % 12 + 1);
    const int length = calendar::daysInMonth(date.year, date.month);
    date.day = static_cast<std::uint16_t>(data[3] % length + 1);
    // Sakamoto's rule on the Gregorian calendar, which repeats every 400 years.
    static constexpr std::array<int, 12> offsets = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    int y = date.year % 400 + 400;
    if (date.month < 3) --y;
    date.weekday =
        static_cast<std::uint16_t>((y + y / 4 - y / 100 + y / 400 + offsets[date.month - 1U] + date.day) % 7);
    return date;
}

// The options drawn from control bytes 8-13, through the parser; the usual
// window when the parser refuses them (it must say why).
app::Options optionsFrom(const std::uint8_t* data) {
    const std::uint8_t flags = data[8];
    std::vector<std::string> words;
    if ((flags & 1) != 0) {
        words.push_back("--days");
        words.push_back(std::to_string(data[9] + ((flags & 8) != 0 ? 256 : 0)));
    }
    if ((flags & 2) != 0) {
        const unsigned year = data[10] | (data[11] << 8), month = data[12], day = data[13];
        char text[32];
        if ((flags & 4) != 0)
            std::snprintf(text, sizeof text, "%u.%u.%04u", day, month, year);
        else
            std::snprintf(text, sizeof text, "%04u-%02u-%02u", year, month, day);
        words.push_back("--date");
        words.push_back(text);
    }
    if (words.empty()) return {};
    const std::vector<std::string_view> arguments(words.begin(), words.end());
    const app::ParsedOptions parsed =
        app::parseOptions(arguments, [](std::string_view typed) { return std::string(typed); });
    if (const auto* error = std::get_if<app::UsageError>(&parsed)) {
        check(!error->message.empty(), "a refused command line without a message");
        return {};
    }
    const auto& options = std::get<app::Options>(parsed);
    check(options.mode == app::Mode::screen, "--days and --date asked for another run than the screen's");
    if (options.daysAhead)
        check(*options.daysAhead >= app::fewestDaysAhead && *options.daysAhead <= app::mostDaysAhead,
              "--days taken out of its range");
    return options;
}

// The text of rows `first` to `last` of the screen, one after another.
std::string rowsText(const console::Screen& screen, int first, int last) {
    std::string text;
    for (int r = std::max(first, 1); r <= last; ++r) text += testing::rowText(screen, r);
    return text;
}

bool showsReportAboveCursor(const console::Screen& screen, int number) {
    // "Runtime error NNN at SSSS:OOOO." then CR LF: the report ends on one
    // of the rows just above the cursor, which stands in column 1.
    if (screen.column() != Column(1)) return false;
    const std::string text = rowsText(screen, screen.row().value - 3, screen.row().value - 1);
    char head[24];
    std::snprintf(head, sizeof head, "Runtime error %03d at ", number);
    const std::size_t at = text.rfind(head);
    if (at == std::string::npos || at + 31 > text.size()) return false;
    const std::string_view location(text.data() + at + 21, 10);
    for (std::size_t i = 0; i < location.size(); ++i) {
        const char c = location[i];
        const bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
        if (i == 4 ? c != ':' : i == 9 ? c != '.' : !hex) return false;
    }
    return true;
}

bool showsText(const console::Screen& screen, std::string_view text) {
    return rowsText(screen, 1, screenRows).find(text) != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < controlBytes) return 0;
    const std::span<const std::uint8_t> file(data + controlBytes, size - controlBytes);
    const int event = data[4] % 11;
    const std::size_t nth = data[5] + 1U;
    const std::uint8_t amount = data[6];

    static constexpr MemoryFiles::Change changes[] = {MemoryFiles::Change::shrink, MemoryFiles::Change::grow,
                                                      MemoryFiles::Change::replace, MemoryFiles::Change::oversize};
    MemoryFiles memory(file, event >= 7 ? changes[event - 7] : MemoryFiles::Change::none, nth, amount);
    testing::FaultyFiles files(memory);
    if (event >= 1 && event <= 5)
        files.failAt(testing::allFileSteps[static_cast<std::size_t>(event - 1)], nth,
                     errorNumbers[amount % errorNumbers.size()]);
    if (event == 6) files.shortReadAt(nth, amount * database::recordSize / 256);

    fuzzing::CheckingDisplay display;
    console::ScriptedKeyboard keyboard;
    keyboard.breakAtCheck = data[7];
    const app::Options options = optionsFrom(data);
    // --date's day wins over the clock's, as the run's clock decides it.
    console::FixedClock clock(options.today.value_or(dateFrom(data)));
    console::ConsoleServices console(display, keyboard, clock);

    const int code = reminder::runReminder(console, files, options.daysAhead);
    const console::Screen& screen = console.screen();

    check(definedExit(code), "the run ended with an exit code of no defined way out");
    check(fuzzing::onScreen(screen), "cursor off the screen at the end");
    check(keyboard.keysRead <= 1, "more than one key read");
    check(files.stillOpen() == 0 && memory.stillOpen() == 0, "a handle was left open");
    check(files.strayHandleUses() == 0, "a handle used that was not open");

    const bool errorScreen = showsText(screen, "FEHLER!") && keyboard.keysRead == 1 && clock.asked == 0;
    if (code == exitDatabaseTooLarge) {
        check(showsText(screen, "hat mehr als 32767 Eintr"), "exit 1 without its message");
    } else if (code != exitNormal && code != exitBreak) {
        check(errorScreen || showsReportAboveCursor(screen, code), "an error exit without its report");
    }
    if (code == exitNormal && event == 0) {
        // Each record read twice, once for the order and once for its notice;
        // under --days each due notice reads its record once more as it is
        // shown (a record is due at most twice in 367 days).
        const std::size_t records = file.size() / database::recordSize;
        const std::size_t opens = files.calls(FileStep::open);
        if (options.daysAhead)
            check(opens >= 2 * records + 2 && opens <= 4 * records + 2,
                  "not two to four opens per record and two more");
        else
            check(opens == 2 * records + 2, "not two opens per record and two more");
        check(files.opened() == files.closed(), "opens and closes differ");
    }
    return 0;
}
