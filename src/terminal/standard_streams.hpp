// SPDX-License-Identifier: MIT
#pragma once
// The user's two standard streams, beside a session: bytes on standard
// output with the reason when they cannot be written, and the program's
// reports on standard error, in the codeset of the user's locale.

#include <string_view>

namespace zwrk::terminal {

// Bytes on standard output as they are: 0 when all went out, else the
// errno of the write that failed (EIO when it named none).
[[nodiscard]] int writeOut(std::string_view bytes);

// UTF-8 text of whole lines on standard error, in the user's codeset. A
// failure there has nowhere to be told.
void tellOnStandardError(std::string_view utf8);

}  // namespace zwrk::terminal
