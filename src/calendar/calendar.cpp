// SPDX-License-Identifier: MIT
#include "calendar/calendar.hpp"

#include <chrono>
#include <string_view>

namespace zwrk::calendar {

namespace {

// Writes the last `count` decimal digits of `value` into the `count`
// characters that end at `end`, with zeros in front: the one way the
// calendar writes a date's numbers.
void putDigits(char* end, unsigned value, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k, value /= 10) *--end = static_cast<char>('0' + value % 10);
}

// A date of the calendar with its weekday.
SystemDate withWeekday(std::uint16_t year, std::uint16_t month, std::uint16_t day) {
    using namespace std::chrono;
    const sys_days date{year_month_day{std::chrono::year{year}, std::chrono::month{month}, std::chrono::day{day}}};
    return {year, month, day, static_cast<std::uint16_t>(weekday(date).c_encoding())};
}

// Reads characters `from`..`from`+1 of an entry as a decimal number.
// Every entry is four digits; they are read in place, for the search runs
// over the whole table in every run.
std::int16_t twoDigitsAt(const DayEntry& entry, std::size_t from) {
    std::int16_t value = 0;
    for (std::size_t i = from - 1; i < from + 1 && i < entry.length(); ++i)
        value = static_cast<std::int16_t>(value * 10 + (entry[i] - '0'));
    return value;
}

}  // namespace

bool isLeapYear(std::uint16_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(std::uint16_t year, std::uint16_t month) {
    static constexpr std::array<int, 12> monthLengths = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return monthLengths[static_cast<std::size_t>(month - 1)] + (month == 2 && isLeapYear(year) ? 1 : 0);
}

std::optional<SystemDate> calendarDate(int year, int month, int day) {
    if (year < 1 || year > 9999 || month < 1 || month > 12) return std::nullopt;
    if (day < 1 || day > daysInMonth(static_cast<std::uint16_t>(year), static_cast<std::uint16_t>(month)))
        return std::nullopt;
    return withWeekday(static_cast<std::uint16_t>(year), static_cast<std::uint16_t>(month),
                       static_cast<std::uint16_t>(day));
}

SystemDate daysAfter(const SystemDate& date, int days) {
    using namespace std::chrono;
    const year_month_day from{std::chrono::year{date.year}, std::chrono::month{date.month}, std::chrono::day{date.day}};
    const year_month_day to{sys_days(from) + std::chrono::days{days}};
    return {static_cast<std::uint16_t>(static_cast<int>(to.year())), static_cast<std::uint16_t>(unsigned(to.month())),
            static_cast<std::uint16_t>(unsigned(to.day())),
            static_cast<std::uint16_t>(weekday(sys_days(to)).c_encoding())};
}

SystemDate nextDay(const SystemDate& date) {
    const auto weekday = static_cast<std::uint16_t>((date.weekday + 1) % 7);
    if (date.day < daysInMonth(date.year, date.month))
        return {date.year, date.month, static_cast<std::uint16_t>(date.day + 1), weekday};
    if (date.month < 12) return {date.year, static_cast<std::uint16_t>(date.month + 1), 1, weekday};
    return {static_cast<std::uint16_t>(date.year + 1), 1, 1, weekday};
}

SystemDate celebratedIn(std::uint16_t day, std::uint16_t month, std::uint16_t year) {
    if (month == 2 && day == 29 && !isLeapYear(year)) day = 28;
    return withWeekday(year, month, day);
}

Text dayAheadText(int days) {
    switch (days) {
        case 0:
            return Text("Heute");  // today
        case 1:
            return Text("Morgen");  // tomorrow
        case 7:
            return Text("In einer Woche");  // in a week
        default:
            return Text("In " + std::to_string(days) + " Tagen");  // in N days
    }
}

// Made for every date of every event, so without printf.
std::string dateText(const SystemDate& date) {
    std::string text(8, '0');
    putDigits(text.data() + 4, date.year, 4);
    putDigits(text.data() + 6, date.month, 2);
    putDigits(text.data() + 8, date.day, 2);
    return text;
}

DayEntry entryOf(std::uint16_t day, std::uint16_t month) {
    // Written in place: the table is made in every run, before anything is shown.
    char text[4];
    putDigits(text + 2, day, 2);
    putDigits(text + 4, month, 2);
    return DayEntry(std::string_view(text, sizeof text));
}

DayTable::DayTable(bool leap) {
    // Any year of the right kind gives the month lengths.
    const std::uint16_t year = leap ? 2000 : 2001;
    std::size_t n = 0;
    for (std::uint16_t month = 1; month <= 12; ++month) {
        const int length = daysInMonth(year, month);
        for (int day = 1; day <= length; ++day) entries_[n++] = entryOf(static_cast<std::uint16_t>(day), month);
    }
    size_ = static_cast<std::int16_t>(n);
}

// Only the table of the year asked for is made.
const DayTable& DayTable::forYear(std::uint16_t year) {
    if (isLeapYear(year)) {
        static const DayTable leap(true);
        return leap;
    }
    static const DayTable common(false);
    return common;
}

std::optional<std::int16_t> locateToday(const DayTable& table, std::uint16_t day, std::uint16_t month) {
    for (std::int16_t n = 1; n <= table.size(); ++n) {
        if (twoDigitsAt(table.entry(n), 1) != static_cast<std::int32_t>(day)) continue;
        if (twoDigitsAt(table.entry(n), 3) != static_cast<std::int32_t>(month)) continue;
        return n;
    }
    return std::nullopt;
}

std::optional<DateWindow> computeDateWindow(const DayTable& table, const SystemDate& today) {
    const std::optional<std::int16_t> todayNumber = locateToday(table, today.day, today.month);
    if (!todayNumber) return std::nullopt;
    DateWindow w;
    w.todayDay = today.day;
    w.todayMonth = today.month;
    w.todayWeekday = today.weekday;
    w.todayNumber = *todayNumber;
    const std::int16_t length = table.size();
    auto ahead = [&](int days) {
        int n = w.todayNumber + days;
        if (n > length) n -= length;
        return static_cast<std::int16_t>(n);
    };
    w.inAWeekNumber = ahead(7);
    w.inTwoDaysNumber = ahead(2);
    w.tomorrowNumber = ahead(1);
    auto weekdayAhead = [&](int days) {
        int d = w.todayWeekday + days;
        if (d > 6) d -= 7;
        return static_cast<std::uint16_t>(d);
    };
    w.inTwoDaysWeekday = weekdayAhead(2);
    w.tomorrowWeekday = weekdayAhead(1);
    return w;
}

std::int16_t ageInYears(const SystemDate& today, std::uint8_t day, std::uint8_t month, std::int16_t year) {
    // The year difference in 32 bits, kept to its low 16 bits as a signed number.
    const std::int32_t years = static_cast<std::int32_t>(today.year) - year;
    const bool birthdayReached = month < today.month || (month == today.month && day <= today.day);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(birthdayReached ? years : years - 1));
}

}  // namespace zwrk::calendar
