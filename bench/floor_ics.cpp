// SPDX-License-Identifier: MIT
// floor_ics YEAR [ALARM_MINUTES]: the --ics export's work in the plainest
// way: the same file access (a test and a count, then each record read once
// with its own open, seek, read and close) and the same calendar, written
// with printf through one stdio buffer. Only DTSTAMP differs from
// `zwrk-birthdays --date YEAR-MM-DD --ics` (export.sh compares the two).

#include <algorithm>
#include <bitset>
#include <string>

#include "common/cp850.hpp"
#include "floor_record_access.hpp"

namespace {

using namespace zwrk::floor;

// The floor's own calendar, not src/calendar's: export.sh checks that the
// floor writes the bytes the export writes, which says something about the
// export's dates only while the two do not share their calendar.
bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
// m must be 1 to 12, as it indexes the table; main tests the month before it calls this. February
// in 2000 gives 29, in 2023 it gives 28.
int monthLength(int y, int m) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leap(y) ? 29 : days[m - 1];
}

// A text value: backslash, semicolon and comma escaped, a line end as \n.
std::string escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '\\' || c == ';' || c == ',') out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out;
}

// One content line, folded at 75 octets outside UTF-8 sequences.
void line(const std::string& text) {
    std::string_view rest = text;
    // A continuation line starts with a space that counts towards its 75 octets, so after the
    // first cut only 74 are left for text.
    std::size_t room = 75;
    while (rest.size() > room) {
        std::size_t cut = room;
        while ((static_cast<unsigned char>(rest[cut]) & 0xC0) == 0x80) --cut;
        std::printf("%.*s\r\n ", static_cast<int>(cut), rest.data());
        rest.remove_prefix(cut);
        room = 74;
    }
    std::printf("%.*s\r\n", static_cast<int>(rest.size()), rest.data());
}

// The duration in iCalendar form, built from the largest unit down: -572400 seconds are 6 days and
// 54000 seconds, so "-P6DT15H". Seconds below a full minute are dropped; main passes whole
// minutes.
std::string duration(int seconds) {
    std::string text = seconds < 0 ? "-P" : "P";
    int s = seconds < 0 ? -seconds : seconds;
    // Must come before the week test, which zero would pass as "P0W".
    if (s == 0) return "PT0S";
    // Weeks stand alone in this format, so only an exact multiple uses them: -604800 becomes
    // "-P1W".
    if (s % (7 * 86400) == 0) return text + std::to_string(s / (7 * 86400)) + "W";
    if (s >= 86400) text += std::to_string(s / 86400) + "D";
    s %= 86400;
    if (s > 0) text += "T";
    if (s >= 3600) text += std::to_string(s / 3600) + "H";
    if (s % 3600 >= 60) text += std::to_string(s % 3600 / 60) + "M";
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: floor_ics YEAR [ALARM_MINUTES]\n");
        return 64;
    }
    // A year, not a date: it sets where the events that state an age begin.
    const int today = std::atoi(argv[1]);
    const int alarmMinutes = argc > 2 ? std::atoi(argv[2]) : 540;
    // Static, because stdout goes on using the buffer until the program has ended; it has to be
    // set before the first output.
    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    (void)openAndSize();  // the test
    const auto count = static_cast<std::int16_t>(openAndSize() / recordSize);
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    std::string triggers[4];
    const int before[] = {7, 2, 1, 0};
    const char* const whens[] = {"In einer Woche", "In 2 Tagen", "Morgen", "Heute"};
    // Counted from the start of the birthday, midnight: with 540 minutes the four alarms are
    // "-P6DT15H", "-P1DT15H", "-PT15H" and "PT9H", so 9 o'clock on the day concerned.
    for (int i = 0; i < 4; ++i) triggers[i] = duration(alarmMinutes * 60 - before[i] * 86400);

    std::printf(
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//zwrk-birthdays//Geburtstage//DE\r\nCALSCALE:GREGORIAN\r\n");
    // One bit per 16-bit serial; a negative one is looked up by its unsigned value, -1 at 65535.
    std::bitset<65536> taken;
    std::uint8_t record[recordSize];
    for (std::int16_t n = 0; n < count; ++n) {
        readRecord(n, record);
        const auto serial = static_cast<std::int16_t>(static_cast<std::uint16_t>(record[0] | (record[1] << 8)));
        char uid[64];
        // The first record with a nonzero serial gets the short UID; zero or a repeat adds the
        // record number, so a second serial 7 in record 4 ends in 7-4. This runs before records
        // are skipped below, so a record without a reminder still claims its serial and later UIDs
        // do not depend on its flag.
        if (serial != 0 && !taken.test(static_cast<std::uint16_t>(serial))) {
            taken.set(static_cast<std::uint16_t>(serial));
            std::snprintf(uid, sizeof uid, "zwrk-birthdays-%d@zettelwerk.invalid", serial);
        } else {
            std::snprintf(uid, sizeof uid, "zwrk-birthdays-%d-%d@zettelwerk.invalid", serial, n);
        }
        const Birthday b = birthdayOf(record);
        // The month is tested before monthLength uses it as an index. 2000 is a leap year, so 29
        // February passes.
        if (record[remindFlagAt] == 0 || b.month < 1 || b.month > 12 || b.day < 1 || b.day > monthLength(2000, b.month))
            continue;
        const auto text = [&](std::size_t at) {
            return zwrk::textUtf8(std::string_view(reinterpret_cast<const char*>(record + at + 1), record[at]));
        };
        std::string name = text(name1At);
        const std::string second = text(name2At);
        if (!name.empty() && !second.empty()) name += " ";
        name += second;
        // 31 December 9999 is left out because its end date would fall in year 10000, which does
        // not fit four digits.
        const bool known = b.year > 0 && (b.year < 9999 || (b.year == 9999 && !(b.month == 12 && b.day == 31)));
        // The series starts in the birth year, but not before 1970: 1960 gives 1970. An unknown
        // year gives 2000.
        const int first = known ? std::max<int>(b.year, 1970) : 2000;
        const bool leapDay = b.month == 2 && b.day == 29;
        const auto dayIn = [&](int y) { return leapDay && !leap(y) ? 28 : b.day; };
        // DTEND is exclusive, so this writes the following day: 28 February 2023 gives 20230301,
        // 31 December 1999 gives 20000101. out needs room for 16 characters.
        const auto endOf = [&](int y, int m, int d, char* out) {
            if (d < monthLength(y, m))
                ++d;
            else if (m < 12) {
                ++m;
                d = 1;
            } else {
                ++y;
                m = 1;
                d = 1;
            }
            std::snprintf(out, 16, "%04d%02d%02d", y, m, d);
        };
        char end[16];
        endOf(first, b.month, dayIn(first), end);
        const std::string summary = "Geburtstag: " + escaped(name);
        std::string shared;
        char born[64] = "";
        if (known) std::snprintf(born, sizeof born, "DESCRIPTION:Geboren am %02d.%02d.%d\r\n", b.day, b.month, b.year);
        std::printf(
            "BEGIN:VEVENT\r\nUID:%s\r\nDTSTAMP:%s\r\nDTSTART;VALUE=DATE:%04d%02d%02d\r\nDTEND;VALUE=DATE:%s\r\n", uid,
            stamp, first, b.month, dayIn(first), end);
        // Day -1 of February is the 29th in leap years and the 28th in others, matching dayIn; a
        // plain yearly rule would keep to the start date's day.
        std::printf(leapDay ? "RRULE:FREQ=YEARLY;BYMONTHDAY=-1;BYMONTH=2\r\n" : "RRULE:FREQ=YEARLY\r\n");
        line("SUMMARY:" + summary);
        // Ends the event that the caller has opened, with its four alarms. what must be escaped
        // already, as line only folds.
        const auto tail = [&](const std::string& what) {
            std::printf("%sTRANSP:TRANSPARENT\r\n", born);
            for (int i = 0; i < 4; ++i) {
                std::printf("BEGIN:VALARM\r\nACTION:DISPLAY\r\n");
                line("DESCRIPTION:" + std::string(whens[i]) + ": " + what);
                std::printf("TRIGGER:%s\r\nEND:VALARM\r\n", triggers[i].c_str());
            }
            std::printf("END:VEVENT\r\n");
        };
        tail(name.empty() ? "Geburtstag" : "Geburtstag von " + escaped(name));
        if (!known) continue;
        // Single events for the given year and the ten after it replace that year's occurrence of
        // the series, to state the age. Starting no earlier than first keeps them on dates the
        // series has.
        for (int y = std::max(today, first); y <= today + 10; ++y) {
            const int age = y - b.year;
            // Skips the birth year itself, where the age is 0, and the same year 10000 end date as
            // above.
            if (age < 1 || !(y < 9999 || (y == 9999 && !(b.month == 12 && b.day == 31)))) continue;
            endOf(y, b.month, dayIn(y), end);
            // The same UID with a RECURRENCE-ID marks the occurrence being replaced, so its date
            // must be the one the rule yields: for 29 February, 20250228 in 2025.
            std::printf(
                "BEGIN:VEVENT\r\nUID:%s\r\nDTSTAMP:%s\r\nRECURRENCE-ID;VALUE=DATE:%04d%02d%02d\r\n"
                "DTSTART;VALUE=DATE:%04d%02d%02d\r\nDTEND;VALUE=DATE:%s\r\n",
                uid, stamp, y, b.month, dayIn(y), y, b.month, dayIn(y), end);
            const std::string turns =
                (name.empty() ? std::string() : escaped(name) + " ") + "wird " + std::to_string(age);
            line("SUMMARY:" + turns);
            tail(turns);
        }
    }
    std::printf("END:VCALENDAR\r\n");
    // The last part of the output is still in the buffer; if writing it fails, the exit status is
    // 1.
    return std::fflush(stdout) == 0 ? 0 : 1;
}
