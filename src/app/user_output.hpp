// SPDX-License-Identifier: MIT
#pragma once
// What the program itself says on its two standard streams, in the codeset
// of the user's locale: the texts of --help and the modes on standard
// output, the lines of a stopped run on standard error.

#include <string>
#include <string_view>

#include "common/exit_codes.hpp"
#include "common/stopped_run.hpp"
#include "terminal/output_charset.hpp"
#include "terminal/standard_streams.hpp"

namespace zwrk::app {

// From the user's side of the terminal: UTF-8 text in the user's codeset,
// bytes on standard output, the lines of a stopped run on standard error.
using terminal::inUserCodeset;
using terminal::tellStopped;
using terminal::writeOut;

// What the user typed (an argument, in the locale's codeset), as a message
// shows it: UTF-8, every control character as '?'.
[[nodiscard]] std::string typedForMessage(std::string_view typed);

// The stop after a write to standard output failed with `systemError`: the
// line that says so, and `code`. A reader that closed the pipe (head, a
// pager left early) went away on purpose, as a SIGPIPE death would tell
// nobody: that stop says nothing.
[[nodiscard]] StoppedRun writeFailure(int systemError, ExitCode code = exitOutputFailed);

// UTF-8 text on standard output, in the user's codeset; throws writeFailure
// when it cannot be written.
void say(std::string_view text);

}  // namespace zwrk::app
