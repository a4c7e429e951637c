// SPDX-License-Identifier: MIT
// Whole runs of the reminder with a scripted console, a fixed date and a
// real database file in a temporary folder.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/database_file.hpp"
#include "database/file_access.hpp"
#include "reminder/run.hpp"
#include "support/dates.hpp"
#include "support/record_builder.hpp"
#include "support/screen_text.hpp"
#include "support/scripted.hpp"
#include "support/temp_dir.hpp"

namespace zwrk::reminder {
namespace {

using testing::dateOf;
using testing::dump;
using testing::foregroundOf;
using testing::Person;
using testing::trimmedRow;

// Runs the whole reminder, from a database file to the finished screen, and checks the German
// text, the colours, the keys read and the exit code. The tests before the last go through runOn,
// which writes the given people to a database in a temporary folder, runs runReminder there on a
// scripted console and hands back a RunResult. A notice takes two rows, its text and a blank one,
// and the first stands in row 2. Notice n, counted from 0, is therefore looked up in row 2 + 2 * n
// as long as no name wraps and nothing scrolls. The last test does its own set-up, because it
// starts from finished records and counts notices instead of reading them.
constexpr int lightGreen = 10, yellow = 14, brown = 6, lightBlue = 9, lightGrey = 7;

// What is left of a run once runOn has returned: the screen and the counters are copies, so they
// stay valid after the scripted console and the temporary folder are gone.
struct RunResult {
    // Starts at -1, which no test here expects, so a result that was never filled in cannot pass
    // for a successful run.
    int exitCode = -1;
    console::Screen screen;
    std::size_t keysRead = 0;
    std::size_t clockAsked = 0;
    std::vector<std::string> scrolledOff;  // rows that left the top, trimmed
};

// Runs the reminder once on `people` at `date`.
RunResult runOn(const std::vector<Person>& people, SystemDate date) {
    testing::TempDir dir;
    testing::writeDatabase(dir / "zwrk1_2.dat", people);
    // The reminder is given no path, so the working directory has to be the folder that holds the
    // file. Being declared after dir, this object is destroyed before it, while the folder still
    // exists.
    testing::ScopedWorkingDir inDir(dir.path());
    console::ScriptedConsole scripted(date);
    RunResult result;
    // Has to be set before runReminder, since a row that scrolls off is no longer on the final
    // screen. The lambda writes into result by reference, and result outlives the run.
    scripted.display.onScrolledOff = [&](const console::ScreenRow& row) {
        std::string text;
        for (const auto& cell : row) text.push_back(static_cast<char>(cell.glyph));
        // For a blank row find_last_not_of returns npos, and npos + 1 wraps to 0, so the whole
        // text is erased and the row is kept as "".
        text.erase(text.find_last_not_of(' ') + 1);
        result.scrolledOff.push_back(text);
    };
    database::SystemFiles files;
    result.exitCode = runReminder(scripted.console, files);
    result.screen = scripted.console.screen();
    result.keysRead = scripted.keyboard.keysRead;
    result.clockAsked = scripted.clock.asked;
    return result;
}

TEST(Notices, TheExampleLineInItsColours) {
    // The year of birth is chosen for a round age: 2024 - 1984 = 40.
    const auto r = runOn({{"Max", "Mustermann", 17, 6, 1984}}, dateOf(2024, 6, 17));  // a Monday
    SCOPED_TRACE(dump(r.screen));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.keysRead, 1u);
    EXPECT_EQ(trimmedRow(r.screen, 1), "");
    EXPECT_EQ(trimmedRow(r.screen, 2), "Heute, am Montag, hat Max Mustermann Geburtstag und wird 40 Jahre alt!");
    struct Piece {
        int column;
        int length;
        int colour;
    };
    // The pieces join without a gap: 1 + 5 = 6, 6 + 16 = 22, and so on up to 60 + 11 = 71, one
    // past the 70 characters of the line. The space before the name and before the age belongs to
    // the coloured piece, the space after it to the grey one.
    const Piece pieces[] = {
        {1, 5, lightGreen},    // Heute
        {6, 16, lightGrey},    // , am Montag, hat
        {22, 15, lightGreen},  //  Max Mustermann
        {37, 20, lightGrey},   //  Geburtstag und wird
        {57, 3, lightGreen},   //  40
        {60, 11, lightGrey},   //  Jahre alt!
    };
    for (const Piece& p : pieces) {
        SCOPED_TRACE(p.column);
        EXPECT_EQ(foregroundOf(r.screen, p.column, 2, p.length), p.colour);
    }
    // Covers the cells without text as well. ASSERT leaves the test at the first wrong cell, so a
    // wrong background does not produce one failure for every cell on the screen.
    for (int c = 1; c <= screenColumns; ++c)
        for (int row = 1; row <= screenRows; ++row)
            ASSERT_EQ(r.screen.cell(Column(c), Row(row)).attributes.background.index, 0) << c << "," << row;
    // The notice is in row 2 and the cursor waits in the row below it.
    EXPECT_EQ(r.screen.row().value, 3);
    EXPECT_EQ(r.screen.attributes().foreground.index, lightGrey);  // colours left as they are
}

// Has one case for each distance that gives a notice: 0, 1, 2 and 7 days. headlineLength is the
// length of the words before the first comma, for example 10 for "In 2 Tagen", and the colour is
// checked over exactly those cells.
TEST(Notices, EachKindHasItsHeadlineColourAndWeekday) {
    // 15 June 2026 is a Monday.
    struct Case {
        unsigned day;
        const char* line;
        int colour;
        int headlineLength;
    };
    const Case cases[] = {
        {15, "Heute, am Montag, hat A B Geburtstag und wird 30 Jahre alt!", lightGreen, 5},
        {16, "Morgen, am Dienstag, hat A B Geburtstag und wird 30 Jahre alt!", yellow, 6},
        {17, "In 2 Tagen, am Mittwoch, hat A B Geburtstag und wird 30 Jahre alt!", brown, 10},
        {22, "In einer Woche, am Montag, hat A B Geburtstag und wird 30 Jahre alt!", lightBlue, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The cast is needed because list initialisation does not allow narrowing a variable from
        // unsigned to a byte.
        const auto r = runOn({{"A", "B", static_cast<std::uint8_t>(c.day), 6, 1996}}, dateOf(2026, 6, 15));
        EXPECT_EQ(trimmedRow(r.screen, 2), c.line) << dump(r.screen);
        EXPECT_EQ(foregroundOf(r.screen, 1, 2, c.headlineLength), c.colour);
    }
    // Days outside the window: yesterday, in 3 to 6 days, in 8 days.
    for (unsigned day : {14u, 18u, 19u, 20u, 21u, 23u}) {
        SCOPED_TRACE(day);
        const auto r = runOn({{"A", "B", static_cast<std::uint8_t>(day), 6, 1996}}, dateOf(2026, 6, 15));
        // The key count tells whether anything was due: a run with a notice waits for one key, a
        // run without one reads none.
        EXPECT_EQ(r.keysRead, 0u);
    }
}

TEST(Notices, OnNewYearsEveA1JanuaryBirthdayIsTomorrowInTheNextYear) {
    const auto r = runOn({{"Neu", "Jahr", 1, 1, 2000}}, dateOf(2026, 12, 31));  // a Thursday
    // The age belongs to the year of the birthday, not to the year of today: 2027 - 2000 = 27,
    // where the year on the clock would give 26.
    EXPECT_EQ(trimmedRow(r.screen, 2), "Morgen, am Freitag, hat Neu Jahr Geburtstag und wird 27 Jahre alt!")
        << dump(r.screen);
}

TEST(Notices, AWindowPastNewYearListsJanuaryFirst) {
    // Seven days after 28 December 2026 is 4 January 2027. The list follows month and day, not
    // nearness, so the notice for next week comes before the one for today. Each age uses its own
    // year: 2027 - 1990 = 37 and 2026 - 1980 = 46.
    const auto r =
        runOn({{"Heute", "Dezember", 28, 12, 1980}, {"Vier", "Januar", 4, 1, 1990}}, dateOf(2026, 12, 28));  // a Monday
    SCOPED_TRACE(dump(r.screen));
    EXPECT_EQ(trimmedRow(r.screen, 2), "In einer Woche, am Montag, hat Vier Januar Geburtstag und wird 37 Jahre alt!");
    EXPECT_EQ(trimmedRow(r.screen, 4), "Heute, am Montag, hat Heute Dezember Geburtstag und wird 46 Jahre alt!");
}

TEST(Notices, LeapDayBirthdays) {
    // Three neighbouring birthdays, all from 2000, so each expected age is simply the year of the
    // birthday minus 2000.
    const std::vector<Person> people = {
        {"Acht", "Zwanzig", 28, 2, 2000}, {"Neun", "Zwanzig", 29, 2, 2000}, {"Erster", "Maerz", 1, 3, 2000}};
    struct Case {
        SystemDate date;
        std::vector<std::string> rows;
    };
    // Each case lists the complete expected screen in order. On 21 February 2027 the 28th is seven
    // days away and takes both February people with it, while 1 March is eight days away and stays
    // out.
    const Case cases[] = {
        // A leap year: 29 February is a day of its own.
        {dateOf(2028, 2, 28),
         {"Heute, am Montag, hat Acht Zwanzig Geburtstag und wird 28 Jahre alt!",
          "Morgen, am Dienstag, hat Neun Zwanzig Geburtstag und wird 28 Jahre alt!",
          "In 2 Tagen, am Mittwoch, hat Erster Maerz Geburtstag und wird 28 Jahre alt!"}},
        {dateOf(2028, 2, 29),
         {"Heute, am Dienstag, hat Neun Zwanzig Geburtstag und wird 28 Jahre alt!",
          "Morgen, am Mittwoch, hat Erster Maerz Geburtstag und wird 28 Jahre alt!"}},
        // A common year: the 29 February people celebrate on the 28th, after those born on it.
        {dateOf(2027, 2, 28),
         {"Heute, am Sonntag, hat Acht Zwanzig Geburtstag und wird 27 Jahre alt!",
          "Heute, am Sonntag, hat Neun Zwanzig Geburtstag und wird 27 Jahre alt!",
          "Morgen, am Montag, hat Erster Maerz Geburtstag und wird 27 Jahre alt!"}},
        {dateOf(2027, 2, 27),
         {"Morgen, am Sonntag, hat Acht Zwanzig Geburtstag und wird 27 Jahre alt!",
          "Morgen, am Sonntag, hat Neun Zwanzig Geburtstag und wird 27 Jahre alt!",
          "In 2 Tagen, am Montag, hat Erster Maerz Geburtstag und wird 27 Jahre alt!"}},
        {dateOf(2027, 2, 21),
         {"In einer Woche, am Sonntag, hat Acht Zwanzig Geburtstag und wird 27 Jahre alt!",
          "In einer Woche, am Sonntag, hat Neun Zwanzig Geburtstag und wird 27 Jahre alt!"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.date.year) + "-" + std::to_string(c.date.month) + "-" +
                     std::to_string(c.date.day));
        const auto r = runOn(people, c.date);
        SCOPED_TRACE(dump(r.screen));
        for (std::size_t i = 0; i < c.rows.size(); ++i) EXPECT_EQ(trimmedRow(r.screen, 2 + 2 * int(i)), c.rows[i]);
        // The row where one more notice would start has to be blank, which catches a person listed
        // too many. With two expected rows that is row 6.
        EXPECT_EQ(trimmedRow(r.screen, 2 + 2 * int(c.rows.size())), "");
    }
}

// The age is the year of the run minus the year of birth and may be negative: 2026 - 2031 = -5.
// Both 1 and -1 take the singular "Jahr", 0 takes the plural. A birth year of 0 or below drops the
// age and ends the sentence after "Geburtstag".
TEST(Notices, AgesAndYears) {
    // 15 June 2026, birthdays today.
    struct Case {
        std::int16_t year;
        const char* ending;
        int ageColumn;
    };
    const Case cases[] = {
        {2026, "wird 0 Jahre alt!", 0},                                   // born this year
        {2025, "wird 1 Jahr alt!", 0},   {2027, "wird -1 Jahr alt!", 0},  // a year in the future
        {2031, "wird -5 Jahre alt!", 0}, {1926, "wird 100 Jahre alt!", 0},
        {0, "hat A B Geburtstag!", 0},  // no birth year
        {-3, "hat A B Geburtstag!", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.year);
        const auto r = runOn({{"A", "B", 15, 6, c.year}}, dateOf(2026, 6, 15));
        const std::string row = trimmedRow(r.screen, 2);
        EXPECT_TRUE(row.ends_with(c.ending)) << row;
    }
    // The age is in the kind's colour, the words around it are not.
    const auto r = runOn({{"A", "B", 15, 6, 2031}}, dateOf(2026, 6, 15));
    const std::string row = trimmedRow(r.screen, 2);
    // find counts from 0 and screen columns from 1, hence the + 1. The hit is the space before the
    // number, so the coloured piece is three cells, " -5", and the 11 cells of " Jahre alt!"
    // follow it.
    const int ageAt = static_cast<int>(row.find(" -5")) + 1;
    EXPECT_EQ(foregroundOf(r.screen, ageAt, 2, 3), lightGreen);
    EXPECT_EQ(foregroundOf(r.screen, ageAt + 3, 2, 11), lightGrey);
}

// Today is read once, at start-up; every age comes from the window's own
// date, also across the turn of the year.
TEST(Notices, TheClockIsAskedOncePerRun) {
    // The records are stored in a different order from the one shown, and the window crosses the
    // new year, so the run needs two different years while the clock is still read a single time.
    const auto r = runOn({{"Heute", "A", 28, 12, 1990}, {"Woche", "B", 4, 1, 1990}, {"Morgen", "C", 29, 12, 0}},
                         dateOf(2026, 12, 28));
    EXPECT_EQ(trimmedRow(r.screen, 2), "In einer Woche, am Montag, hat Woche B Geburtstag und wird 37 Jahre alt!");
    EXPECT_EQ(trimmedRow(r.screen, 4), "Heute, am Montag, hat Heute A Geburtstag und wird 36 Jahre alt!");
    EXPECT_EQ(trimmedRow(r.screen, 6), "Morgen, am Dienstag, hat Morgen C Geburtstag!");
    EXPECT_EQ(r.clockAsked, 1u);
}

TEST(Notices, OnlyRecordsThatAskForARemindAreListed) {
    Person quiet{"Still", "Schweigend", 15, 6, 1990};
    quiet.remindFlag = 0;
    Person loud{"Laut", "Rufend", 15, 6, 1990};
    // Just the top bit is set: the flag counts when it is not zero, not when it equals 1.
    loud.remindFlag = 0x80;
    const auto r = runOn({quiet, loud}, dateOf(2026, 6, 15));
    EXPECT_EQ(trimmedRow(r.screen, 2), "Heute, am Montag, hat Laut Rufend Geburtstag und wird 36 Jahre alt!");
    EXPECT_EQ(trimmedRow(r.screen, 4), "");
}

TEST(Notices, EmptyNamesKeepTheirSpaces) {
    // The space on either side of the first name is written even if a name is empty, which leaves
    // two spaces in a row. Birth year 0 keeps the age out of the line.
    const auto noFirst = runOn({{"", "Nachname", 15, 6, 0}}, dateOf(2026, 6, 15));
    EXPECT_EQ(trimmedRow(noFirst.screen, 2), "Heute, am Montag, hat  Nachname Geburtstag!");
    const auto noSecond = runOn({{"Vorname", "", 15, 6, 0}}, dateOf(2026, 6, 15));
    EXPECT_EQ(trimmedRow(noSecond.screen, 2), "Heute, am Montag, hat Vorname  Geburtstag!");
}

TEST(Notices, ALongNameWrapsAtASpaceAndThePhraseFollowsIt) {
    const std::string first = "Maximilianus-Theodoricus";
    const std::string second = "von-und-zu-Hohenzollern-Sigmaringen";  // 35 characters, the field's capacity
    // The first name ends in column 21 + 1 + 24 = 46, and a space with the second name would reach
    // column 82. The break replaces that space, so row 3 starts directly with the second name.
    const auto r = runOn({{first, second, 15, 6, 1980}}, dateOf(2026, 6, 15));
    SCOPED_TRACE(dump(r.screen));
    // "Heute, am Montag, hat" is 21 characters; the name does not fit behind it.
    EXPECT_EQ(trimmedRow(r.screen, 2), "Heute, am Montag, hat " + first);
    EXPECT_EQ(trimmedRow(r.screen, 3), second + " Geburtstag und wird 46 Jahre alt!");
    // The name keeps its colour across the line break.
    EXPECT_EQ(foregroundOf(r.screen, 1, 3, 35), lightGreen);
}

TEST(Notices, MoreNoticesThanFitScrollTheEarlierOnesOff) {
    std::vector<Person> people;
    for (int i = 0; i < 20; ++i) people.push_back({"Person", std::to_string(i), 15, 6, 1990});
    const auto r = runOn(people, dateOf(2026, 6, 15));
    SCOPED_TRACE(dump(r.screen));
    // 20 notices of two rows each after the cleared first row: 41 rows, 16 of them scrolled off.
    ASSERT_EQ(r.scrolledOff.size(), 16u);
    EXPECT_EQ(r.scrolledOff[0], "");
    // Without scrolling the twentieth notice would be in row 40; 16 rows up puts it in row 24,
    // with the cursor in row 25 below it.
    EXPECT_EQ(trimmedRow(r.screen, 24), "Heute, am Montag, hat Person 19 Geburtstag und wird 36 Jahre alt!");
    EXPECT_EQ(trimmedRow(r.screen, 25), "");
    EXPECT_EQ(r.screen.row().value, 25);
    EXPECT_EQ(r.keysRead, 1u);
}

TEST(Notices, NothingDueMeansAClearedScreenAndNoKeyWait) {
    struct Case {
        const char* name;
        std::vector<Person> people;
    };
    // None of these may give a notice or stop the run. The impossible dates include 15 in month
    // 13, which shares its day with today, and 32 in month 6, which shares its month.
    const Case cases[] = {
        {"empty database", {}},
        {"no birthday in the window", {{"A", "B", 1, 1, 1990}}},
        {"missing day and month", {{"A", "B", 0, 0, 1990}}},
        {"impossible dates", {{"A", "B", 32, 6, 1990}, {"C", "D", 15, 13, 1990}, {"E", "F", 255, 255, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = runOn(c.people, dateOf(2026, 6, 15));
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.keysRead, 0u);
        // The expected screen is built by hand: both colours are set to 0 before the clear, and
        // the run has to end with an equal one.
        console::Screen cleared;
        cleared.setTextColour(0);
        cleared.setBackgroundColour(0);
        cleared.clear();
        EXPECT_EQ(r.screen, cleared) << dump(r.screen);
    }
}

// Fails if a run leaves something behind in the process that changes the next one, in the text or
// in the number of keys read.
TEST(Notices, TheSameRunTwiceInOneProcessGivesTheSameScreen) {
    const std::vector<Person> people = {{"Erna", "Eins", 15, 6, 1950}, {"Zora", "Zwei", 16, 6, 0}};
    const auto first = runOn(people, dateOf(2026, 6, 15));
    const auto second = runOn(people, dateOf(2026, 6, 15));
    EXPECT_EQ(first.screen, second.screen);
    EXPECT_EQ(first.keysRead, second.keysRead);
}

TEST(Notices, ALargestDatabaseShowsEveryDueNotice) {
    std::vector<database::AddressRecord> records(database::maximumRecords);
    int due = 0;
    for (int i = 0; i < database::maximumRecords; ++i) {
        // Every 97th record falls on today. The others get a month from 1 to 5, so they stay clear
        // of the window in June: record 100 becomes 17 January, record 97 is 15 June.
        const bool today = i % 97 == 0;
        due += today ? 1 : 0;
        records[static_cast<std::size_t>(i)] =
            testing::makeRecord({"Nr", std::to_string(i), static_cast<std::uint8_t>(today ? 15 : 1 + i % 28),
                                 static_cast<std::uint8_t>(today ? 6 : 1 + i % 5), 1990});
    }
    testing::TempDir dir;
    testing::writeDatabase(dir / "zwrk1_2.dat", records);
    testing::ScopedWorkingDir inDir(dir.path());
    console::ScriptedConsole scripted(dateOf(2026, 6, 15));
    int shown = 0;
    // Every due notice starts with "Heute", so an H in the first cell marks one, and the blank
    // rows between them are not counted. Rows that scroll off are counted here and the rest on the
    // final screen, so each notice is counted once.
    scripted.display.onScrolledOff = [&](const console::ScreenRow& row) { shown += row[0].glyph == 'H' ? 1 : 0; };
    database::SystemFiles files;
    EXPECT_EQ(runReminder(scripted.console, files), 0);
    for (int row = 1; row <= screenRows; ++row) shown += trimmedRow(scripted.console.screen(), row).starts_with("H");
    EXPECT_EQ(shown, due);
}

}  // namespace
}  // namespace zwrk::reminder
