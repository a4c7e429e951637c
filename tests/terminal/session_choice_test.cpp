// SPDX-License-Identifier: MIT
// Which form the screen takes, and when a key is waited for.

#include <gtest/gtest.h>

#include "terminal/form.hpp"

namespace zwrk::terminal {
namespace {

// Each row states the surroundings and the two answers they must give. The two are checked apart
// because they part ways: with stdin not a terminal the picture is still drawn, but no key is
// waited for. In all rows the wait is true exactly when both in and out are.
TEST(SessionChoice, FormAndKeyWaitFollowTheSurroundings) {
    using Size = std::optional<TerminalSize>;
    struct Case {
        const char* name;
        bool in, out;
        const char* term;
        // Rows come before columns, and 25 by 80 is the smallest size that still gets the picture:
        // {25, 79} and {24, 80} both fall back to the stream. An unknown size counts as large
        // enough.
        Size size;
        Form form;
        bool waits;
        // Has to stay the last member, since most rows leave it out and rely on this default.
        ColourWish wish = ColourWish::automatic;  // --color
    };
    const Case cases[] = {
        {"terminal", true, true, "xterm-256color", Size{{25, 80}}, Form::picture, true},
        {"larger terminal", true, true, "xterm", Size{{40, 120}}, Form::picture, true},
        {"size unknown", true, true, "xterm", std::nullopt, Form::picture, true},
        {"too narrow", true, true, "xterm", Size{{25, 79}}, Form::stream, true},
        {"too low", true, true, "xterm", Size{{24, 80}}, Form::stream, true},
        {"dumb", true, true, "dumb", Size{{25, 80}}, Form::plain, true},
        {"TERM unset", true, true, nullptr, Size{{25, 80}}, Form::plain, true},
        {"TERM empty", true, true, "", Size{{25, 80}}, Form::plain, true},
        {"pipe", true, false, "xterm", std::nullopt, Form::plain, false},
        {"stdin not a terminal", false, true, "xterm", Size{{25, 80}}, Form::picture, false},
        {"cron", false, false, nullptr, std::nullopt, Form::plain, false},
        // --color=always: the coloured lines where plain text would go;
        // never: plain text everywhere. The key wait stays with the streams.
        {"pipe, always", true, false, "xterm", std::nullopt, Form::stream, false, ColourWish::always},
        {"cron, always", false, false, nullptr, std::nullopt, Form::stream, false, ColourWish::always},
        {"dumb, always", true, true, "dumb", Size{{25, 80}}, Form::stream, true, ColourWish::always},
        {"terminal, always", true, true, "xterm", Size{{25, 80}}, Form::picture, true, ColourWish::always},
        {"too low, always", true, true, "xterm", Size{{24, 80}}, Form::stream, true, ColourWish::always},
        {"terminal, never", true, true, "xterm", Size{{25, 80}}, Form::plain, true, ColourWish::never},
        {"too low, never", true, true, "xterm", Size{{24, 80}}, Form::plain, true, ColourWish::never},
        {"pipe, never", true, false, "xterm", std::nullopt, Form::plain, false, ColourWish::never},
        {"pipe, auto", true, false, "xterm", std::nullopt, Form::plain, false, ColourWish::automatic},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Filled by position, and in and out are both bool, so swapping them would still compile.
        const Surroundings s{c.in, c.out, c.term, c.size, c.wish};
        // EXPECT rather than ASSERT lets the loop go on after a failure, so one run reports all
        // the rows that are wrong.
        EXPECT_EQ(chooseForm(s), c.form);
        EXPECT_EQ(waitsForKey(s), c.waits);
    }
}

}  // namespace
}  // namespace zwrk::terminal
