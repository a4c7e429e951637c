// SPDX-License-Identifier: MIT
#include "app/user_output.hpp"

#include <unistd.h>

#include <cerrno>

#include "common/cp850.hpp"
#include "common/exit_codes.hpp"
#include "common/system_error_text.hpp"
#include "terminal/output_charset.hpp"
#include "terminal/tty.hpp"

namespace zwrk::app {

std::string inUserCodeset(std::string_view text) {
    using terminal::OutputCharset;
    OutputCharset charset = OutputCharset::ofUserLocale(OutputCharset::Fit::text);
    return charset.convert(text) + charset.finish();
}

void complain(std::string_view text) { (void)terminal::tty::writeAll(STDERR_FILENO, inUserCodeset(text)); }

std::string typedForMessage(std::string_view typed) { return terminal::typedText(typed); }

void tellWriteFailure(int systemError) {
    if (systemError == 0 || systemError == EPIPE) return;
    // "write error on standard output: reason"
    complain("zwrk-birthdays: Schreibfehler auf der Standardausgabe: " + systemErrorText(systemError) + "\n");
}

int sayBytes(std::string_view bytes) {
    errno = 0;
    if (terminal::tty::writeAll(STDOUT_FILENO, bytes)) return exitNormal;
    tellWriteFailure(errno != 0 ? errno : EIO);
    return exitOutputFailed;
}

int say(std::string_view text) { return sayBytes(inUserCodeset(text)); }

int reportStopped(const StoppedRun& stopped) {
    std::string text;
    for (const std::string& line : stopped.lines) text += textUtf8(line) + "\n";
    complain(text);
    return stopped.exitCode;
}

}  // namespace zwrk::app
