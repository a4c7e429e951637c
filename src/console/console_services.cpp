#include "console/console_services.hpp"

namespace zwrk::console {

void ConsoleServices::checkBreak() {
    if (!keyboard_.breakRequested()) return;
    screen_.write("^C");
    screen_.lineEnd();
    display_.flush(screen_);
    throw BreakRequested();
}

void ConsoleServices::writeText(std::string_view bytes) {
    checkBreak();
    screen_.write(bytes);
    changed();
}

void ConsoleServices::lineEnd() {
    checkBreak();
    screen_.lineEnd();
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
    checkBreak();
}

}  // namespace zwrk::console
