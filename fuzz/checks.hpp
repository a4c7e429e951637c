// SPDX-License-Identifier: MIT
#pragma once
// What must hold after every input: a failed check prints what broke and
// aborts, which the fuzzer reports as a finding with the input that did it.

#include <cstdio>
#include <cstdlib>
#include <functional>

#include "common/screen_geometry.hpp"
#include "console/console_services.hpp"

namespace zwrk::fuzzing {

inline void check(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "check failed: %s\n", what);
    std::abort();
}

inline bool onScreen(const console::Screen& screen) {
    return screen.column().value >= 1 && screen.column().value <= screenColumns && screen.row().value >= 1 &&
           screen.row().value <= screenRows;
}

// A display that looks at the cursor after every change of the screen.
class CheckingDisplay final : public console::Display {
public:
    void show(const console::Screen& screen) override { check(onScreen(screen), "cursor off the screen"); }
    void flush(const console::Screen& screen) override { check(onScreen(screen), "cursor off the screen"); }
    void scrolledOff(const console::Screen& screen) override {
        if (onScrolledOff) onScrolledOff(screen.rowCells(Row(1)));
    }
    std::function<void(const console::ScreenRow&)> onScrolledOff;  // sees each row before it leaves the top
};

}  // namespace zwrk::fuzzing
