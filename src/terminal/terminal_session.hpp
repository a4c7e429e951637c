// SPDX-License-Identifier: MIT
#pragma once
// The user's side of the console: the terminal or the pipe that shows the
// screen model, the keyboard and the system clock.

#include <memory>

#include "common/colour_wish.hpp"
#include "common/exit_codes.hpp"
#include "console/console_services.hpp"
#include "terminal/form.hpp"

namespace zwrk::terminal {

using zwrk::exitOutputFailed;

class Session {
public:
    virtual ~Session() = default;
    virtual console::Display& display() = 0;
    virtual console::Keyboard& keyboard() = 0;
    virtual console::Clock& clock() = 0;
    // Follows `screen` from here on; call before the run begins. The screen
    // must outlive the session's use of it.
    virtual void watch(console::Screen& screen) = 0;
    // Shows the final screen, gives the terminal back as it was found and
    // returns the exit code: `code`, or exitOutputFailed when `code` is 0
    // but the output could not be written.
    [[nodiscard]] virtual int finish(const console::Screen& screen, int code) = 0;
    // Why the output could not be written: the errno of the first write
    // that failed; 0 when all of it went out.
    [[nodiscard]] virtual int outputError() const = 0;
};

// Looks at the standard streams, the environment and the wish of --color
// and opens the session that fits them.
[[nodiscard]] std::unique_ptr<Session> openSession(ColourWish colour = ColourWish::automatic);

}  // namespace zwrk::terminal
