// SPDX-License-Identifier: MIT
#include "console/console_services.hpp"

namespace zwrk::console {

// Text, line ends, clears and cursor moves change the screen model and then reach the display
// through changed(). Before a scroll the order turns round: scrolledOff must run while the model
// still holds its top row. While unseen_ is set, the display hears of neither.
void ConsoleServices::put(unsigned char byte) {
    if (screen_.scrollsAt(byte) && !unseen_) display_.scrolledOff(screen_);
    screen_.write(byte);
}

void ConsoleServices::newLine() {
    // A line end scrolls where a line feed would.
    if (screen_.scrollsAt('\n') && !unseen_) display_.scrolledOff(screen_);
    screen_.lineEnd();
}

void checkBreak(Keyboard& keyboard) {
    if (keyboard.breakRequested()) throw BreakRequested();
}

void ConsoleServices::checkBreak() {
    if (keyboard_.breakRequested()) reportBreak();
}

void ConsoleServices::reportBreak() {
    if (unseen_) throw BreakRequested();  // drawUnseen reports it on the model as it was
    // Goes through put, since writeText would find the same break again and recurse.
    put('^');
    put('C');
    newLine();
    display_.flush(screen_);
    throw BreakRequested();
}

void ConsoleServices::drawUnseen(const std::function<void()>& drawing) {
    const Screen before = screen_;
    unseen_ = true;
    try {
        drawing();
    } catch (const BreakRequested&) {
        unseen_ = false;
        // Takes back the cursor and colours too, so the "^C" lands where the run stood; unseen_ is
        // already false, so it is shown.
        screen_ = before;
        reportBreak();
    } catch (...) {
        unseen_ = false;
        throw;
    }
    unseen_ = false;
}

void ConsoleServices::writeText(std::string_view bytes) {
    checkBreak();
    for (const char c : bytes) put(static_cast<unsigned char>(c));
    changed();
}

void ConsoleServices::lineEnd() {
    checkBreak();
    newLine();
    changed();
}

void ConsoleServices::clearScreen() {
    screen_.clear();
    changed();
}

void ConsoleServices::goTo(Column column, Row row) {
    screen_.goTo(column, row);
    changed();
}

void ConsoleServices::textColour(int colour) { screen_.setTextColour(colour); }

void ConsoleServices::backgroundColour(int colour) { screen_.setBackgroundColour(colour); }

void ConsoleServices::readKey() {
    checkBreak();
    display_.flush(screen_);
    keyboard_.waitForKey();
    // Catches a break asked for during the wait, before the caller goes on.
    checkBreak();
}

}  // namespace zwrk::console
