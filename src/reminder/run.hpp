// SPDX-License-Identifier: MIT
#pragma once
// One run of the birthday reminder, from start-up to the last key.

#include "console/console_services.hpp"
#include <optional>

#include "database/database_file.hpp"

namespace zwrk::reminder {

// The whole run on the screen: the usual window (daysAhead empty), or every
// birthday up to daysAhead days ahead (--days), on the day the console's
// clock gives. Returns the exit code; every way out leaves the screen model
// as the user last saw it.
[[nodiscard]] int runReminder(console::ConsoleServices& console, database::Database database,
                              std::optional<int> daysAhead = {});

}  // namespace zwrk::reminder
