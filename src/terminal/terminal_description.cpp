// SPDX-License-Identifier: MIT
#include "terminal/terminal_description.hpp"

#include "loader/tinfo.hpp"

// After every other header: term.h defines macros with everyday names.
#include <curses.h>
#include <term.h>

namespace zwrk::terminal {

namespace {
bool hasString(const char* name) {
    const char* value = tigetstr(name);
    return value != nullptr && value != reinterpret_cast<const char*>(-1);
}
}  // namespace

TerminalDescription describeTerminal(const char* term, int fd) {
    TerminalDescription description;
    // Without terminfo, or without a name to look up, the common kind.
    if (term == nullptr || *term == '\0' || !loader::tinfoAvailable()) return description;
    int status = 0;
    // With a status to fill in, setupterm reports instead of printing or exiting.
    if (setupterm(term, fd, &status) != OK || status != 1) return description;
    description.described = true;
    const int colours = tigetnum("colors");
    description.colours = colours > 0 ? colours : -1;
    description.eraseCharacters = hasString("ech");
    description.columnAddress = hasString("hpa");
    description.backColourErase = tigetflag("bce") > 0;
    description.eraseToLineStart = hasString("el1");
    del_curterm(set_curterm(nullptr));
    return description;
}

}  // namespace zwrk::terminal
