// SPDX-License-Identifier: MIT
#pragma once
// The due notices of a run: which birthdays are due, how a notice reads,
// and the notices as plain lines for the outputs without a screen.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "calendar/calendar.hpp"
#include "common/counted_string.hpp"
#include "console/console_services.hpp"
#include "database/address_record.hpp"
#include "database/database_file.hpp"
#include "order/birthday_view.hpp"

namespace zwrk::reminder {

// Everything one run keeps, all starting zeroed. A fresh one per run, so
// that a run can happen twice in one process.
struct RunState {
    SystemDate today;
    // None when the day table has no entry for today, which no birthday is due on.
    std::optional<calendar::DateWindow> window;
    const calendar::DayTable* dayTable = nullptr;
    database::AddressRecord currentRecord{};
    std::int16_t lastPosition = 0;
    bool noticeShown = false;
    order::SortedView view;
};

// One due birthday as it is announced.
struct Notice {
    Text headline;                    // "Heute", "Morgen", "In 2 Tagen", "In einer Woche", "In 12 Tagen"
    int colour = 7;                   // of the headline, the name and the age
    std::uint16_t weekday = 0;        // of the announced day, 0 = Sunday
    Text name;                        // " " + name1 + " " + name2, code page 850
    std::optional<std::int16_t> age;  // the age reached that day; none without a stored birth year
    int daysAhead = 0;                // the announced day, 0 = today
    SystemDate date{};                // the announced day: the day the birthday falls on
    bool operator==(const Notice&) const = default;
};

// The colour of "In N Tagen", the days that the usual window does not name:
// light cyan, apart from the four colours of the usual window.
inline constexpr int furtherAheadColour = 11;

// The notice as one line of plain text in code page 850, as the screen
// reads it: "Heute, am Montag, hat J\x81rgen M\x81ller Geburtstag und wird 40 Jahre alt!".
[[nodiscard]] std::string noticeText(const Notice& notice);

// Sets the run's today, its day table and its window.
void setToday(RunState& state, const SystemDate& today);

// Counts the records, has the view built, clears the screen and hands every
// due notice to `shown`, in the order the screen lists them: the usual
// window (daysAhead empty) in birthday order, --days in date order from
// today. Returns whether any notice was due.
bool forEachDueNotice(RunState& state, console::ConsoleServices& console, database::Database database,
                      std::optional<int> daysAhead, const std::function<void(const Notice&)>& shown);

// Writes one notice at the cursor, in its colours: a line end, the line,
// a line end.
void printNotice(console::ConsoleServices& console, const Notice& notice);

// The due notices of a run without a screen, for the usual window
// (daysAhead empty) or for --days, on the day `clock` gives (asked once the
// database is found), each handed to `shown` as it is found, in the order
// the screen lists them; the sort tells `progress` (when given) how far it
// has come. Throws the StoppedRun that a run would stop with
// (DatabaseMissing for a database that cannot be opened).
void forEachDueNotice(std::optional<int> daysAhead, database::Database database, console::Clock& clock,
                      order::SortProgress* progress, const std::function<void(const Notice&)>& shown);

// The same due notices, gathered, for an output that words them its own
// way (the desktop notification). Throws as forEachDueNotice.
[[nodiscard]] std::vector<Notice> dueNotices(std::optional<int> daysAhead, database::Database database,
                                             console::Clock& clock);

}  // namespace zwrk::reminder
