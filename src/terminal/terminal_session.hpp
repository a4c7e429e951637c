#pragma once
// The user's side of the console: the terminal or pipe that shows the
// screen model, the keyboard and the system clock.

#include <memory>

#include "console/console_services.hpp"

namespace zwrk::terminal {

class Session {
public:
    virtual ~Session() = default;
    virtual console::Display& display() = 0;
    virtual console::Keyboard& keyboard() = 0;
    virtual console::Clock& clock() = 0;
    // Shows the final screen and gives the terminal back as it was found.
    virtual void finish(const console::Screen& screen) = 0;
};

[[nodiscard]] std::unique_ptr<Session> openSession();

}  // namespace zwrk::terminal
