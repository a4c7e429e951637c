#include "reminder/run.hpp"

#include <memory>

#include "database/database_file.hpp"

namespace zwrk::reminder {

void showErrorScreen(console::ConsoleServices& console) {
    // Written at the cursor in the colours found at start: no clear, no colour.
    static constexpr std::string_view lines[] = {
        "FEHLER!",  // ERROR!
        "",
        "Zettelwerk-Datenbankdatei zwrk1_2.dat kann nicht gefunden werden.",  // database file not found
        "Um Problem zu beheben bitte Hilfe des Zettelwerk lesen!",             // read the address book's help
        "",
        "Beliebige Taste dr\x81" "cken, um fortzusetzen.",  // press any key to continue (0x81: u umlaut)
    };
    for (const std::string_view line : lines) {
        console.writeText(line);
        console.lineEnd();
    }
}

namespace {

void showTooLarge(console::ConsoleServices& console) {
    // "The database file zwrk1_2.dat has more than 32767 records and cannot be read."
    console.writeText("Zettelwerk-Datenbankdatei zwrk1_2.dat hat mehr als 32767 Eintr\x84" "ge");
    console.lineEnd();
    console.writeText("und kann nicht gelesen werden.");
    console.lineEnd();
}

int startUp(RunState& state, console::ConsoleServices& console, database::FileAccess& files) {
    if (const database::ErrorNumber failure = database::openProbe(files, database::databaseName);
        failure != database::noError) {
        showErrorScreen(console);
        console.readKey();
        // The open's own number, so that a calling script learns what went wrong.
        return failure;
    }
    const console::SystemDate today = console.date();
    state.dayTable = &DayTable::forYear(today.year);
    state.window = computeDateWindow(*state.dayTable, today);
    noticeRun(state, console, files);
    return exitNormal;
}

}  // namespace

int runReminder(console::ConsoleServices& console, database::FileAccess& files) {
    // The run's state is large (the view), so it lives on the heap.
    auto state = std::make_unique<RunState>();
    try {
        const int code = startUp(*state, console, files);
        console.flush();
        return code;
    } catch (const database::RunTimeError& failure) {
        try {
            console.writeText(database::runTimeErrorReport(failure.number, failure.location));
        } catch (const console::BreakRequested&) {
            return exitBreak;
        }
        console.flush();
        return failure.number;
    } catch (const database::DatabaseTooLarge&) {
        try {
            showTooLarge(console);
        } catch (const console::BreakRequested&) {
            return exitBreak;
        }
        console.flush();
        return exitDatabaseTooLarge;
    } catch (const console::BreakRequested&) {
        return exitBreak;
    }
}

}  // namespace zwrk::reminder
