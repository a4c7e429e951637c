// SPDX-License-Identifier: MIT
#include "app/user_output.hpp"

#include <cerrno>

#include "app/directory.hpp"
#include "common/cp850.hpp"
#include "common/system_error_text.hpp"
#include "database/database_missing.hpp"

namespace zwrk::app {

std::string typedForMessage(std::string_view typed) { return terminal::typedText(typed); }

StoppedRun writeFailure(int systemError, ExitCode code) {
    // The exit code is kept even though there are no lines: tellStopped stays quiet on such a
    // stop, yet the run still ends with `code`.
    if (systemError == EPIPE) return {{}, code};
    // "write error on standard output: reason"
    return StoppedRun::saying("zwrk-birthdays: Schreibfehler auf der Standardausgabe: " + systemErrorText(systemError),
                              code);
}

void say(std::string_view text) {
    if (const int error = writeOut(inUserCodeset(text)); error != 0) throw writeFailure(error);
}

std::string stoppedText(const StoppedRun& stopped) {
    std::string text;
    // Lines in the screen's character set are converted to UTF-8 one by one; the others go in as
    // they are, so the whole text has one encoding.
    for (const std::string& line : stopped.lines)
        text += (stopped.charset == StoppedRun::Charset::screen ? textUtf8(line) : line) + "\n";
    // The check goes by the object's dynamic type, so the stop has to arrive by reference: a copy
    // made as a plain StoppedRun would lose the folder line.
    if (dynamic_cast<const database::DatabaseMissing*>(&stopped) != nullptr)
        text += "gesucht in: " + currentFolderShown() + "\n";  // searched in
    return text;
}

void tellStopped(const StoppedRun& stopped) {
    if (stopped.lines.empty()) return;
    terminal::tellOnStandardError(stoppedText(stopped));
}

}  // namespace zwrk::app
