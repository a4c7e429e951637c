#pragma once
// The user's side of the console: the terminal or the pipe that shows the
// screen model, the keyboard and the system clock.

#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "common/exit_codes.hpp"
#include "console/console_services.hpp"

namespace zwrk::terminal {

using zwrk::exitOutputFailed;

class Session {
public:
    virtual ~Session() = default;
    virtual console::Display& display() = 0;
    virtual console::Keyboard& keyboard() = 0;
    virtual console::Clock& clock() = 0;
    // Follows `screen`, including the rows that scroll off its top; call
    // before the run begins. The screen must outlive the session's use of it.
    virtual void watch(console::Screen& screen) = 0;
    // Shows the final screen, gives the terminal back as it was found and
    // returns the exit code: `code`, or exitOutputFailed when `code` is 0
    // but the output could not be written.
    [[nodiscard]] virtual int finish(const console::Screen& screen, int code) = 0;
};

// What decides how the screen reaches the user.
struct Surroundings {
    bool inputIsTerminal = false;
    bool outputIsTerminal = false;
    const char* term = nullptr;                     // TERM, null when unset
    std::optional<std::pair<int, int>> size;        // rows, columns of the output terminal
};

enum class Form {
    picture,  // the 80x25 picture painted on the terminal, in colour
    stream,   // the rows in colour as lines from the cursor down, broken to the width
    plain,    // the rows as plain text
};

// A terminal that is not "dumb" gets the picture when it has room for the
// 80x25 screen (or does not say its size) and the stream when it is
// smaller; everything else gets plain text.
[[nodiscard]] Form chooseForm(const Surroundings& surroundings);
// A key is only waited for when a person can both see and answer.
[[nodiscard]] bool waitsForKey(const Surroundings& surroundings);

// Looks at the standard streams and the environment and opens the session
// that fits them.
[[nodiscard]] std::unique_ptr<Session> openSession();

}  // namespace zwrk::terminal
