// SPDX-License-Identifier: MIT
#include "app/directory.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "app/user_output.hpp"
#include "common/system_error_text.hpp"
#include "database/file_access.hpp"

namespace zwrk::app {

namespace {

// The reasons chdir can give, in German.
std::string reasonFor(int systemError) {
    switch (systemError) {
        case ENOENT:
            return "Verzeichnis nicht vorhanden";  // no such directory
        case ENOTDIR:
            return "kein Verzeichnis";  // not a directory
        default:
            return systemErrorText(systemError);
    }
}

}  // namespace

StoppedRun directoryFailure(const std::string& folder, int systemError) {
    // A missing folder is a path not found, not a file: the database in it
    // is not what is missing.
    const ExitCode code = systemError == ENOENT ? errorPathNotFound : database::errorNumberFor(systemError);
    // "cannot change into the directory ...: reason"
    return StoppedRun::saying(
        "zwrk-birthdays: kann nicht in das Verzeichnis \u201E" + folder + "\u201C wechseln: " + reasonFor(systemError),
        code);
}

void enterDirectories(const std::vector<std::string>& folders,
                      const std::function<std::string(const std::string&)>& shownAs) {
    for (const std::string& folder : folders)
        if (::chdir(folder.c_str()) != 0) {
            const int systemError = errno;
            throw directoryFailure(shownAs(folder), systemError);
        }
}

std::string currentFolderShown() {
    // No limit of its own on the length: -C's chain may lead deeper than PATH_MAX.
    const std::unique_ptr<char, decltype(&std::free)> path(::getcwd(nullptr, 0), &std::free);
    if (path) return typedForMessage(path.get());
    const int systemError = errno;
    // The folder's entry was removed while the run was in it.
    if (systemError == ENOENT) return "einem gel\u00F6schten Verzeichnis";  // a deleted folder
    // "the current folder (its path cannot be found: reason)"
    return "dem aktuellen Verzeichnis (Pfad nicht ermittelbar: " + systemErrorText(systemError) + ")";
}

}  // namespace zwrk::app
