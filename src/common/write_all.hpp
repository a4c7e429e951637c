// SPDX-License-Identifier: MIT
#pragma once
// Writing bytes to a file descriptor until they are all out.

#include <string_view>

namespace zwrk {

// Writes `bytes` from the front until all are out, again after a signal
// and, on a descriptor that takes nothing more for now (a non-blocking
// one), after a short wait. `stop`, when given, is asked before every
// write; once it says so, the rest is left in `bytes` for the caller.
// False on a write error (a closed pipe, a full disk, a hang-up).
[[nodiscard]] bool writeFront(int fd, std::string_view& bytes, bool (*stop)() = nullptr);

// Writes all of `bytes`; false on a write error.
[[nodiscard]] inline bool writeAll(int fd, std::string_view bytes) { return writeFront(fd, bytes); }

}  // namespace zwrk
