// SPDX-License-Identifier: MIT
#pragma once
// The database that cannot be opened (missing, a folder, not readable): the
// error screen of start-up, and the stop of every run that finds it so.

#include <array>
#include <cstddef>
#include <string_view>

#include "common/stopped_run.hpp"
#include "database/file_access.hpp"

namespace zwrk::reminder {

inline constexpr std::array<std::string_view, 6> errorScreenLines = {
    "FEHLER!",  // ERROR!
    "",
    "Zettelwerk-Datenbankdatei zwrk1_2.dat kann nicht gefunden werden.",  // database file not found
    "Um Problem zu beheben bitte Hilfe des Zettelwerk lesen!",             // read the address book's help
    "",
    "Beliebige Taste dr\x81" "cken, um fortzusetzen.",  // press any key to continue (0x81: u umlaut)
};
// The error screen's lines before the empty one that leads to the key.
inline constexpr std::size_t linesBeforeTheKey = 4;

// The run stops with the error screen's lines up to the key (a run without
// a screen has no key to wait for) and the open's error number as the exit
// code, so that a calling script learns what went wrong. The screen run
// shows the whole error screen instead and waits for the key.
struct DatabaseMissing : StoppedRun {
    explicit DatabaseMissing(database::ErrorNumber number);
    database::ErrorNumber number;
};

// Stops the run with DatabaseMissing unless zwrk1_2.dat in the current
// folder can be opened as the count and the reads will open it.
void requireDatabase(database::FileAccess& files);

}  // namespace zwrk::reminder
