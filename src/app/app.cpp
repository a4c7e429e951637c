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

int run(int argc, char** argv) {
    // A closed pipe is a write error like any other, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);
    const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const ParsedOptions parsed = parseOptions(arguments, typedForMessage);
    if (const auto* error = std::get_if<UsageError>(&parsed)) {
        complain(usageErrorLine(*error));
        return exitUsage;
    }
    const auto& options = std::get<Options>(parsed);
    if (options.mode == Mode::help) return say(usageText());
    if (options.mode == Mode::version) return say(versionText());

    if (const auto failure = enterDirectories(options.directories, typedForMessage)) {
        complain(failure->message);
        return failure->exitCode;
    }
    RunContext context(options);
    switch (options.mode) {
        case Mode::ics:
            return icsMode(context);
        case Mode::notify:
            return notifyMode(context);
        case Mode::caldav:
            return caldavMode(context);
        default:
            return screenMode(context);
    }
}

}  // namespace zwrk::app
