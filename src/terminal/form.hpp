// SPDX-License-Identifier: MIT
#pragma once
// How the screen reaches the user, decided once at the start from the
// standard streams, TERM and the terminal's size.

#include <optional>

#include "common/colour_wish.hpp"
#include "common/screen_geometry.hpp"

namespace zwrk::terminal {

// What decides how the screen reaches the user.
struct Surroundings {
    bool inputIsTerminal = false;
    bool outputIsTerminal = false;
    const char* term = nullptr;                 // TERM, null when unset
    std::optional<TerminalSize> size;           // of the output terminal
    ColourWish colour = ColourWish::automatic;  // --color
};

enum class Form {
    picture,  // the 80x25 picture painted on the terminal, in colour
    stream,   // the rows in colour as lines from the cursor down, broken to the width
    plain,    // each notice one line of plain text; reports on standard error
};

// A terminal that is not "dumb" gets the picture when it has room for the
// 80x25 screen (or does not say its size) and the stream when it is
// smaller; everything else gets plain text. `always` makes the picture's
// place the stream's where there is no terminal for it (a pipe, a dumb
// terminal); `never` gives plain text everywhere.
[[nodiscard]] Form chooseForm(const Surroundings& surroundings);
// A key is only waited for when a person can both see and answer.
[[nodiscard]] bool waitsForKey(const Surroundings& surroundings);

}  // namespace zwrk::terminal
