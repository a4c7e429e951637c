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

// The stop told to `report`, after the screen so far.
int handedOver(console::ConsoleServices& console, const StopReport& report, const StoppedRun& stopped) {
    console.flush();
    report(stopped);
    return stopped.exitCode;
}

int startUp(RunState& state, console::ConsoleServices& console, database::Database database,
            std::optional<int> daysAhead) {
    database::requireDatabase(database);
    setToday(state, console.date());
    const bool shown = forEachDueNotice(state, console, database, daysAhead,
                                        [&](const Notice& notice) { printNotice(console, notice); });
    if (shown) console.readKey();
    return exitNormal;
}

}  // namespace

int runReminder(console::ConsoleServices& console, database::Database database, std::optional<int> daysAhead,
                const StopReport& report) {
    // The run's state is large (the view), so it lives on the heap.
    auto state = std::make_unique<RunState>();
    try {
        int code = exitNormal;
        try {
            code = startUp(*state, console, database, daysAhead);
        } catch (const database::DatabaseMissing& missing) {
            if (report) return handedOver(console, report, missing);
            // The date is not read and the screen not cleared.
            showLines(console, database::errorScreen(missing.spellings));
            console.readKey();
            code = missing.exitCode;
        } catch (const console::BreakRequested& stopped) {
            // "^C" is on the screen already.
            return stopped.exitCode;
        } catch (const StoppedRun& stopped) {
            if (report) return handedOver(console, report, stopped);
            // At the cursor, under the notices shown so far.
            showLines(console, stopped.lines);
            code = stopped.exitCode;
        }
        console.flush();
        return code;
    } catch (const console::BreakRequested& stopped) {
        // At the report's own writes or key.
        return stopped.exitCode;
    }
}

}  // namespace zwrk::reminder
