// SPDX-License-Identifier: MIT
#pragma once
// Why a system call failed, in German words of the program's own: the C
// library's texts are English in the C locale that cron and many logins
// have, and a German line must not end in English.

#include <cerrno>
#include <string>

namespace zwrk {

// The reason for an errno value; the number for one without German words.
[[nodiscard]] inline std::string systemErrorText(int systemError) {
    switch (systemError) {
        case EACCES:
            return "Zugriff verweigert";  // access denied
        case EPERM:
            return "Vorgang nicht erlaubt";  // operation not permitted
        case ELOOP:
            return "zu viele symbolische Verkn\u00FCpfungen";  // too many symbolic links
        case ENAMETOOLONG:
            return "Name zu lang";  // name too long
        case EIO:
            return "Ein-/Ausgabefehler";  // input/output error
        case ENOMEM:
            return "zu wenig Speicher";  // out of memory
        case ENOSPC:
            return "kein Platz mehr auf dem Ger\u00E4t";  // no space left on the device
        case EDQUOT:
            return "Speicherkontingent \u00FCberschritten";  // disk quota exceeded
        case EFBIG:
            return "Datei zu gro\u00DF";  // file too large
        case EBADF:
            return "nicht ge\u00F6ffnet";  // not open (closed before the start)
        default:
            return "Systemfehler " + std::to_string(systemError);  // system error N
    }
}

}  // namespace zwrk
