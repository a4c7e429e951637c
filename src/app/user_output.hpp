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
// bytes on standard output.
using terminal::inUserCodeset;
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

// What a stopped run says on standard error, as UTF-8 text of whole lines:
// its lines, and after those of a database that cannot be opened the folder
// it was looked for in ("gesucht in: /home/ich/Adressen"), for a reader who
// does not have the folder before their eyes (a pipe, cron's mail, the
// journal of the sync).
[[nodiscard]] std::string stoppedText(const StoppedRun& stopped);

// The lines of a stopped run on standard error (stoppedText), in the
// user's codeset (terminal::tellOnStandardError). A failure there has
// nowhere to be told.
void tellStopped(const StoppedRun& stopped);

}  // namespace zwrk::app
