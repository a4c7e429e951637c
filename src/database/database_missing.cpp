// SPDX-License-Identifier: MIT
#include "database/database_missing.hpp"

#include <array>
#include <cstddef>
#include <string_view>
#include <utility>

#include "database/database_file.hpp"

namespace zwrk::database {

namespace {

constexpr std::array<std::string_view, 6> errorScreenLines = {
    "FEHLER!",  // ERROR!
    "",
    "Zettelwerk-Datenbankdatei zwrk1_2.dat kann nicht gefunden werden.",  // database file not found
    "Um Problem zu beheben bitte Hilfe des Zettelwerk lesen!",            // read the address book's help
    "",
    "Beliebige Taste dr\201cken, um fortzusetzen.",  // press any key to continue (\201 is 0x81, u umlaut)
};
// The empty line and the call for a key that end the error screen.
constexpr std::size_t keyLines = 2;

std::vector<std::string> linesBeforeTheKey(const std::vector<std::string>& spellings) {
    std::vector<std::string> lines = errorScreen(spellings);
    lines.resize(lines.size() - keyLines);
    return lines;
}

}  // namespace

std::string spellingsLine(const std::vector<std::string>& spellings) {
    // At most three names, so that the line stays within a row.
    constexpr std::size_t named = 3;
    std::string line = "Mehrere Schreibweisen im Verzeichnis: ";  // several spellings in the folder
    const std::size_t shown = spellings.size() <= named ? spellings.size() : named - 1;
    for (std::size_t i = 0; i < shown; ++i) line += (i == 0 ? "" : ", ") + spellings[i];
    if (shown < spellings.size())
        line += " und " + std::to_string(spellings.size() - shown) + " weitere";  // and N more
    return line;
}

// When the folder holds the database in several spellings and none could
// be taken, a line after the third names them.
std::vector<std::string> errorScreen(const std::vector<std::string>& spellings) {
    std::vector<std::string> lines(errorScreenLines.begin(), errorScreenLines.end());
    if (!spellings.empty()) lines.insert(lines.begin() + 3, spellingsLine(spellings));
    return lines;
}

DatabaseMissing::DatabaseMissing(ErrorNumber number, std::vector<std::string> spellings)
    : StoppedRun(linesBeforeTheKey(spellings), number), number(number), spellings(std::move(spellings)) {}

void requireDatabase(Database database) {
    if (const ErrorNumber failure = database.openProbe(); failure != noError)
        throw DatabaseMissing(failure, database.rivalSpellings());
}

}  // namespace zwrk::database
