// SPDX-License-Identifier: MIT
#pragma once
// One run of the birthday reminder, from start-up to the last key.

#include "console/console_services.hpp"
#include "database/database_file.hpp"
#include "reminder/options.hpp"

namespace zwrk::reminder {

// The whole run on the screen: the usual window, or --days when the options
// ask for it (their date is the console's clock's business, see RunClock
// in notices.hpp).
// Returns the exit code; every way out leaves the screen model as the user
// last saw it.
[[nodiscard]] int runReminder(console::ConsoleServices& console, database::Database database,
                              const Options& options = {});

}  // namespace zwrk::reminder
