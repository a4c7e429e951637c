// SPDX-License-Identifier: MIT
#pragma once
// The user's two standard streams, beside a session: bytes on standard
// output with the reason when they cannot be written, and the lines of a
// stopped run on standard error, in the codeset of the user's locale.

#include <string_view>

#include "common/stopped_run.hpp"

namespace zwrk::terminal {

// Bytes on standard output as they are: 0 when all went out, else the
// errno of the write that failed (EIO when it named none).
[[nodiscard]] int writeOut(std::string_view bytes);

// The lines of a stopped run on standard error, each ending in a line
// feed, in the user's codeset (the screen's bytes as their glyphs). A
// failure there has nowhere to be told.
void tellStopped(const StoppedRun& stopped);

}  // namespace zwrk::terminal
