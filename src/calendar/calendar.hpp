// SPDX-License-Identifier: MIT
#pragma once
// The calendar's rules, in one place for the reminder, the exports and the
// options: leap years and month lengths, the days after a date, the day a
// birthday is celebrated on, the age a person reaches, a date's text; and
// the reminder's tables, the day table and the weekday names, with today's
// date window in it.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "calendar/date.hpp"
#include "common/counted_string.hpp"

namespace zwrk::calendar {

using DayEntry = CountedString<4>;  // "DDMM"
using WeekdayName = CountedString<10>;

[[nodiscard]] bool isLeapYear(std::uint16_t year);

// The length of a month, 1-12, in the Gregorian calendar: the one table of
// month lengths behind the day table and every date check.
[[nodiscard]] int daysInMonth(std::uint16_t year, std::uint16_t month);

// The clock's form of a calendar date, its weekday worked out; nothing for
// a date the calendar does not have (30 February, month 13, day 0, year 0).
[[nodiscard]] std::optional<SystemDate> calendarDate(int year, int month, int day);

// The date `days` days after `date` (which must be a calendar date).
[[nodiscard]] SystemDate daysAfter(const SystemDate& date, int days);

// The day after `date` (a calendar date), by the month lengths: made for
// every event's end, where the day count of daysAfter is more than needed.
[[nodiscard]] SystemDate nextDay(const SystemDate& date);

// The day of `year` on which a birthday on `day`.`month` (a day of a leap
// year) is celebrated: its own, but the last day of February, the 28th, for
// one on 29 February in a common year, so that it is not passed over three
// years out of four.
[[nodiscard]] SystemDate celebratedIn(std::uint16_t day, std::uint16_t month, std::uint16_t year);

// The date as eight digits, YYYYMMDD, for the years 1 to 9999.
[[nodiscard]] std::string dateText(const SystemDate& date);

// The day `days` (0 or more) after today in the words every notice and
// calendar alarm names it with: "Heute", "Morgen", "In einer Woche",
// otherwise "In N Tagen" ("In 2 Tagen").
[[nodiscard]] Text dayAheadText(int days);

// The day table's entry of a day and month (1-31, 1-12): the day as two
// digits, then the month as two digits, "2802" for 28 February.
[[nodiscard]] DayEntry entryOf(std::uint16_t day, std::uint16_t month);

// The days of one year as "DDMM", numbered from 1 (the dayNumber). A common
// year has 365 entries; a leap year has 366, with "2902" between "2802" and
// "0103", so that the window follows the real calendar.
class DayTable {
public:
    [[nodiscard]] static const DayTable& forYear(std::uint16_t year);
    [[nodiscard]] std::int16_t size() const { return size_; }
    // Entry n, 1 <= n <= size(); a number from locateToday or the window.
    [[nodiscard]] const DayEntry& entry(std::int16_t n) const { return entries_[static_cast<std::size_t>(n - 1)]; }

private:
    explicit DayTable(bool leap);
    std::array<DayEntry, 366> entries_{};
    std::int16_t size_ = 0;
};

// Index 0 is Sunday, as the clock numbers the weekdays.
inline const std::array<WeekdayName, 7> WeekdayNames = {
    WeekdayName("Sonntag"),     // Sunday
    WeekdayName("Montag"),      // Monday
    WeekdayName("Dienstag"),    // Tuesday
    WeekdayName("Mittwoch"),    // Wednesday
    WeekdayName("Donnerstag"),  // Thursday
    WeekdayName("Freitag"),     // Friday
    WeekdayName("Samstag"),     // Saturday
};

// Today and the days the reminder looks ahead to, as positions in the day
// table of the current year. Set once at start-up.
struct DateWindow {
    std::uint16_t todayDay = 0;
    std::uint16_t todayMonth = 0;
    std::uint16_t todayWeekday = 0;
    std::int16_t todayNumber = 0;
    std::int16_t tomorrowNumber = 0;
    std::int16_t inTwoDaysNumber = 0;
    std::int16_t inAWeekNumber = 0;
    std::uint16_t tomorrowWeekday = 0;
    std::uint16_t inTwoDaysWeekday = 0;
    constexpr bool operator==(const DateWindow&) const = default;
};

// The dayNumber of the entry for `day`.`month`, searched from entry 1 up,
// comparing the day first; nothing when the table has no such entry.
[[nodiscard]] std::optional<std::int16_t> locateToday(const DayTable& table, std::uint16_t day, std::uint16_t month);

// The window for the date the clock gave; nothing for a date the day table
// does not hold (a clock that says 30 February), which has no days ahead.
[[nodiscard]] std::optional<DateWindow> computeDateWindow(const DayTable& table, const SystemDate& today);

// Full years from the birth date to `today`, in 16-bit arithmetic. The
// notices ask it with the date of the day a birthday is due on, so it is
// the age reached that day.
[[nodiscard]] std::int16_t ageInYears(const SystemDate& today, std::uint8_t day, std::uint8_t month, std::int16_t year);

}  // namespace zwrk::calendar
