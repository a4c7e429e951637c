// SPDX-License-Identifier: MIT
#pragma once
// What the program itself says on its two standard streams, in the codeset
// of the user's locale: the texts of --help and the modes on standard
// output, the reports on standard error.

#include <string>
#include <string_view>

#include "common/stopped_run.hpp"

namespace zwrk::app {

// UTF-8 text in the codeset of the user's locale.
[[nodiscard]] std::string inUserCodeset(std::string_view text);

// UTF-8 text on standard error. A failure there has nowhere to be told.
void complain(std::string_view text);

// What the user typed (an argument, in the locale's codeset), as a message
// shows it: UTF-8, every control character as '?'.
[[nodiscard]] std::string typedForMessage(std::string_view typed);

// A write to standard output failed with `systemError`: the line that says
// so on standard error. A reader that closed the pipe (head, a pager left
// early) went away on purpose, as a SIGPIPE death would tell nobody.
void tellWriteFailure(int systemError);

// Bytes on standard output as they are; exitNormal, or exitOutputFailed
// after telling why they could not be written.
[[nodiscard]] int sayBytes(std::string_view bytes);
// UTF-8 text on standard output, in the user's codeset; as sayBytes.
[[nodiscard]] int say(std::string_view text);

// A run without a screen that stopped: its lines on standard error, and
// its exit code.
[[nodiscard]] int reportStopped(const StoppedRun& stopped);

}  // namespace zwrk::app
