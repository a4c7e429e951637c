// SPDX-License-Identifier: MIT
#pragma once
// The runs the command line can ask for, each on the run's context; each
// returns the exit code.

#include "app/run_context.hpp"

namespace zwrk::app {

// The notices: on the terminal's screen, or as plain lines.
[[nodiscard]] int screenMode(RunContext& context);
// --ics: the calendar on standard output.
[[nodiscard]] int icsMode(RunContext& context);
// --notify: the due notices as one desktop notification.
[[nodiscard]] int notifyMode(RunContext& context);
// --notify's word to the desktop that the run cannot work: `stopped` as one
// notification of critical urgency, since at login nobody reads standard
// error. Nothing without libnotify, a bus or a service.
void tellDesktop(const StoppedRun& stopped);
// --json: the notices as one JSON array on standard output.
[[nodiscard]] int jsonMode(RunContext& context);
// --caldav: the calendar collection kept in step with the database.
[[nodiscard]] int caldavMode(RunContext& context);

}  // namespace zwrk::app
