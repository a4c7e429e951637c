// SPDX-License-Identifier: MIT
#include "terminal/standard_streams.hpp"

#include <unistd.h>

#include <cerrno>

#include "terminal/output_charset.hpp"
#include "terminal/tty.hpp"

namespace zwrk::terminal {

int writeOut(std::string_view bytes) {
    errno = 0;
    if (tty::writeAll(STDOUT_FILENO, bytes)) return 0;
    return errno != 0 ? errno : EIO;
}

void tellOnStandardError(std::string_view utf8) {
    if (!utf8.empty()) (void)tty::writeAll(STDERR_FILENO, inUserCodeset(utf8));
}

}  // namespace zwrk::terminal
