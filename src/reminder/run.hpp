// SPDX-License-Identifier: MIT
#pragma once
// One run of the birthday reminder, from start-up to the last key.

#include <functional>
#include <optional>
#include "common/stopped_run.hpp"
#include "console/console_services.hpp"

#include "database/database_file.hpp"

namespace zwrk::reminder {

// Where a screen run tells its stops. Empty: on the screen, at the cursor,
// the error screen with its key. Given: handed over once the screen so far
// is shown (coloured lines into a pipe tell them on standard error, as the
// plain form does), the error screen as its lines up to the key, which
// nobody answers there.
using StopReport = std::function<void(const StoppedRun&)>;

// The whole run on the screen: the usual window (daysAhead empty), or every
// birthday up to daysAhead days ahead (--days), on the day the console's
// clock gives. Returns the exit code; every way out leaves the screen model
// as the user last saw it.
[[nodiscard]] int runReminder(console::ConsoleServices& console, database::Database database,
                              std::optional<int> daysAhead = {}, const StopReport& report = {});

}  // namespace zwrk::reminder
