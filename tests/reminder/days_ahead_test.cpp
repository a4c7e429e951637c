// SPDX-License-Identifier: MIT
// --days on the screen and the due notices as the runs without a screen
// find them (the plain form's lines, --notify's notices): every birthday up
// to N days ahead, in date order from today, across the turn of the year
// and the end of February.

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "database/database_file.hpp"
#include "database/file_access.hpp"
#include "reminder/line_run.hpp"
#include "reminder/notices.hpp"
#include "reminder/run.hpp"
#include "support/dates.hpp"
#include "support/days_ahead_cases.hpp"
#include "support/faulty_files.hpp"
#include "support/record_builder.hpp"
#include "support/screen_text.hpp"
#include "support/scripted.hpp"
#include "support/temp_dir.hpp"

namespace zwrk::reminder {
namespace {

using testing::dateOf;
using testing::DaysCase;
using testing::daysCases;
using testing::dump;
using testing::foregroundOf;
using testing::Person;
using testing::trimmedRow;
// Runs the reminder against a small database and compares the due birthdays on two paths: the
// lines returned by dueNoticeTexts and the rows runReminder leaves on a scripted screen. The
// fixture writes the records into a temporary folder and makes it the working folder, since the
// code finds its database there. The date comes from Options::today when a test sets it, otherwise
// from a fixed clock, so the results do not depend on the day of the run. Further tests cover runs
// that end in StoppedRun and dates no calendar has.
const std::vector<Person>& people = testing::daysAheadPeople;

constexpr int lightGreen = 10, yellow = 14, brown = 6, lightBlue = 9, lightCyan = 11;

// The due notices of the runs without a screen, as plain lines: the plain
// form's (runLines), and --notify's (dueNotices) worded the same.
std::vector<std::string> dueLines(std::optional<int> days, database::FileAccess& files, console::Clock& clock) {
    console::ScriptedKeyboard keyboard;
    std::vector<std::string> lines;
    std::vector<std::string> report;
    const int code = runLines(days, files, keyboard, clock,
                              {.notice = [&](const std::string& text) { lines.push_back(text); },
                               .stopped = [&](const StoppedRun& stopped) { report = stopped.lines; }});
    EXPECT_EQ(code, 0) << (report.empty() ? "" : report.front());
    std::vector<std::string> notified;
    for (const Notice& notice : dueNotices(days, files, clock)) notified.push_back(noticeText(notice));
    EXPECT_EQ(notified, lines) << "--notify's notices";
    return lines;
}

class DaysAhead : public ::testing::Test {
protected:
    void SetUp() override { testing::writeDatabase(dir / "zwrk1_2.dat", people); }

    std::vector<std::string> texts(std::optional<int> days, std::optional<SystemDate> today) {
        console::FixedClock clock(today.value_or(dateOf(2000, 1, 1)));
        database::SystemFiles files;
        return dueLines(days, files, clock);
    }

    testing::TempDir dir;
    testing::ScopedWorkingDir inDir{dir.path()};
};

TEST_F(DaysAhead, EveryBirthdayUpToNDaysInDateOrderFromToday) {
    for (const DaysCase& c : daysCases()) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(texts(c.days, c.today), c.lines);
    }
}

TEST_F(DaysAhead, TheScreenShowsTheSameLinesInTheNoticesColours) {
    for (const DaysCase& c : daysCases()) {
        SCOPED_TRACE(c.what);
        console::ScriptedConsole sc(c.today);
        database::SystemFiles files;
        EXPECT_EQ(runReminder(sc.console, files, c.days), 0);
        SCOPED_TRACE(dump(sc.console.screen()));
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            const int row = 2 + 2 * static_cast<int>(i);
            EXPECT_EQ(trimmedRow(sc.console.screen(), row), c.lines[i]);
            const std::string& line = c.lines[i];
            const int headlineColour = line.starts_with("Heute")            ? lightGreen
                                       : line.starts_with("Morgen")         ? yellow
                                       : line.starts_with("In 2 Tagen")     ? brown
                                       : line.starts_with("In einer Woche") ? lightBlue
                                                                            : lightCyan;
            const int headlineLength = static_cast<int>(line.find(','));
            EXPECT_EQ(foregroundOf(sc.console.screen(), 1, row, headlineLength), headlineColour) << line;
            // The name in the headline's colour, ", am <weekday>, hat" in light grey.
            const int nameAt = static_cast<int>(line.find(", hat") + 5) + 1;
            EXPECT_EQ(foregroundOf(sc.console.screen(), headlineLength + 1, row, nameAt - headlineLength - 1), 7);
            EXPECT_EQ(foregroundOf(sc.console.screen(), nameAt + 1, row, 4), headlineColour) << line;
        }
        EXPECT_EQ(trimmedRow(sc.console.screen(), 2 + 2 * static_cast<int>(c.lines.size())), "");
        EXPECT_EQ(sc.keyboard.keysRead, 1u);
    }
}

TEST_F(DaysAhead, AYearAheadReachesTheSameDateAgainAndTheNextLeapDay) {
    // 1 March 2027 to 1 March 2028, 29 February 2028 on the way.
    const std::vector<std::string> lines = texts(366, dateOf(2027, 3, 1));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "Heute, am Montag, hat Erster M\x84rz Geburtstag und wird 27 Jahre alt!");
    // The leap day makes the year from 1 March 2027 366 days long, so both ends of the range fall
    // on 1 March and the age goes from 27 to 28.
    EXPECT_EQ(lines.back(), "In 366 Tagen, am Mittwoch, hat Erster M\x84rz Geburtstag und wird 28 Jahre alt!");
    const std::vector<std::string> leapDay = {
        "In 364 Tagen, am Montag, hat Acht Zwanzig Geburtstag und wird 28 Jahre alt!",
        "In 365 Tagen, am Dienstag, hat Neun Zwanzig Geburtstag und wird 28 Jahre alt!"};
    // The last line is the second 1 March, so this range takes the two before it. 364 days are 52
    // weeks, which puts 28 February on a Monday like the start.
    EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end() - 1), leapDay);
    // Everyone with a reminder and a birthday of the calendar, once, and the first of March twice.
    EXPECT_EQ(lines.size(), people.size() - 2 + 1);
}

TEST_F(DaysAhead, TheUsualWindowAsPlainLinesIsWhatTheScreenShows) {
    const SystemDate days[] = {dateOf(2026, 6, 15), dateOf(2026, 12, 28), dateOf(2027, 2, 28)};
    for (const SystemDate& day : days) {
        SCOPED_TRACE(std::to_string(day.month) + "-" + std::to_string(day.day));
        console::ScriptedConsole sc(day);
        database::SystemFiles files;
        ASSERT_EQ(runReminder(sc.console, files), 0);
        std::vector<std::string> shown;
        for (int row = 2; row <= screenRows; row += 2)
            if (const std::string text = trimmedRow(sc.console.screen(), row); !text.empty()) shown.push_back(text);
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(texts(std::nullopt, day), shown);
    }
    // With the system's clock when no date is given.
    console::FixedClock clock(dateOf(2026, 12, 28));
    database::SystemFiles files;
    EXPECT_EQ(dueLines({}, files, clock).front(),
              "In einer Woche, am Montag, hat Vier Januar Geburtstag und wird 37 Jahre alt!");
    EXPECT_EQ(texts(std::nullopt, dateOf(2026, 3, 10)), std::vector<std::string>{}) << "a quiet day";
}

TEST_F(DaysAhead, TheLinesStopWhereARunStops) {
    console::FixedClock clock(dateOf(2026, 6, 15));
    {
        testing::TempDir empty;
        testing::ScopedWorkingDir there(empty.path());
        database::SystemFiles files;
        try {
            (void)dueNotices({}, files, clock);
            ADD_FAILURE() << "no database, no lines";
        } catch (const StoppedRun& stopped) {
            EXPECT_EQ(stopped.exitCode, 2);
            EXPECT_EQ(stopped.lines,
                      (std::vector<std::string>{"FEHLER!", "",
                                                "Zettelwerk-Datenbankdatei zwrk1_2.dat kann nicht gefunden werden.",
                                                "Um Problem zu beheben bitte Hilfe des Zettelwerk lesen!"}));
        }
    }
    for (const std::optional<int> days : {std::optional<int>{}, std::optional<int>{30}}) {
        testing::FaultyFiles files;
        files.failAt(testing::FileStep::read, people.size() + 3, errorReadFault);  // in the notice loop
        try {
            (void)dueNotices(days, files, clock);
            ADD_FAILURE() << "a failed read stops the lines";
        } catch (const StoppedRun& stopped) {
            EXPECT_EQ(stopped.exitCode, errorReadFault);
            ASSERT_EQ(stopped.lines.size(), 1u);
            EXPECT_TRUE(stopped.lines[0].starts_with("Runtime error 161 at ")) << stopped.lines[0];
            EXPECT_EQ(stopped.lines[0].back(), '.');
        }
        EXPECT_EQ(files.stillOpen(), 0u);
    }
}

// Many people born on one day (more than a sort of a few elements keeps in
// order by chance): on each day of --days they come in birthday order, as
// the usual window, which takes them as the view holds them, shows them.
TEST_F(DaysAhead, OnEachDayTheOrderIsTheUsualWindows) {
    // 28 December 2026, a Monday: the window's days are 28 to 30 December
    // and 4 January. The view holds January before December, so --days
    // moves the days apart; the people of one day have one birth date, so
    // the view's sort alone puts them in order.
    std::vector<Person> crowd;
    for (int i = 1; i <= 20; ++i)
        for (const auto& [day, month, name] :
             {std::tuple{30, 12, "Dreissig"}, std::tuple{4, 1, "Vier"}, std::tuple{28, 12, "Achtundzwanzig"}})
            crowd.push_back({"Nummer" + std::to_string(i), name, static_cast<std::uint8_t>(day),
                             static_cast<std::uint8_t>(month), 1980});
    testing::writeDatabase(dir / "zwrk1_2.dat", crowd);
    console::FixedClock clock(dateOf(2026, 12, 28));
    database::SystemFiles files;
    const std::vector<std::string> window = dueLines(std::nullopt, files, clock);
    std::vector<std::string> byDay;
    for (const char* headline : {"Heute,", "In 2 Tagen,", "In einer Woche,"})
        for (const std::string& line : window)
            if (line.starts_with(headline)) byDay.push_back(line);
    ASSERT_EQ(byDay.size(), crowd.size());
    EXPECT_EQ(dueLines(7, files, clock), byDay);
}

// Under --days a notice's record is read once more as the notice is shown:
// a read that fails there stops the lines after the notices shown so far,
// as a failed read of the usual window's loop does.
TEST_F(DaysAhead, ANoticeReadsItsRecordAgainAsItIsShown) {
    console::FixedClock clock(dateOf(2027, 3, 1));
    // Reads 1 to n build the view, n+1 to 2n find the due birthdays, then
    // each notice reads its record: the second notice's read fails.
    testing::FaultyFiles files;
    files.failAt(testing::FileStep::read, 2 * people.size() + 2, errorReadFault);
    console::ScriptedKeyboard keyboard;
    std::vector<std::string> lines;
    std::vector<std::string> report;
    const int code = runLines(366, files, keyboard, clock,
                              {.notice = [&](const std::string& text) { lines.push_back(text); },
                               .stopped = [&](const StoppedRun& stopped) { report = stopped.lines; }});
    EXPECT_EQ(code, errorReadFault);
    EXPECT_EQ(lines,
              std::vector<std::string>{"Heute, am Montag, hat Erster M\x84rz Geburtstag und wird 27 Jahre alt!"});
    ASSERT_EQ(report.size(), 1u);
    EXPECT_TRUE(report[0].starts_with("Runtime error 161 at ")) << report[0];
    EXPECT_EQ(files.stillOpen(), 0u);
}

// The day table has no entry for a date the calendar does not have; a run
// on such a day finds nothing due instead of reading outside the table.
TEST_F(DaysAhead, AClockThatSaysADayTheCalendarLacksFindsNothingDue) {
    for (const std::optional<int> days : {std::optional<int>{}, std::optional<int>{30}}) {
        for (const SystemDate& day :
             {SystemDate{2024, 2, 30, 5}, SystemDate{2023, 2, 29, 3}, SystemDate{2024, 13, 1, 0}}) {
            SCOPED_TRACE(std::to_string(day.day) + "." + std::to_string(day.month) + "." + std::to_string(day.year));
            console::ScriptedConsole sc(day);
            database::SystemFiles files;
            EXPECT_EQ(runReminder(sc.console, files, days), 0);
            EXPECT_EQ(sc.keyboard.keysRead, 0u);
            EXPECT_EQ(trimmedRow(sc.console.screen(), 2), "");
            EXPECT_EQ(texts(days, day), std::vector<std::string>{});
        }
    }
}

// A record's day and month are bytes the address book may hold anything in:
// out of range they are due on no day, however far --days looks.
TEST(DaysAheadOddDates, ADayOrMonthOutOfRangeIsNeverDue) {
    const std::vector<Person> odd = {
        {"Weit", "Draussen", 250, 250, 1990},    {"Null", "Tag", 0, 6, 1990},        {"Null", "Monat", 15, 0, 1990},
        {"Tag", "Zweiunddreissig", 32, 1, 1990}, {"Monat", "Dreizehn", 1, 13, 1990}, {"Zwei", "Stellen", 99, 99, 1990},
        {"Gross", "Bytes", 255, 255, -1},        {"Echt", "Da", 16, 6, 1990},
    };
    testing::TempDir dir;
    testing::writeDatabase(dir / "zwrk1_2.dat", odd);
    testing::ScopedWorkingDir inDir(dir.path());
    for (const int days : {1, 31, 365}) {
        SCOPED_TRACE(days);
        console::ScriptedConsole sc(dateOf(2026, 6, 15));
        database::SystemFiles files;
        EXPECT_EQ(runReminder(sc.console, files, days), 0);
        EXPECT_EQ(trimmedRow(sc.console.screen(), 2),
                  "Morgen, am Dienstag, hat Echt Da Geburtstag und wird 36 Jahre alt!");
        EXPECT_EQ(trimmedRow(sc.console.screen(), 4), "");
        EXPECT_EQ(dueNotices(days, files, sc.clock).size(), 1u);
    }
}

}  // namespace
}  // namespace zwrk::reminder
