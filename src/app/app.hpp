// SPDX-License-Identifier: MIT
#pragma once
// The program: the command line, then the one run it asks for.

namespace zwrk::app {

// The whole program on the command line `argv` (argv[0] the program's
// name): returns the exit code. Memory running short and failures it has
// no answer for leave it as exceptions, for main's last handler.
[[nodiscard]] int run(int argc, char** argv);

}  // namespace zwrk::app
