// SPDX-License-Identifier: MIT
#include "reminder/run.hpp"

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "database/database_file.hpp"
#include "reminder/notices.hpp"

namespace zwrk::reminder {

namespace {

constexpr std::array<std::string_view, 6> errorScreenLines = {
    "FEHLER!",  // ERROR!
    "",
    "Zettelwerk-Datenbankdatei zwrk1_2.dat kann nicht gefunden werden.",  // database file not found
    "Um Problem zu beheben bitte Hilfe des Zettelwerk lesen!",             // read the address book's help
    "",
    "Beliebige Taste dr\x81" "cken, um fortzusetzen.",  // press any key to continue (0x81: u umlaut)
};
// The empty line and the call for a key that end the error screen.
constexpr std::size_t keyLines = 2;

}  // namespace

// The error screen; when the folder holds the database in several
// spellings and none could be taken, a line after the third names them.
std::vector<std::string> errorScreen(const std::vector<std::string>& spellings) {
    std::vector<std::string> lines(errorScreenLines.begin(), errorScreenLines.end());
    if (spellings.empty()) return lines;
    // At most three names, so that the line stays within a row.
    constexpr std::size_t named = 3;
    std::string line = "Mehrere Schreibweisen im Verzeichnis: ";  // several spellings in the folder
    const std::size_t shown = spellings.size() <= named ? spellings.size() : named - 1;
    for (std::size_t i = 0; i < shown; ++i) line += (i == 0 ? "" : ", ") + spellings[i];
    if (shown < spellings.size())
        line += " und " + std::to_string(spellings.size() - shown) + " weitere";  // and N more
    lines.insert(lines.begin() + 3, line);
    return lines;
}

namespace {

constexpr std::array<std::string_view, 2> tooLargeLines = {
    // "The database file zwrk1_2.dat has more than 32767 records and cannot be read."
    "Zettelwerk-Datenbankdatei zwrk1_2.dat hat mehr als 32767 Eintr\x84" "ge",
    "und kann nicht gelesen werden.",
};

void showErrorScreen(console::ConsoleServices& console, const std::vector<std::string>& spellings) {
    // Written at the cursor in the colours found at start: no clear, no colour.
    for (const std::string& line : errorScreen(spellings)) {
        console.writeText(line);
        console.lineEnd();
    }
}

void showTooLarge(console::ConsoleServices& console) {
    for (const std::string_view line : tooLargeLines) {
        console.writeText(line);
        console.lineEnd();
    }
}

int startUp(RunState& state, console::ConsoleServices& console, database::FileAccess& files,
            const Options& options) {
    if (const database::ErrorNumber failure = database::openProbe(files, database::databaseName);
        failure != database::noError) {
        showErrorScreen(console, database::rivalSpellings(files, database::databaseName));
        console.readKey();
        // The open's own number, so that a calling script learns what went wrong.
        return failure;
    }
    setToday(state, console.date());
    const bool shown = forEachDueNotice(state, console, files, options.daysAhead,
                                        [&](const Notice& notice) { printNotice(console, notice); });
    if (shown) console.readKey();
    return exitNormal;
}

}  // namespace

int runReminder(console::ConsoleServices& console, database::FileAccess& files, const Options& options) {
    // The run's state is large (the view), so it lives on the heap.
    auto state = std::make_unique<RunState>();
    try {
        int code = exitNormal;
        try {
            code = startUp(*state, console, files, options);
        } catch (const database::RunTimeError& failure) {
            console.writeText(database::runTimeErrorReport(failure.number, failure.location));
            code = failure.number;
        } catch (const database::DatabaseTooLarge&) {
            showTooLarge(console);
            code = exitDatabaseTooLarge;
        }
        console.flush();
        return code;
    } catch (const console::BreakRequested&) {
        // At any write or key, the report's own included.
        return exitBreak;
    }
}

DatabaseMissing::DatabaseMissing(database::ErrorNumber number, std::vector<std::string> spellings)
    : std::runtime_error("database cannot be opened"), number(number), spellings(std::move(spellings)) {}

void requireDatabase(database::FileAccess& files) {
    if (const database::ErrorNumber failure = database::openProbe(files, database::databaseName);
        failure != database::noError)
        throw DatabaseMissing(failure, database::rivalSpellings(files, database::databaseName));
}

StoppedRun stoppedRun(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const DatabaseMissing& missing) {
        std::vector<std::string> lines = errorScreen(missing.spellings);
        lines.resize(lines.size() - keyLines);
        return {lines, missing.number};
    } catch (const database::RunTimeError& error) {
        std::string report = database::runTimeErrorReport(error.number, error.location);
        while (!report.empty() && (report.back() == '\n' || report.back() == '\r')) report.pop_back();
        return {{report}, error.number};
    } catch (const database::DatabaseTooLarge&) {
        return {{tooLargeLines.begin(), tooLargeLines.end()}, exitDatabaseTooLarge};
    }
}

}  // namespace zwrk::reminder
