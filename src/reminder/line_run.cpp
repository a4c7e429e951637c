// SPDX-License-Identifier: MIT
#include "reminder/line_run.hpp"

#include "common/exit_codes.hpp"

namespace zwrk::reminder {

namespace {
void checkBreak(console::Keyboard& keyboard) {
    if (keyboard.breakRequested()) throw console::BreakRequested();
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
    } catch (...) {
        // A stop on the file; anything else goes on to the caller.
        const StoppedRun stopped = stoppedRun(std::current_exception());
        sink.stopped(stopped);
        return stopped.exitCode;
    }
}

}  // namespace zwrk::reminder
