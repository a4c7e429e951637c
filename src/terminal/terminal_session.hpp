// SPDX-License-Identifier: MIT
#pragma once
// The user's side of the console: the terminal or the pipe that shows the
// screen model, and the keyboard.

#include <memory>
#include <string_view>

#include "common/colour_wish.hpp"
#include "common/exit_codes.hpp"
#include "console/console_services.hpp"
#include "terminal/form.hpp"

namespace zwrk::terminal {

class Session {
public:
    virtual ~Session() = default;
    virtual console::Display& display() = 0;
    virtual console::Keyboard& keyboard() = 0;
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

// The plain form: each notice one line of text on standard output, the
// reports on standard error, and a key only where a person sees the lines
// and can answer (a dumb terminal).
class LineOutput {
public:
    virtual ~LineOutput() = default;
    virtual console::Keyboard& keyboard() = 0;
    // True when a key is really waited for: a person reads the lines.
    [[nodiscard]] virtual bool keyAnswered() const = 0;
    // One line of screen bytes (code page 850), every byte as its glyph:
    // a control byte in a name is shown, never obeyed.
    virtual void line(std::string_view text) = 0;
    // UTF-8 text of whole lines for standard error, in the user's codeset,
    // after the lines so far.
    virtual void report(std::string_view text) = 0;
    // Gives the terminal back as it was found and returns the exit code:
    // `code`, or exitOutputFailed when `code` is 0 but the lines could not
    // be written.
    [[nodiscard]] virtual int finish(int code) = 0;
    // The errno of the first write to standard output that failed, or 0.
    [[nodiscard]] virtual int outputError() const = 0;
};

// What decides the form, read from the standard streams and the
// environment (TERM, the terminal's size), with the user's colour wish.
[[nodiscard]] Surroundings surroundingsOfProcess(ColourWish colour = ColourWish::automatic);

// The session of the picture or the stream (chooseForm(s) is not plain).
[[nodiscard]] std::unique_ptr<Session> openSession(const Surroundings& s);
// The lines of the plain form.
[[nodiscard]] std::unique_ptr<LineOutput> openLineOutput(const Surroundings& s);

}  // namespace zwrk::terminal
