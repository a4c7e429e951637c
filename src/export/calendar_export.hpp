// SPDX-License-Identifier: MIT
#pragma once
// --ics: every person whose record asks for a reminder, as one yearly
// all-day event of an iCalendar file (RFC 5545).

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "database/address_record.hpp"
#include "database/file_access.hpp"

namespace zwrk::exporting {

// A record's birthday as the calendar file holds it.
struct Birthday {
    std::string uid;      // stable for the same record from export to export
    std::string name;     // name1 and name2, UTF-8
    std::uint8_t day = 0;
    std::uint8_t month = 0;
    std::int16_t year = 0;  // as stored; 0 or less: not known
};

// The year a series starts in when the birth year is not known (or cannot
// be written as a calendar date, before 1 or after 9999): a leap year, so
// that 29 February is a day of it.
inline constexpr int yearWhenUnknown = 2000;

// The part of a record that names the person and the day: serial number,
// both name fields and the birth date, hashed (64-bit FNV-1a) into
// "<16 hex digits>@zwrk-birthdays".
[[nodiscard]] std::string uidOf(const database::AddressRecord& record);

// Every record of zwrk1_2.dat in the current folder that asks for a
// reminder and has a birthday of the calendar (29 February included), in
// the file's order. A second record with the same UID gets "-2" added to
// it, a third "-3", and so on. Reads the records as a run does and throws
// the StoppedRun a run stops with (reminder::DatabaseMissing for a database
// that cannot be opened).
[[nodiscard]] std::vector<Birthday> remindedBirthdays(database::FileAccess& files);

// The iCalendar text, lines ended with CR LF; `stamp` (UTC) is the only
// thing that differs between two exports of the same birthdays.
[[nodiscard]] std::string calendarText(const std::vector<Birthday>& birthdays, std::time_t stamp);

// Both: the export of the database in the current folder.
[[nodiscard]] std::string calendarOf(database::FileAccess& files, std::time_t stamp);

}  // namespace zwrk::exporting
