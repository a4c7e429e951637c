// SPDX-License-Identifier: MIT
#pragma once
// A console for tests: the screen model alone, keys from a script and a
// fixed date. A whole run can be driven with it, twice in one process.

#include <cstddef>
#include <functional>
#include <vector>

#include "console/console_services.hpp"

namespace zwrk::console {

class ScriptedDisplay final : public Display {
public:
    void show(const Screen&) override { ++shows; }
    void flush(const Screen&) override { ++flushes; }
    void scrolledOff(const Screen& screen) override {
        if (onScrolledOff) onScrolledOff(screen.rowCells(Row(1)));
    }
    std::size_t shows = 0;
    std::size_t flushes = 0;
    // Sees each row just before it scrolls off the top; unset: nothing.
    std::function<void(const ScreenRow&)> onScrolledOff;
};

class ScriptedKeyboard final : public Keyboard {
public:
    void waitForKey() override {
        ++keysRead;
        if (breakAfterKeys >= 0 && keysRead > static_cast<std::size_t>(breakAfterKeys)) breakNow = true;
    }
    bool breakRequested() override {
        ++breakChecks;
        if (breakAtCheck != 0 && breakChecks >= breakAtCheck) breakNow = true;
        return breakNow;
    }
    std::size_t keysRead = 0;
    std::size_t breakChecks = 0;
    std::size_t breakAtCheck = 0;  // 0: never
    long breakAfterKeys = -1;      // -1: never
    bool breakNow = false;
};

class FixedClock final : public Clock {
public:
    explicit FixedClock(SystemDate date) : date(date) {}
    SystemDate today() override {
        ++asked;
        return date;
    }
    SystemDate date;
    std::size_t asked = 0;
};

// The three scripted ports with a console on top, ready for one run.
struct ScriptedConsole {
    explicit ScriptedConsole(SystemDate date) : clock(date) {}
    ScriptedDisplay display;
    ScriptedKeyboard keyboard;
    FixedClock clock;
    ConsoleServices console{display, keyboard, clock};
};

}  // namespace zwrk::console
