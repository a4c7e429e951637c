// SPDX-License-Identifier: MIT
#pragma once
// A run in the plain form: the due notices as lines, one each, and a
// report instead of the error screen, without any screen.

#include <functional>
#include <optional>
#include <string>

#include "common/stopped_run.hpp"
#include "console/console_services.hpp"
#include "database/database_file.hpp"

namespace zwrk::reminder {

// Where the lines of a run without a screen go.
struct LineSink {
    // One notice, as noticeText spells it (code page 850).
    std::function<void(const std::string&)> notice;
    // The report of a run that stopped (after the notices found until then).
    std::function<void(const StoppedRun&)> stopped;
    // A person reads the lines and answers the key (a dumb terminal): the
    // error screen is shown whole, as notices are, and waits for its key.
    bool keyAnswered = false;
};

// Hands every due notice of the usual window or of --days (daysAhead) to
// the sink, waits for one key on `keyboard` when there was one (and after
// the error screen when a person answers), and returns the exit code a
// screen run would end with: the report's own on a stop, exitBreak after
// Ctrl-C (reported as "^C").
[[nodiscard]] int runLines(std::optional<int> daysAhead, database::Database database, console::Keyboard& keyboard,
                           console::Clock& clock, const LineSink& sink);

}  // namespace zwrk::reminder
