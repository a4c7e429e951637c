// SPDX-License-Identifier: MIT
#include "reminder/directory.hpp"

#include <unistd.h>

#include <cerrno>

#include "database/file_access.hpp"

namespace zwrk::reminder {

namespace {

// The reasons chdir can give, in German; the number for any other.
std::string reasonFor(int systemError) {
    switch (systemError) {
        case ENOENT:
            return "Ordner nicht vorhanden";  // no such folder
        case ENOTDIR:
            return "kein Ordner";  // not a folder
        case EACCES:
            return "Zugriff verweigert";  // access denied
        case ELOOP:
            return "zu viele symbolische Verkn\u00FCpfungen";  // too many symbolic links
        case ENAMETOOLONG:
            return "Name zu lang";  // name too long
        case EIO:
            return "Ein-/Ausgabefehler";  // input/output error
        case ENOMEM:
            return "zu wenig Speicher";  // out of memory
        default:
            return "Systemfehler " + std::to_string(systemError);  // system error N
    }
}

}  // namespace

DirectoryFailure directoryFailure(const std::string& folder, int systemError) {
    // A missing folder is a path not found, not a file: the database in it
    // is not what is missing.
    const ExitCode code = systemError == ENOENT ? errorPathNotFound : database::errorNumberFor(systemError);
    // "cannot change into the folder ...: reason"
    return {"zwrk-birthdays: kann nicht in den Ordner \u201E" + folder + "\u201C wechseln: " + reasonFor(systemError) +
                "\n",
            code};
}

std::optional<DirectoryFailure> enterDirectories(
    const std::vector<std::string>& folders, const std::function<std::string(const std::string&)>& shownAs) {
    for (const std::string& folder : folders)
        if (::chdir(folder.c_str()) != 0) {
            const int systemError = errno;
            return directoryFailure(shownAs(folder), systemError);
        }
    return std::nullopt;
}

}  // namespace zwrk::reminder
