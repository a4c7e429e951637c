// SPDX-License-Identifier: MIT
#pragma once
// What the terminfo database says about a terminal type, read through
// ncurses' terminfo library. Nothing is sent to the terminal.

#include "terminal/renderer.hpp"

namespace zwrk::terminal {

// Reads the entry of `term`; a type that terminfo does not know gives the
// description's defaults.
[[nodiscard]] TerminalDescription describeTerminal(const char* term, int fd);

}  // namespace zwrk::terminal
