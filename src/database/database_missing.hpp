// SPDX-License-Identifier: MIT
#pragma once
// The database that cannot be opened (missing, a folder, not readable): the
// error screen of start-up, and the stop of every run that finds it so, the
// screen's, the plain form's and the exports'.

#include <string>
#include <vector>

#include "common/stopped_run.hpp"
#include "database/database_file.hpp"

namespace zwrk::database {

// The error screen's lines (code page 850), the last of them the call for a
// key; when the folder holds the database in several spellings, a line after
// the third names them.
[[nodiscard]] std::vector<std::string> errorScreen(const std::vector<std::string>& spellings = {});

// The error screen's line that names the spellings (code page 850):
// "Mehrere Schreibweisen im Verzeichnis: ZWRK1_2.DAT, Zwrk1_2.dat", three
// names at most, else two and "und N weitere".
[[nodiscard]] std::string spellingsLine(const std::vector<std::string>& spellings);

// The run stops with the error screen's lines up to the key (a run without
// a screen has no key to wait for) and the open's error number as the exit
// code, so that a calling script learns what went wrong. The screen run
// and a person at a dumb terminal see the whole error screen instead and
// answer its key.
struct DatabaseMissing : StoppedRun {
    explicit DatabaseMissing(ErrorNumber number, std::vector<std::string> spellings = {});
    ErrorNumber number;
    std::vector<std::string> spellings;  // rivalSpellings, which the error screen names
};

// Stops the run with DatabaseMissing unless zwrk1_2.dat in the current
// folder can be opened as the count and the reads will open it.
void requireDatabase(Database database);

}  // namespace zwrk::database
