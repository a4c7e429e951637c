// SPDX-License-Identifier: MIT
#include "app/user_output.hpp"

#include <cerrno>

#include "common/system_error_text.hpp"

namespace zwrk::app {

std::string typedForMessage(std::string_view typed) { return terminal::typedText(typed); }

StoppedRun writeFailure(int systemError, ExitCode code) {
    if (systemError == EPIPE) return {{}, code};
    // "write error on standard output: reason"
    return StoppedRun::saying("zwrk-birthdays: Schreibfehler auf der Standardausgabe: " + systemErrorText(systemError),
                              code);
}

void say(std::string_view text) {
    if (const int error = writeOut(inUserCodeset(text)); error != 0) throw writeFailure(error);
}

}  // namespace zwrk::app
