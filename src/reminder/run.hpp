#pragma once
// One run of the birthday reminder, from start-up to the last key.

#include <cstdint>

#include "common/exit_codes.hpp"
#include "console/console_services.hpp"
#include "database/address_record.hpp"
#include "database/file_access.hpp"
#include "order/birthday_view.hpp"
#include "reminder/calendar.hpp"

namespace zwrk::reminder {

// Everything one run keeps, all starting zeroed. A fresh one per run, so
// that a run can happen twice in one process.
struct RunState {
    DateWindow window;
    const DayTable* dayTable = nullptr;
    database::AddressRecord currentRecord{};
    std::int16_t lastPosition = 0;
    bool noticeShown = false;
    order::SortedView view;
};

using zwrk::exitBreak;
using zwrk::exitDatabaseTooLarge;
using zwrk::exitNormal;

// The whole run. Returns the exit code; every way out leaves the screen
// model as the user last saw it.
[[nodiscard]] int runReminder(console::ConsoleServices& console, database::FileAccess& files);

// The parts of the run, for tests that look inside.
void showErrorScreen(console::ConsoleServices& console);
void noticeRun(RunState& state, console::ConsoleServices& console, database::FileAccess& files);

}  // namespace zwrk::reminder
