// SPDX-License-Identifier: MIT
#include "terminal/standard_streams.hpp"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "common/cp850.hpp"
#include "terminal/output_charset.hpp"
#include "terminal/tty.hpp"

namespace zwrk::terminal {

int writeOut(std::string_view bytes) {
    errno = 0;
    if (tty::writeAll(STDOUT_FILENO, bytes)) return 0;
    return errno != 0 ? errno : EIO;
}

void tellStopped(const StoppedRun& stopped) {
    if (stopped.lines.empty()) return;
    std::string text;
    for (const std::string& line : stopped.lines)
        text += (stopped.charset == StoppedRun::Charset::screen ? textUtf8(line) : line) + "\n";
    (void)tty::writeAll(STDERR_FILENO, inUserCodeset(text));
}

}  // namespace zwrk::terminal
