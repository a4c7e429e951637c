// SPDX-License-Identifier: MIT
// The day table, the weekday names, the date window and the age.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "calendar/calendar.hpp"

namespace zwrk::calendar {
namespace {

// Checks date arithmetic against rows of expected values and against sweeps over whole years.
// DayTable::forYear gives a table of "DDMM" texts numbered from 1 to 365 or 366. locateToday turns
// a day and month into such a number, and computeDateWindow takes a date with that table and gives
// the numbers for today, tomorrow, in two days and in a week. The other date functions work on
// SystemDate values or plain numbers without the table. Weekdays count from Sunday as 0.
TEST(DayTable, ACommonYearHasTheFixed365Entries) {
    const DayTable& table = DayTable::forYear(2023);
    ASSERT_EQ(table.size(), 365);
    struct Row {
        std::int16_t n;
        const char* entry;
    };
    // The rows sit at month borders, where an offset error shows: January has 31 days, so 32 is 1
    // February, and 31 + 28 = 59 is 28 February.
    const Row rows[] = {{1, "0101"},  {31, "3101"},  {32, "0102"}, {59, "2802"},
                        {60, "0103"}, {359, "2512"}, {365, "3112"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.n);
        EXPECT_EQ(table.entry(r.n), r.entry);
    }
}

TEST(DayTable, ALeapYearHas366EntriesWith29FebruaryBetween) {
    const DayTable& table = DayTable::forYear(2024);
    ASSERT_EQ(table.size(), 366);
    struct Row {
        std::int16_t n;
        const char* entry;
    };
    // Up to 59 the numbers equal those of a common year. From 60 on each date moves up by one, so
    // 25 December is 360 here and 359 in 2023.
    const Row rows[] = {{1, "0101"}, {59, "2802"}, {60, "2902"}, {61, "0103"}, {360, "2512"}, {366, "3112"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.n);
        EXPECT_EQ(table.entry(r.n), r.entry);
    }
}

TEST(DayTable, LeapYearsByTheGregorianRule) {
    struct Row {
        std::uint16_t year;
        std::int16_t size;
    };
    // 1900 and 2100 divide by 100 but not by 400 and stay common; 2000 divides by 400 and is a
    // leap year.
    const Row rows[] = {{2023, 365}, {2024, 366}, {1900, 365}, {2000, 366}, {2100, 365}, {1996, 366}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.year);
        EXPECT_EQ(isLeapYear(r.year), r.size == 366);
        EXPECT_EQ(DayTable::forYear(r.year).size(), r.size);
    }
}

// Every entry is a distinct "DDMM", and the search from entry 1 up finds
// each day at its own number.
TEST(DayTable, EveryEntryIsFoundAtItsOwnNumber) {
    for (const std::uint16_t year : {2023, 2024}) {
        SCOPED_TRACE(year);
        const DayTable& table = DayTable::forYear(year);
        std::set<std::string> seen;
        for (std::int16_t n = 1; n <= table.size(); ++n) {
            const DayEntry& e = table.entry(n);
            // Fatal, because the lines below read characters 0 to 3 of the entry.
            ASSERT_EQ(e.length(), 4U) << n;
            // insert reports false in second when the text was already there. A duplicate would
            // also make the later day unreachable, since the search would stop at the lower
            // number.
            EXPECT_TRUE(seen.insert(e.str()).second) << e.str();
            // Reads the digits back into numbers: "2802" gives 2 * 10 + 8 = 28 as the day and 0 *
            // 10 + 2 = 2 as the month.
            const auto day = static_cast<std::uint16_t>((e[0] - '0') * 10 + (e[1] - '0'));
            const auto month = static_cast<std::uint16_t>((e[2] - '0') * 10 + (e[3] - '0'));
            EXPECT_EQ(locateToday(table, day, month), n) << e.str();
        }
    }
}

TEST(DayTable, ADateWithoutAnEntryIsNotFoundAndHasNoWindow) {
    struct Row {
        std::uint16_t year, month, day;
    };
    // 29 February fails only because the table is that of 2023; the table of 2024 holds it at 60.
    // The other rows name days or months that no year has.
    const Row rows[] = {{2023, 2, 29}, {2024, 2, 30}, {2024, 1, 32}, {2024, 0, 0}, {2024, 13, 1}};
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.day) + "." + std::to_string(r.month) + "." + std::to_string(r.year));
        const DayTable& table = DayTable::forYear(r.year);
        EXPECT_EQ(locateToday(table, r.day, r.month), std::nullopt);
        // SystemDate takes year, month, day, while locateToday takes day before month. The weekday
        // 3 is arbitrary here: without a number for today there is no window, whatever the
        // weekday.
        EXPECT_EQ(computeDateWindow(table, {r.year, r.month, r.day, 3}), std::nullopt);
    }
}

TEST(Calendar, MonthLengthsAndDatesOfTheGregorianCalendar) {
    struct Row {
        std::uint16_t year, month;
        int days;
    };
    // A month outside 1 to 12 has 0 days, so by its length alone no day in it can be valid.
    const Row rows[] = {{2023, 1, 31}, {2023, 2, 28},  {2024, 2, 29}, {1900, 2, 28}, {2000, 2, 29},
                        {2023, 4, 30}, {2023, 12, 31}, {2023, 0, 0},  {2023, 13, 0}};
    for (const Row& r : rows) EXPECT_EQ(daysInMonth(r.year, r.month), r.days) << r.year << "-" << r.month;
    // The table's own entries agree with the month lengths.
    for (const std::uint16_t year : {2023, 2024}) {
        int days = 0;
        for (std::uint16_t month = 1; month <= 12; ++month) days += daysInMonth(year, month);
        EXPECT_EQ(days, DayTable::forYear(year).size());
    }
    // calendarDate works out the weekday from the date, and gives nullopt for a day its month
    // lacks and for year 0.
    EXPECT_EQ(calendarDate(2026, 6, 15), (SystemDate{2026, 6, 15, 1}));  // a Monday
    EXPECT_EQ(calendarDate(2028, 2, 29), (SystemDate{2028, 2, 29, 2}));
    EXPECT_EQ(calendarDate(2027, 2, 29), std::nullopt);
    EXPECT_EQ(calendarDate(2027, 4, 31), std::nullopt);
    EXPECT_EQ(calendarDate(0, 1, 1), std::nullopt);
    EXPECT_EQ(daysAfter({2026, 12, 31, 4}, 1), (SystemDate{2027, 1, 1, 5}));
    EXPECT_EQ(daysAfter({2028, 2, 28, 1}, 1), (SystemDate{2028, 2, 29, 2}));
    // No 29 February lies between, so 365 days lead to 15 June 2027 and the 366th to 16 June. The
    // weekday moves by 366 % 7 = 2, from Monday 1 to Wednesday 3.
    EXPECT_EQ(daysAfter({2026, 6, 15, 1}, 366), (SystemDate{2027, 6, 16, 3}));
}

// The next day by the month lengths against the day count of the calendar
// library, over 1900 and 2100 (no leap years) and 2000 (one), and at the
// ends of the years a date's text holds.
TEST(Calendar, TheNextDayByTheMonthLengthsIsTheDayAfter) {
    // Walks from date up to, but not including, last, feeding each result of nextDay into the next
    // step. The failing assertion leaves only this lambda, so the ranges after it are still
    // walked.
    const auto each = [](SystemDate date, SystemDate last) {
        for (; date != last; date = nextDay(date)) ASSERT_EQ(nextDay(date), daysAfter(date, 1)) << dateText(date);
    };
    // This walk takes 73415 steps; 73415 % 7 = 6, which leads from Sunday 0 to Saturday 6.
    each({1899, 12, 31, 0}, {2101, 1, 1, 6});
    each({1, 1, 1, 1}, {1, 3, 1, 4});
    // Stops at 31 December 9999 without asking for the day after it, which would need a five-digit
    // year.
    each({9999, 2, 27, 6}, {9999, 12, 31, 5});
    EXPECT_EQ(nextDay({2026, 12, 31, 4}), (SystemDate{2027, 1, 1, 5}));
    EXPECT_EQ(nextDay({2027, 2, 28, 0}), (SystemDate{2027, 3, 1, 1}));
    EXPECT_EQ(nextDay({2028, 2, 28, 1}), (SystemDate{2028, 2, 29, 2}));
}

TEST(Calendar, A29FebruaryBirthdayIsCelebratedOn28FebruaryInACommonYear) {
    struct Row {
        std::uint16_t day, month, year;
        SystemDate on;
    };
    // Only 29 February moves, and only in a common year: in 2027 it falls on the same date as a
    // birthday on 28 February, while 1 March stays put. The expected weekday is that of the date
    // celebrated, not of the birthday.
    const Row rows[] = {
        {29, 2, 2024, {2024, 2, 29, 4}},   {29, 2, 2027, {2027, 2, 28, 0}},   {29, 2, 1900, {1900, 2, 28, 3}},
        {29, 2, 2000, {2000, 2, 29, 2}},   {29, 2, 2100, {2100, 2, 28, 0}},   {28, 2, 2027, {2027, 2, 28, 0}},
        {1, 3, 2027, {2027, 3, 1, 1}},     {31, 12, 9999, {9999, 12, 31, 5}}, {1, 1, 1, {1, 1, 1, 1}},
        {17, 6, 10009, {10009, 6, 17, 3}},  // a year past what a date's text holds, ten after 9999
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.day) + "." + std::to_string(r.month) + "." + std::to_string(r.year));
        EXPECT_EQ(celebratedIn(r.day, r.month, r.year), r.on);
    }
}

TEST(Calendar, ADatesTextIsYearMonthDayInEightDigits) {
    // Short years and single digits are padded with zeros, so year 1 becomes "0001" and the text
    // keeps its width of eight.
    EXPECT_EQ(dateText({2026, 6, 7, 0}), "20260607");
    EXPECT_EQ(dateText({1984, 12, 31, 1}), "19841231");
    EXPECT_EQ(dateText({1, 1, 1, 1}), "00010101");
    EXPECT_EQ(dateText({999, 10, 10, 4}), "09991010");
    EXPECT_EQ(dateText({9999, 12, 31, 5}), "99991231");
    // The day table's entry of a day: day, then month.
    EXPECT_EQ(entryOf(1, 1), "0101");
    EXPECT_EQ(entryOf(28, 2), "2802");
    EXPECT_EQ(entryOf(31, 12), "3112");
}

TEST(Calendar, TheDaysAheadInTheNoticesWords) {
    // Only 0, 1 and 7 have words of their own. Other counts are spelled out as a number, including
    // 14, which is not turned into weeks.
    const std::pair<int, const char*> rows[] = {{0, "Heute"},        {1, "Morgen"},         {2, "In 2 Tagen"},
                                                {3, "In 3 Tagen"},   {7, "In einer Woche"}, {8, "In 8 Tagen"},
                                                {14, "In 14 Tagen"}, {366, "In 366 Tagen"}};
    for (const auto& [days, words] : rows) EXPECT_EQ(dayAheadText(days), words) << days;
}

TEST(WeekdayNames, FromSundayAtIndex0) {
    // The index is the weekday number used in SystemDate, so a shifted order here would name the
    // wrong day for a correct date.
    const char* names[] = {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"};
    for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(WeekdayNames[i], names[i]) << i;
}

// One date with the window expected for it. The numbers and entries describe the same days twice,
// so a right number with a wrong text is caught too. The day in a week needs no weekday, as it
// shares today's.
struct WindowCase {
    const char* what;
    SystemDate date;  // year, month, day, weekday
    std::int16_t today, tomorrow, inTwoDays, inAWeek;
    const char *tomorrowEntry, *inTwoDaysEntry, *inAWeekEntry;
    std::uint16_t tomorrowWeekday, inTwoDaysWeekday;
};

TEST(DateWindow, TodayAndTheDaysAhead) {
    // Past the last entry the numbers start again at 1 in the same table: on 30 December 2023, 364
    // + 2 = 366 becomes 1 and 364 + 7 = 371 becomes 6. Using the old year's table is enough, since
    // a week reaches at most 7 January and those days have the same numbers in both kinds of year.
    // 24 December 2023 is the last day whose week ahead still fits, at 358 + 7 = 365. Weekdays
    // wrap likewise: Friday 5 gives 6, then 0.
    const WindowCase cases[] = {
        {"1 January", {2023, 1, 1, 0}, 1, 2, 3, 8, "0201", "0301", "0801", 1, 2},
        {"1 January, leap year", {2024, 1, 1, 1}, 1, 2, 3, 8, "0201", "0301", "0801", 2, 3},
        {"Friday", {2024, 1, 5, 5}, 5, 6, 7, 12, "0601", "0701", "1201", 6, 0},
        {"Saturday", {2024, 1, 6, 6}, 6, 7, 8, 13, "0701", "0801", "1301", 0, 1},
        {"28 February", {2023, 2, 28, 2}, 59, 60, 61, 66, "0103", "0203", "0703", 3, 4},
        {"28 February, leap year", {2024, 2, 28, 3}, 59, 60, 61, 66, "2902", "0103", "0603", 4, 5},
        {"29 February", {2024, 2, 29, 4}, 60, 61, 62, 67, "0103", "0203", "0703", 5, 6},
        {"1 March, leap year", {2024, 3, 1, 5}, 61, 62, 63, 68, "0203", "0303", "0803", 6, 0},
        {"24 December", {2023, 12, 24, 0}, 358, 359, 360, 365, "2512", "2612", "3112", 1, 2},
        {"25 December", {2023, 12, 25, 1}, 359, 360, 361, 1, "2612", "2712", "0101", 2, 3},
        {"24 December, leap year", {2024, 12, 24, 2}, 359, 360, 361, 366, "2512", "2612", "3112", 3, 4},
        {"25 December, leap year", {2024, 12, 25, 3}, 360, 361, 362, 1, "2612", "2712", "0101", 4, 5},
        {"30 December", {2023, 12, 30, 6}, 364, 365, 1, 6, "3112", "0101", "0601", 0, 1},
        {"31 December", {2023, 12, 31, 0}, 365, 1, 2, 7, "0101", "0201", "0701", 1, 2},
        {"31 December, leap year", {2024, 12, 31, 2}, 366, 1, 2, 7, "0101", "0201", "0701", 3, 4},
    };
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(c.what);
        const DayTable& table = DayTable::forYear(c.date.year);
        const std::optional<DateWindow> window = computeDateWindow(table, c.date);
        // Fatal, because the next line dereferences the optional.
        ASSERT_TRUE(window.has_value());
        const DateWindow& w = *window;
        EXPECT_EQ(w.todayDay, c.date.day);
        EXPECT_EQ(w.todayMonth, c.date.month);
        EXPECT_EQ(w.todayWeekday, c.date.weekday);
        EXPECT_EQ(w.todayNumber, c.today);
        EXPECT_EQ(w.tomorrowNumber, c.tomorrow);
        EXPECT_EQ(w.inTwoDaysNumber, c.inTwoDays);
        EXPECT_EQ(w.inAWeekNumber, c.inAWeek);
        EXPECT_EQ(table.entry(w.tomorrowNumber), c.tomorrowEntry);
        EXPECT_EQ(table.entry(w.inTwoDaysNumber), c.inTwoDaysEntry);
        EXPECT_EQ(table.entry(w.inAWeekNumber), c.inAWeekEntry);
        EXPECT_EQ(w.tomorrowWeekday, c.tomorrowWeekday);
        EXPECT_EQ(w.inTwoDaysWeekday, c.inTwoDaysWeekday);
    }
}

TEST(DateWindow, EveryDayOfBothKindsOfYearStaysInsideTheTable) {
    for (const std::uint16_t year : {2023, 2024}) {
        const DayTable& table = DayTable::forYear(year);
        for (std::int16_t n = 1; n <= table.size(); ++n) {
            const DayEntry& e = table.entry(n);
            // The entry has the day first and SystemDate the month first, hence characters 2 and 3
            // before 0 and 1. The weekday n % 7 is not the real one of that date; it only runs
            // through 0 to 6, which is why the checks below test the range of the weekdays ahead
            // and not their values.
            const SystemDate date{year, static_cast<std::uint16_t>((e[2] - '0') * 10 + (e[3] - '0')),
                                  static_cast<std::uint16_t>((e[0] - '0') * 10 + (e[1] - '0')),
                                  static_cast<std::uint16_t>(n % 7)};
            const std::optional<DateWindow> window = computeDateWindow(table, date);
            ASSERT_TRUE(window.has_value()) << n;
            const DateWindow& w = *window;
            SCOPED_TRACE(std::to_string(year) + " " + e.str());
            EXPECT_EQ(w.todayNumber, n);
            for (const std::int16_t ahead : {w.tomorrowNumber, w.inTwoDaysNumber, w.inAWeekNumber}) {
                EXPECT_GE(ahead, 1);
                EXPECT_LE(ahead, table.size());
            }
            EXPECT_EQ(w.tomorrowNumber, n == table.size() ? 1 : n + 1);
            // The distance is measured around the end of the year: for n = 365 the week ahead is
            // 7, and 7 - 365 + 365 = 7. Adding the size first keeps the left side of % from being
            // negative, which would give a negative remainder.
            EXPECT_EQ((w.inAWeekNumber - n + table.size()) % table.size(), 7);
            EXPECT_LE(w.tomorrowWeekday, 6);
            EXPECT_LE(w.inTwoDaysWeekday, 6);
        }
    }
}

// The birth year is signed and the result is 16 bits wide, so the rows can hold years before 0 and
// ages that wrap.
struct AgeCase {
    SystemDate today;
    std::uint8_t day, month;
    std::int16_t year;
    std::int16_t age;
};

// Labels a failing row, as in "15.6.1990 on 15.6.2024". to_string prints the 8-bit day and month
// as numbers, where a stream would print them as characters.
std::string describe(const AgeCase& c) {
    return std::to_string(c.day) + "." + std::to_string(c.month) + "." + std::to_string(c.year) + " on " +
           std::to_string(c.today.day) + "." + std::to_string(c.today.month) + "." + std::to_string(c.today.year);
}

TEST(AgeInYears, FullYearsByMonthAndDay) {
    // The age is the difference of the years, less one while the birthday is still ahead: 2024 -
    // 1990 = 34, but 33 on 14 June for a birthday on 15 June. Nothing is clamped, so a birth in
    // 2030 gives -6. A result too large for 16 bits wraps: 2024 + 32768 = 34792, and 34792 - 65536
    // = -30744.
    const AgeCase cases[] = {
        {{2024, 6, 15, 6}, 15, 6, 1990, 34},                                       // the birthday itself
        {{2024, 6, 14, 5}, 15, 6, 1990, 33},                                       // the day before
        {{2024, 6, 16, 0}, 15, 6, 1990, 34},                                       // the day after
        {{2024, 6, 1, 6}, 15, 5, 1990, 34},                                        // an earlier month
        {{2024, 6, 30, 0}, 31, 5, 1990, 34},  {{2024, 6, 1, 6}, 1, 7, 1990, 33},   // a later month
        {{2024, 6, 30, 0}, 15, 7, 1990, 33},  {{2024, 1, 1, 1}, 1, 1, 2030, -6},   // a year in the future
        {{2024, 1, 1, 1}, 1, 1, 2024, 0},                                          // this year
        {{2024, 12, 31, 2}, 31, 12, 2024, 0}, {{2024, 6, 15, 6}, 15, 6, 0, 2024},  // year 0: the plain formula
        {{2024, 6, 15, 6}, 16, 6, 0, 2023},   {{2024, 1, 1, 1}, 1, 1, 0, 2024},
        {{2024, 6, 15, 6}, 15, 6, -5, 2029},  {{2024, 6, 15, 6}, 15, 6, -32768, -30744},  // 34792 in 16 bits
        {{65535, 6, 15, 6}, 15, 6, -1, 0},                                                // 65536 in 16 bits
    };
    for (const AgeCase& c : cases) {
        SCOPED_TRACE(describe(c));
        EXPECT_EQ(ageInYears(c.today, c.day, c.month, c.year), c.age);
    }
}

}  // namespace
}  // namespace zwrk::calendar
