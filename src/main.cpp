// zwrk-birthdays: lists the birthdays of today, tomorrow, in two days and
// in a week from the address book in the current folder.

#include <unistd.h>

#include <csignal>
#include <string>
#include <string_view>

#include "database/file_access.hpp"
#include "reminder/run.hpp"
#include "terminal/output_charset.hpp"
#include "terminal/terminal_session.hpp"
#include "terminal/tty.hpp"

namespace {

// German, as everything the program says.
constexpr std::string_view usage =
    "Aufruf: zwrk-birthdays [--help | --version]\n"  // usage
    "\n"
    "Zeigt, wer heute, morgen, in zwei Tagen und in einer Woche Geburtstag hat,\n"  // shows whose birthday is ...
    "aus der Zettelwerk-Datenbankdatei zwrk1_2.dat im aktuellen Ordner, und\n"      // from the database in this folder
    "wartet dann auf eine Taste.\n"                                                 // then waits for a key
    "\n"
    "Geht die Ausgabe nicht an ein Terminal, erscheinen die Meldungen als\n"  // not a terminal: plain text,
    "reiner Text, und es wird nicht auf eine Taste gewartet.\n"               // and no key is waited for
    "\n"
    "  --help     diese Hilfe zeigen\n"    // show this help
    "  --version  die Version zeigen\n";  // show the version

constexpr std::string_view version = "zwrk-birthdays " ZWRK_VERSION "\n";

int say(std::string_view text) {
    using zwrk::terminal::OutputCharset;
    OutputCharset charset = OutputCharset::ofUserLocale(OutputCharset::Fit::text);
    std::string bytes = charset.convert(text);
    bytes += charset.finish();
    return zwrk::terminal::tty::writeAll(STDOUT_FILENO, bytes) ? 0 : zwrk::terminal::exitOutputFailed;
}

}  // namespace

int main(int argc, char** argv) {
    // A closed pipe is a write error like any other, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);
    // Every other argument is ignored.
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help") return say(usage);
        if (argument == "--version") return say(version);
    }

    auto session = zwrk::terminal::openSession();
    zwrk::console::ConsoleServices console(session->display(), session->keyboard(), session->clock());
    session->watch(console.screen());
    zwrk::database::SystemFiles files;
    const int code = zwrk::reminder::runReminder(console, files);
    return session->finish(console.screen(), code);
}
