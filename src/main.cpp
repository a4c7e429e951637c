// zwrk-birthdays: lists the birthdays of today, tomorrow, in two days and
// in a week from the address book in the current folder.

#include "database/file_access.hpp"
#include "reminder/run.hpp"
#include "terminal/terminal_session.hpp"

int main() {
    auto session = zwrk::terminal::openSession();
    zwrk::console::ConsoleServices console(session->display(), session->keyboard(), session->clock());
    zwrk::database::SystemFiles files;
    const int code = zwrk::reminder::runReminder(console, files);
    session->finish(console.screen());
    return code;
}
