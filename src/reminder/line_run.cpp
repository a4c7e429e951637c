// SPDX-License-Identifier: MIT
#include "reminder/line_run.hpp"

#include "common/exit_codes.hpp"
#include "database/database_missing.hpp"
#include "reminder/notices.hpp"

namespace zwrk::reminder {

namespace {
using console::checkBreak;

// A break during the sort ends the run there, as it would at a notice.
class BreakWatch final : public order::SortProgress {
public:
    explicit BreakWatch(console::Keyboard& keyboard) : keyboard_(keyboard) {}
    void begun() override { checkBreak(keyboard_); }
    void passDone(std::uint16_t, std::uint16_t) override { checkBreak(keyboard_); }
    void ended() override { checkBreak(keyboard_); }

private:
    console::Keyboard& keyboard_;
};

// The whole error screen where a person reads it, then its key.
int showErrorScreen(console::Keyboard& keyboard, const LineSink& sink, const database::DatabaseMissing& missing) {
    for (const std::string& line : database::errorScreen(missing.spellings)) sink.notice(line);
    keyboard.waitForKey();
    if (keyboard.breakRequested()) {
        const console::BreakRequested stopped;
        sink.stopped(stopped);
        return stopped.exitCode;
    }
    return missing.number;
}
}  // namespace

int runLines(std::optional<int> daysAhead, database::Database database, console::Keyboard& keyboard,
             console::Clock& clock, const LineSink& sink) {
    try {
        bool shown = false;
        BreakWatch watch(keyboard);
        forEachDueNotice(daysAhead, database, clock, &watch, [&](const Notice& notice) {
            checkBreak(keyboard);
            sink.notice(noticeText(notice));
            shown = true;
        });
        checkBreak(keyboard);
        if (shown) {
            keyboard.waitForKey();
            checkBreak(keyboard);
        }
        return exitNormal;
    } catch (const database::DatabaseMissing& missing) {
        if (sink.keyAnswered) return showErrorScreen(keyboard, sink, missing);
        sink.stopped(missing);
        return missing.exitCode;
    } catch (const StoppedRun& stopped) {
        // A stop on the file or a break; anything else goes on to the caller.
        sink.stopped(stopped);
        return stopped.exitCode;
    }
}

}  // namespace zwrk::reminder
