// SPDX-License-Identifier: MIT
// zwrk-birthdays: the birthdays of the address book in the current folder,
// on the terminal, as lines, as a calendar file or in a CalDAV calendar, or
// as a desktop notification. The command line and the runs are src/app's;
// here is only the last handler.

#include <unistd.h>

#include <new>
#include <string_view>

#include "app/app.hpp"
#include "common/exit_codes.hpp"
#include "terminal/tty.hpp"

namespace {

// Whatever the run had no answer for (memory running short, say) ends here,
// never in std::terminate: by then the unwinding has given the terminal
// back. The line is plain ASCII, written without converting or allocating.
int internalFailure(std::string_view line) {
    (void)zwrk::terminal::tty::writeAll(STDERR_FILENO, line);
    return zwrk::exitInternalError;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return zwrk::app::run(argc, argv);
    } catch (const std::bad_alloc&) {
        return internalFailure("zwrk-birthdays: Der Arbeitsspeicher reicht nicht aus.\n");  // out of memory
    } catch (...) {
        // internal error, the run broken off
        return internalFailure("zwrk-birthdays: Interner Fehler, der Lauf wurde abgebrochen.\n");
    }
}
