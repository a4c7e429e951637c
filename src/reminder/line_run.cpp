// SPDX-License-Identifier: MIT
#include "reminder/line_run.hpp"

#include "common/exit_codes.hpp"
#include "database/database_missing.hpp"
#include "reminder/notices.hpp"

namespace zwrk::reminder {

namespace {
void checkBreak(console::Keyboard& keyboard) {
    if (keyboard.breakRequested()) throw console::BreakRequested();
}

// The whole error screen where a person reads it, then its key.
int showErrorScreen(console::Keyboard& keyboard, const LineSink& sink, const database::DatabaseMissing& missing) {
    for (const std::string& line : database::errorScreen(missing.spellings)) sink.notice(line);
    keyboard.waitForKey();
    if (keyboard.breakRequested()) {
        sink.stopped({{"^C"}, exitBreak});
        return exitBreak;
    }
    return missing.number;
}
}  // namespace

int runLines(const Options& options, database::FileAccess& files, console::Keyboard& keyboard, console::Clock& clock,
             const LineSink& sink) {
    try {
        bool shown = false;
        forEachDueNoticeText(options, files, clock, keyboard, [&](const std::string& text) {
            checkBreak(keyboard);
            sink.notice(text);
            shown = true;
        });
        checkBreak(keyboard);
        if (shown) {
            keyboard.waitForKey();
            checkBreak(keyboard);
        }
        return exitNormal;
    } catch (const console::BreakRequested&) {
        sink.stopped({{"^C"}, exitBreak});
        return exitBreak;
    } catch (const database::DatabaseMissing& missing) {
        if (sink.keyAnswered) return showErrorScreen(keyboard, sink, missing);
        sink.stopped(missing);
        return missing.exitCode;
    } catch (const StoppedRun& stopped) {
        // A stop on the file; anything else goes on to the caller.
        sink.stopped(stopped);
        return stopped.exitCode;
    }
}

}  // namespace zwrk::reminder
