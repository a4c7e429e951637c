// SPDX-License-Identifier: MIT
#pragma once
// --ics and the CalDAV sync: every person whose record asks for a reminder,
// as one yearly all-day event (RFC 5545) with the age in the title of the
// years ahead, made with libical one person at a time.

#include <bitset>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "calendar/date.hpp"
#include "database/address_record.hpp"
#include "database/database_file.hpp"
#include "export/alarm_days.hpp"

namespace zwrk::exporting {

struct ExportSettings {
    // The run's today (--date or the clock): the age window starts in its year.
    SystemDate today;
    // When the alarms ring, in minutes after midnight, local time: --alarm-time's
    // or the options' default.
    int alarmMinutes;
    // DTSTAMP (UTC): the only thing that differs between two exports of the
    // same database with the same settings.
    std::time_t stamp = 0;
    // The days before each birthday its alarms ring on: --alarm-days's or
    // the options' default.
    AlarmDays alarmDays = defaultAlarmDays;
};

// One reminded person.
struct CalendarEvent {
    std::string uid;   // "zwrk-birthdays-<serial>@zettelwerk.invalid"; see UidRule
    std::string name;  // name1 and name2, UTF-8, for messages
    // One complete VCALENDAR (CRLF, folded) with this UID's yearly event and
    // the overrides that carry the age: the body of a CalDAV resource <uid>.ics.
    std::string text;
};

// Calls `each` once per reminded person, in the file's order, streaming:
// each event is made, handed over and freed before the next record is read.
// Reads the records as a run does and throws the StoppedRun a run stops
// with (database::DatabaseMissing for a database that cannot be opened),
// std::bad_alloc when memory runs short, and whatever `each` throws.
void forEachCalendarEvent(database::Database database, const ExportSettings& settings,
                          const std::function<void(const CalendarEvent&)>& each);

// The UID of each event forEachCalendarEvent would give, in the same order,
// without making the events (no libical): the records read as a run reads
// them. Throws as forEachCalendarEvent.
void forEachCalendarUid(database::Database database, const std::function<void(const std::string& uid)>& each);

// --ics: one VCALENDAR holding every reminded person's events, handed to
// `write` in pieces as it is made (the header, one piece per person, the
// footer). Throws as forEachCalendarEvent.
void writeCalendar(database::Database database, const ExportSettings& settings,
                   const std::function<void(std::string_view)>& write);

// The UIDs of one file, fed every record in the file's order (reminded or
// not, so that switching a reminder on or off changes no other UID). The
// first record with a serial other than 0 owns "zwrk-birthdays-<serial>@…";
// a record whose serial is 0 or was already taken gets
// "zwrk-birthdays-<serial>-<record number>@…", which survives corrected
// names and dates while the record keeps its place in the file.
class UidRule {
public:
    [[nodiscard]] std::string next(std::int16_t serial, std::int16_t recordNumber);

private:
    std::bitset<65536> taken_;
};

inline constexpr std::string_view uidDomain = "zettelwerk.invalid";

// A birth year that an iCalendar date holds: 1 to 9999, and the day after
// the birthday still in 9999 (DTEND). Any other stored year is taken as not
// stored: the series starts in yearWhenUnknown, without DESCRIPTION or age.
[[nodiscard]] bool isCalendarYear(int year, int month, int day);

// The year a series starts in when the birth year is not known: a leap
// year, so that 29 February is a day of it.
inline constexpr int yearWhenUnknown = 2000;

// The earliest year a series starts in: some phone calendars do not show a
// yearly event that starts before 1970. Someone born earlier has the series
// from their birthday in 1970; the date of birth and the ages keep the real
// year.
inline constexpr int earliestSeriesYear = 1970;

// The age shows in the titles of this many years after today's (today's
// year is the first of the window).
inline constexpr int yearsOfAges = 10;

// One content line (without its CRLF) as the file holds it: folded into
// lines of at most 75 octets with CRLF and one space before each
// continuation, never inside a UTF-8 sequence.
[[nodiscard]] std::string foldedLine(std::string_view line);

}  // namespace zwrk::exporting
