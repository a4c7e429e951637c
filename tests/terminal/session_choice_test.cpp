// SPDX-License-Identifier: MIT
// Which form the screen takes, and when a key is waited for.

#include <gtest/gtest.h>

#include "terminal/form.hpp"

namespace zwrk::terminal {
namespace {

TEST(SessionChoice, FormAndKeyWaitFollowTheSurroundings) {
    using Size = std::optional<std::pair<int, int>>;
    struct Case {
        const char* name;
        bool in, out;
        const char* term;
        Size size;
        Form form;
        bool waits;
        ColourWish colour = ColourWish::automatic;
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
        {"always, on a terminal", true, true, "xterm", Size{{25, 80}}, Form::picture, true, ColourWish::always},
        {"always, small terminal", true, true, "xterm", Size{{24, 80}}, Form::stream, true, ColourWish::always},
        {"always, pipe", true, false, "xterm", std::nullopt, Form::stream, false, ColourWish::always},
        {"always, dumb", true, true, "dumb", Size{{25, 80}}, Form::stream, true, ColourWish::always},
        {"never, on a terminal", true, true, "xterm", Size{{25, 80}}, Form::plain, true, ColourWish::never},
        {"never, small terminal", true, true, "xterm", Size{{24, 80}}, Form::plain, true, ColourWish::never},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Surroundings s{c.in, c.out, c.term, c.size, c.colour};
        EXPECT_EQ(chooseForm(s), c.form);
        EXPECT_EQ(waitsForKey(s), c.waits);
    }
}

}  // namespace
}  // namespace zwrk::terminal
