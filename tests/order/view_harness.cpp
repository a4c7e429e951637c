// SPDX-License-Identifier: MIT
#include "order/view_harness.hpp"

#include <numeric>

#include "support/screen_text.hpp"

namespace zwrk::testing {

// Runs builds and sorts for the tests and records what they do to files and screen. The
// constructor marks the status rows and notes seeks; build and sortKeys then pass in a
// NotedProgress, which lets the real display draw and reads the result back from the screen.
// StatusWatch counts a blanking when the cursor arrives at column 3 of row 23, except from column
// 2, as happens when a caption line is written through it.
void StatusWatch::show(const console::Screen& screen) {
    const bool atStatusStart = screen.column() == Column(3) && screen.row() == Row(23);
    const bool cameFromLeft = lastColumn_ == Column(2) && lastRow_ == Row(23);
    if (atStatusStart && !cameFromLeft) ++blankings;
    lastColumn_ = screen.column();
    lastRow_ = screen.row();
}

std::ostream& operator<<(std::ostream& out, const ProgressCall& call) {
    return out << "(" << call.done << "/" << call.total << " \"" << call.caption << "\" bar " << call.barCells
               << (call.restBlank ? ", rest blank)" : ", rest not blank)");
}

// Takes columns 2 to 79 and trims the blanks at both ends. A blank line gives an empty string.
std::string captionOf(const console::Screen& screen) {
    const std::string line = rowText(screen, 23).substr(1, 78);
    const auto first = line.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return line.substr(first, line.find_last_not_of(' ') - first + 1);
}

// Counts from column 3 and stops at the first cell with another glyph or colour, so cells after a
// gap aren't counted.
int barCellsOf(const console::Screen& screen) {
    const console::Attributes yellowOnBlack{console::Colour{14}, console::Colour{0}};
    int cells = 0;
    for (int c = 3; c <= 78; ++c) {
        const console::Cell& cell = screen.cell(Column(c), Row(24));
        if (cell.glyph != barGlyph || cell.attributes != yellowOnBlack) break;
        ++cells;
    }
    return cells;
}

// Both ends are included. A range with from above to is blank, which passDone relies on for a full
// bar: 76 cells ask for 79 to 78.
bool blankInBlack(const console::Screen& screen, int row, int from, int to) {
    const console::Cell blank{' ', {console::Colour{0}, console::Colour{0}}};
    for (int c = from; c <= to; ++c)
        if (screen.cell(Column(c), Row(row)) != blank) return false;
    return true;
}

void markStatusRows(console::ConsoleServices& console) {
    // Colours other than black on black, so that an untouched cell can't pass for a blanked one.
    console.textColour(7);
    console.backgroundColour(1);
    console.goTo(Column(1), Row(23));
    console.writeText(std::string(2 * screenColumns, mark));  // ends at (1,25): no scroll
    console.goTo(Column(1), Row(1));
}

ViewHarness::ViewHarness() {
    markStatusRows(console);
    files.observe([this](const FileCall& call) {
        if (call.step == FileStep::seek) seeks.push_back(call.offset);
    });
}

void ViewHarness::write(const std::vector<Person>& people) { writeDatabase(dir / "zwrk1_2.dat", people); }

void NotedProgress::passDone(std::uint16_t done, std::uint16_t total) {
    // Must draw first, since everything noted below is read from the screen.
    display_.passDone(done, total);
    const console::Screen& screen = harness_.console.screen();
    const int bar = barCellsOf(screen);
    harness_.calls.push_back({done, total, captionOf(screen), bar, blankInBlack(screen, 24, 3 + bar, 78)});
}

void ViewHarness::build(std::int16_t lastPosition) {
    NotedProgress progress(*this);
    order::buildBirthdayView(view, lastPosition, files, currentRecord, &progress);
}

std::vector<std::int16_t> ViewHarness::build(const std::vector<Person>& people) {
    write(people);
    build(static_cast<std::int16_t>(static_cast<int>(people.size()) - 1));
    return view.viewIndex;
}

void ViewHarness::sortKeys(const std::vector<order::BirthdayKey>& keys) {
    view.viewKeys = keys;
    view.viewIndex.resize(keys.size());
    // The sort only rearranges the numbers it finds, so the view has to start in record order.
    std::iota(view.viewIndex.begin(), view.viewIndex.end(), std::int16_t{0});
    NotedProgress progress(*this);
    order::sortView(view, static_cast<std::int16_t>(static_cast<int>(keys.size()) - 1), &progress);
}

}  // namespace zwrk::testing
