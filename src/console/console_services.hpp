// SPDX-License-Identifier: MIT
#pragma once
// What the reminder needs of the text console, the keyboard and the clock.
// ConsoleServices keeps the screen model and follows its rules; the outside
// world is reached through three small ports, so that a test can drive a
// whole run with a scripted display, keyboard and clock.

#include <cstdint>
#include <functional>
#include <string_view>

#include "calendar/date.hpp"
#include "common/counted_string.hpp"
#include "common/screen_geometry.hpp"
#include "common/stopped_run.hpp"
#include "console/screen.hpp"

namespace zwrk::console {

// Shows the screen model to the user. `show` follows every change; a
// display may defer drawing until `flush`, which leaves the user seeing
// what the model holds. `scrolledOff` comes just before the model's top row
// scrolls off, with the row still on the screen: the last chance to show it.
class Display {
public:
    virtual ~Display() = default;
    virtual void show(const Screen& screen) = 0;
    virtual void flush(const Screen& screen) = 0;
    virtual void scrolledOff(const Screen& /*screen*/) {}
};

class Keyboard {
public:
    virtual ~Keyboard() = default;
    // Waits until a key is available and consumes it.
    virtual void waitForKey() = 0;
    // True once the user has asked to break off the run (Ctrl-C).
    [[nodiscard]] virtual bool breakRequested() = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    [[nodiscard]] virtual SystemDate today() = 0;
};

// Thrown at the write or key read after a break request, once "^C" and a
// line end are on the screen: the run stops with "^C" (the line a run
// without a screen writes) and exit code 255.
struct BreakRequested : StoppedRun {
    BreakRequested() : StoppedRun({"^C"}, exitBreak) {}
};

// Stops the run with BreakRequested once the user has asked to break it
// off. A run without a screen checks so; ConsoleServices checks at each
// write and key, and puts the "^C" at the cursor before it stops.
void checkBreak(Keyboard& keyboard);

class ConsoleServices {
public:
    ConsoleServices(Display& display, Keyboard& keyboard, Clock& clock)
        : display_(display), keyboard_(keyboard), clock_(clock) {}

    void writeText(std::string_view bytes);
    template <std::size_t N>
    void writeText(const CountedString<N>& text) {
        writeText(text.view());
    }
    void lineEnd();
    void clearScreen();
    void goTo(Column column, Row row);
    [[nodiscard]] Column whereColumn() const { return screen_.column(); }
    [[nodiscard]] Row whereRow() const { return screen_.row(); }
    void textColour(int colour);
    void backgroundColour(int colour);
    // The line just written goes on in the next row (see console::Join);
    // nothing changes on the screen.
    void continueLine(Join join) { screen_.continueLine(join); }
    // Waits for one key; its value is of no interest to any caller.
    void readKey();
    [[nodiscard]] SystemDate date() { return clock_.today(); }

    // Leaves the user seeing the screen as it is now.
    void flush() {
        if (!unseen_) display_.flush(screen_);
    }
    // Runs `drawing` on the model alone: the display hears nothing of it,
    // as of a drawing that a clear replaces before anyone sees it. A break
    // in it ends the run as a break just before it would: the model as it
    // was, then "^C" at the cursor.
    void drawUnseen(const std::function<void()>& drawing);

    [[nodiscard]] const Screen& screen() const { return screen_; }
    [[nodiscard]] Screen& screen() { return screen_; }

private:
    void checkBreak();  // the break check, with the "^C" on the screen
    [[noreturn]] void reportBreak();
    void changed() {
        if (!unseen_) display_.show(screen_);
    }
    // Writes one byte, telling the display first when it scrolls a row off.
    void put(unsigned char byte);
    void newLine();

    Display& display_;
    Keyboard& keyboard_;
    Clock& clock_;
    Screen screen_;
    bool unseen_ = false;
};

}  // namespace zwrk::console
