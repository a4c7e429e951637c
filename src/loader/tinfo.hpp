// SPDX-License-Identifier: MIT
#pragma once
// ncurses' terminfo library, opened when the screen is drawn on a terminal,
// to read what the terminal can do. Its functions are used as declared in
// <term.h>; the terminal side asks tinfoAvailable() first. A run whose
// output goes to a pipe or a file never opens it.

namespace zwrk::loader {

inline constexpr const char* tinfoSoname = "libtinfo.so.6";
inline constexpr const char* tinfoPackage = "libtinfo6";

// Whether libtinfo and every function the program calls are there. Without
// it the terminal is taken as the common kind (see describeTerminal).
[[nodiscard]] bool tinfoAvailable();

}  // namespace zwrk::loader
