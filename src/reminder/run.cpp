// SPDX-License-Identifier: MIT
#include "reminder/run.hpp"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "database/database_missing.hpp"
#include "reminder/notices.hpp"

namespace zwrk::reminder {

namespace {

// At the cursor in the colours found there: no clear, no colour.
void showLines(console::ConsoleServices& console, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        console.writeText(line);
        console.lineEnd();
    }
}


int startUp(RunState& state, console::ConsoleServices& console, database::FileAccess& files,
            const Options& options) {
    database::requireDatabase(files);
    setToday(state, console.date());
    const bool shown = forEachDueNotice(state, console, files, options.daysAhead,
                                        [&](const Notice& notice) { printNotice(console, notice); });
    if (shown) console.readKey();
    return exitNormal;
}

}  // namespace

int runReminder(console::ConsoleServices& console, database::FileAccess& files, const Options& options) {
    // The run's state is large (the view), so it lives on the heap.
    auto state = std::make_unique<RunState>();
    try {
        int code = exitNormal;
        try {
            code = startUp(*state, console, files, options);
        } catch (const database::DatabaseMissing& missing) {
            // The date is not read and the screen not cleared.
            showLines(console, database::errorScreen(missing.spellings));
            console.readKey();
            code = missing.exitCode;
        } catch (const StoppedRun& stopped) {
            // At the cursor, under the notices shown so far.
            showLines(console, stopped.lines);
            code = stopped.exitCode;
        }
        console.flush();
        return code;
    } catch (const console::BreakRequested&) {
        // At any write or key, the report's own included.
        return exitBreak;
    }
}

}  // namespace zwrk::reminder
