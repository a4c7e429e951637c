// SPDX-License-Identifier: MIT
#pragma once
// One run of the birthday reminder, from start-up to the last key.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "common/exit_codes.hpp"
#include "console/console_services.hpp"
#include "database/address_record.hpp"
#include "database/file_access.hpp"
#include "order/birthday_view.hpp"
#include "reminder/calendar.hpp"
#include "reminder/options.hpp"

namespace zwrk::reminder {

// Everything one run keeps, all starting zeroed. A fresh one per run, so
// that a run can happen twice in one process.
struct RunState {
    console::SystemDate today;
    // None when the day table has no entry for today, which no birthday is due on.
    std::optional<DateWindow> window;
    const DayTable* dayTable = nullptr;
    database::AddressRecord currentRecord{};
    std::int16_t lastPosition = 0;
    bool noticeShown = false;
    order::SortedView view;
};

using zwrk::exitBreak;
using zwrk::exitDatabaseTooLarge;
using zwrk::exitNormal;

// The clock of a run: --date's day when the options name one, else the
// system's clock.
class RunClock final : public console::Clock {
public:
    RunClock(console::Clock& system, std::optional<console::SystemDate> fixed) : system_(system), fixed_(fixed) {}
    [[nodiscard]] console::SystemDate today() override { return fixed_ ? *fixed_ : system_.today(); }

private:
    console::Clock& system_;
    std::optional<console::SystemDate> fixed_;
};

// The whole run on the screen: the usual window, or --days when the options
// ask for it (their date is the console's clock's business, see RunClock).
// Returns the exit code; every way out leaves the screen model as the user
// last saw it.
[[nodiscard]] int runReminder(console::ConsoleServices& console, database::FileAccess& files,
                              const Options& options = {});

// The error screen's lines (code page 850), the last of them the call for a
// key; when the folder holds the database in several spellings, a line after
// the third names them.
[[nodiscard]] std::vector<std::string> errorScreen(const std::vector<std::string>& spellings = {});

}  // namespace zwrk::reminder
