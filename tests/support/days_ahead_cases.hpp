// SPDX-License-Identifier: MIT
#pragma once
// People and the lines that --days gives for them on the hardest dates:
// an ordinary day, the turn of the year and the end of February in common
// and leap years. For the unit tests and the real binary alike.

#include <string>
#include <vector>

#include "support/dates.hpp"
#include "support/record_builder.hpp"

namespace zwrk::testing {

// Stored out of birthday order; the view orders them.
inline const std::vector<Person> daysAheadPeople = {
    {"Sieben", "Januar", 7, 1, 1990},   {"Erster", "M\x84rz", 1, 3, 2000},
    {"Neujahr", "Kind", 1, 1, 2000},    {"Juni", "Zehn", 25, 6, 1980},
    {"Acht", "Zwanzig", 28, 2, 2000},   {"Neun", "Zwanzig", 29, 2, 2000},
    {"Ohne", "Jahr", 17, 6, 0},         {"Heute", "Juni", 15, 6, 1990},
    {"Dritter", "M\x84rz", 3, 3, 1999}, {"Still", "Schweigend", 16, 6, 1990, 0},  // no reminder wanted
    {"Alt", "Dezember", 31, 12, 1950},  {"Vier", "Januar", 4, 1, 1990},
    {"Morgen", "Juni", 16, 6, 1991},    {"Acht", "Dezember", 28, 12, 1980},
    {"Juni", "Achtzehn", 18, 6, 2024},  {"Juni", "Gestern", 14, 6, 1990},
    {"Juni", "Woche", 22, 6, 1996},     {"Juni", "Elf", 26, 6, 1980},
    {"Kein", "Tag", 31, 4, 1980},
};

// One run of --days over daysAheadPeople. The weekday in a line is that of the birthday, not of
// today: from Monday, 15 June 2026, the 18th is "In 3 Tagen, am Donnerstag".
struct DaysCase {
    const char* what;
    // Comes from dateOf, which throws for a day the calendar does not have.
    SystemDate today;
    // The last day counts too. From 15 June, 10 days take in the birthday on the 25th but not the
    // one on the 26th. From 28 February, 3 days reach 3 March in 2027 but only 2 March in 2028, so
    // Dritter is missing from the leap year's lines.
    int days;
    // The whole expected output, nearest birthday first. The age is the year of the coming
    // birthday less the year of birth: seen from 28 December 2026, 4 January falls in 2027, and
    // 2027 - 1990 gives 37. A birth year of 0 gives a line without an age, as for Ohne Jahr, and a
    // remindFlag of 0 gives no line, which is why Still is absent on 16 June.
    std::vector<std::string> lines;  // code page 850
};

// The table is built on the first call, not at program start, so an exception from dateOf reaches
// the calling test instead of ending the program before main. A new person in daysAheadPeople
// whose birthday falls within a case's span needs a line here as well, in the right place.
inline const std::vector<DaysCase>& daysCases() {
    static const std::vector<DaysCase> cases = {
        {"an ordinary day, a Monday",
         dateOf(2026, 6, 15),
         10,
         {"Heute, am Montag, hat Heute Juni Geburtstag und wird 36 Jahre alt!",
          "Morgen, am Dienstag, hat Morgen Juni Geburtstag und wird 35 Jahre alt!",
          "In 2 Tagen, am Mittwoch, hat Ohne Jahr Geburtstag!",
          "In 3 Tagen, am Donnerstag, hat Juni Achtzehn Geburtstag und wird 2 Jahre alt!",
          "In einer Woche, am Montag, hat Juni Woche Geburtstag und wird 30 Jahre alt!",
          "In 10 Tagen, am Donnerstag, hat Juni Zehn Geburtstag und wird 46 Jahre alt!"}},
        {"28 December: December first, then January of the next year",
         dateOf(2026, 12, 28),
         10,
         {"Heute, am Montag, hat Acht Dezember Geburtstag und wird 46 Jahre alt!",
          "In 3 Tagen, am Donnerstag, hat Alt Dezember Geburtstag und wird 76 Jahre alt!",
          "In 4 Tagen, am Freitag, hat Neujahr Kind Geburtstag und wird 27 Jahre alt!",
          "In einer Woche, am Montag, hat Vier Januar Geburtstag und wird 37 Jahre alt!",
          "In 10 Tagen, am Donnerstag, hat Sieben Januar Geburtstag und wird 37 Jahre alt!"}},
        {"28 February of a common year: 29 February's birthdays today, after the 28th's",
         dateOf(2027, 2, 28),
         3,
         {"Heute, am Sonntag, hat Acht Zwanzig Geburtstag und wird 27 Jahre alt!",
          "Heute, am Sonntag, hat Neun Zwanzig Geburtstag und wird 27 Jahre alt!",
          "Morgen, am Montag, hat Erster M\x84rz Geburtstag und wird 27 Jahre alt!",
          "In 3 Tagen, am Mittwoch, hat Dritter M\x84rz Geburtstag und wird 28 Jahre alt!"}},
        {"28 February of a leap year: 29 February is a day of its own",
         dateOf(2028, 2, 28),
         3,
         {"Heute, am Montag, hat Acht Zwanzig Geburtstag und wird 28 Jahre alt!",
          "Morgen, am Dienstag, hat Neun Zwanzig Geburtstag und wird 28 Jahre alt!",
          "In 2 Tagen, am Mittwoch, hat Erster M\x84rz Geburtstag und wird 28 Jahre alt!"}},
        {"31 December: New Year's Day tomorrow, a year older",
         dateOf(2026, 12, 31),
         1,
         {"Heute, am Donnerstag, hat Alt Dezember Geburtstag und wird 76 Jahre alt!",
          "Morgen, am Freitag, hat Neujahr Kind Geburtstag und wird 27 Jahre alt!"}},
        {"--days 7 is days 0 to 7",
         dateOf(2026, 6, 15),
         7,
         {"Heute, am Montag, hat Heute Juni Geburtstag und wird 36 Jahre alt!",
          "Morgen, am Dienstag, hat Morgen Juni Geburtstag und wird 35 Jahre alt!",
          "In 2 Tagen, am Mittwoch, hat Ohne Jahr Geburtstag!",
          "In 3 Tagen, am Donnerstag, hat Juni Achtzehn Geburtstag und wird 2 Jahre alt!",
          "In einer Woche, am Montag, hat Juni Woche Geburtstag und wird 30 Jahre alt!"}},
    };
    // Every call hands out the same table, so the reference stays good between calls.
    return cases;
}

}  // namespace zwrk::testing
