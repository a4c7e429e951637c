// SPDX-License-Identifier: MIT
// Every terminfo function the program calls, defined here and forwarded to
// the library opened at run time. Another function is one more line in the
// list: its number of arguments, then its name.
#include "loader/tinfo.hpp"

#include "loader/forward.hpp"

// After every other header: term.h defines macros with everyday names.
#include <curses.h>
#include <term.h>

#define ZWRK_TINFO_FUNCTIONS(F) \
    F(3, setupterm)             \
    F(1, tigetnum)              \
    F(1, tigetstr)              \
    F(1, tigetflag)             \
    F(1, set_curterm)           \
    F(1, del_curterm)

ZWRK_LOADER_LIBRARY(ZWRK_TINFO_FUNCTIONS, zwrk::loader::tinfoSoname, zwrk::loader::tinfoPackage)

bool zwrk::loader::tinfoAvailable() { return !library().require(); }

extern "C" {
ZWRK_TINFO_FUNCTIONS(ZWRK_LOADER_DEFINE)
}
