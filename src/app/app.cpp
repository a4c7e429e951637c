// SPDX-License-Identifier: MIT
#include "app/app.hpp"

#include <csignal>
#include <string_view>
#include <vector>

#include "app/directory.hpp"
#include "app/help.hpp"
#include "app/modes.hpp"
#include "app/options.hpp"
#include "app/run_context.hpp"
#include "app/user_output.hpp"

namespace zwrk::app {

namespace {

// The command line's run, in the folder -C leads to.
int runAsAsked(int argc, char** argv) {
    const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const Options options = optionsOf(arguments, typedForMessage);
    if (options.mode == Mode::help) {
        say(usageText());
        return exitNormal;
    }
    if (options.mode == Mode::version) {
        say(versionText());
        return exitNormal;
    }
    try {
        enterDirectories(options.directories, typedForMessage);
    } catch (const StoppedRun& stopped) {
        if (options.mode == Mode::notify) tellDesktop(stopped);
        throw;
    }
    RunContext context(options);
    switch (options.mode) {
        case Mode::ics:
            return icsMode(context);
        case Mode::notify:
            return notifyMode(context);
        case Mode::json:
            return jsonMode(context);
        case Mode::caldav:
            return caldavMode(context);
        default:
            return screenMode(context);
    }
}

}  // namespace

int run(int argc, char** argv) {
    // A closed pipe is a write error like any other, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);
    try {
        return runAsAsked(argc, argv);
    } catch (const StoppedRun& stopped) {
        // Every stop that ends a run here: a bad command line, a folder, a
        // library, the database, the desktop, the calendar, the output.
        tellStopped(stopped);
        return stopped.exitCode;
    }
}

}  // namespace zwrk::app
