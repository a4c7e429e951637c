// SPDX-License-Identifier: MIT
// Fuzz target: writeWrapped on arbitrary text, cursor and parameters.
//
// Input: nine control bytes, then the text (its first 255 bytes).
//   0 leftColumn, 1 row, 3 width, 5 firstLineOffset: passed as they are,
//     unless bit 0 of byte 8 is set: then the call is made as the notices
//     make it (column 1, the cursor's row, 80 columns, the cursor's column
//     minus 1)
//   2, 4 unused, so that the seeds keep their meaning
//   6 the cursor's column (modulo 80), 7 its row (modulo 25) before the call
//   8 flags
//
// Checked for every input: no crash, no undefined behaviour, no leak, the
// cursor on the screen after every change. For a text without control
// bytes, in lines that fit the screen and starting on a row of it, also:
// every character but the break spaces reaches the screen, in order, none
// lost to an overwrite or to a scroll too many; nothing lands left of the
// left column; what the screen showed before the call's first column stays,
// moved up only by the scrolls; and the cursor ends right after the text's
// last character.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "checks.hpp"
#include "support/scripted.hpp"
#include "textutil/wrapped_writer.hpp"

namespace {

using namespace zwrk;
using fuzzing::check;

constexpr std::size_t controlBytes = 9;
constexpr int writerColour = 5;  // only the call under test writes in it
constexpr unsigned char earlier = '.';

bool hasControlBytes(std::string_view text) {
    for (const char c : text) {
        if (c == 7 || c == 8 || c == 10 || c == 13) return true;
    }
    return false;
}

std::string withoutSpaces(std::string_view text) {
    std::string kept;
    for (const char c : text) {
        if (c != ' ') kept.push_back(c);
    }
    return kept;
}

// The non-space glyphs of the call's colour in `row`, left to right.
void collectWritten(const console::ScreenRow& row, std::string& into) {
    for (const console::Cell& cell : row) {
        if (cell.attributes.foreground.index == writerColour && cell.glyph != ' ')
            into.push_back(static_cast<char>(cell.glyph));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < controlBytes) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data + controlBytes), size - controlBytes);
    const Text text(bytes);

    fuzzing::CheckingDisplay display;
    console::ScriptedKeyboard keyboard;
    console::FixedClock clock(SystemDate{2024, 6, 17, 1});
    console::ConsoleServices console(display, keyboard, clock);

    // Earlier text everywhere, so that an overwrite of it shows too.
    for (int r = 1; r <= screenRows; ++r) {
        console.goTo(Column(1), Row(r));
        console.writeText(std::string(screenColumns - (r == screenRows ? 1 : 0), static_cast<char>(earlier)));
    }
    std::string written;  // the call's glyphs in reading order, scrolled-off rows first
    display.onScrolledOff = [&](const console::ScreenRow& row) { collectWritten(row, written); };
    console.goTo(Column(data[6] % screenColumns + 1), Row(data[7] % screenRows + 1));
    console.textColour(writerColour);

    const bool asTheNotices = (data[8] & 1) != 0;
    std::uint8_t left = data[0], row = data[1], width = data[3], offset = data[5];
    if (asTheNotices) {
        left = 1;
        row = static_cast<std::uint8_t>(console.whereRow().value);
        width = screenColumns;
        offset = static_cast<std::uint8_t>(console.whereColumn().value - 1);
    }

    const console::Screen before = console.screen();
    textutil::writeWrapped(console, left, row, width, text, offset);

    const console::Screen& screen = console.screen();
    check(fuzzing::onScreen(screen), "cursor off the screen at the end");

    // A sane caller: lines within the screen, the first on a row of it and
    // its offset within the line.
    const bool withinScreen = left >= 1 && width >= 1 && left + width - 1 <= screenColumns && row >= 1 &&
                              row <= screenRows && offset <= width;
    if (hasControlBytes(text.view()) || !withinScreen) return 0;

    const auto scrolls = static_cast<int>(screen.scrollCount() - before.scrollCount());
    const int firstRow = row - scrolls;  // where the call's first line is now
    for (int r = 1; r < firstRow; ++r)
        check(screen.rowCells(Row(r)) == before.rowCells(Row(r + scrolls)), "a row above the text changed");
    if (firstRow >= 1) {
        for (int c = 1; c < left + offset && c <= screenColumns; ++c)
            check(screen.cell(Column(c), Row(firstRow)) == before.cell(Column(c), Row(row)),
                  "the text overwrote what stood before it on its first row");
    }

    for (int r = 1; r <= screenRows; ++r) collectWritten(screen.rowCells(Row(r)), written);
    check(written == withoutSpaces(text.view()), "a character of the text was lost, doubled or moved");
    for (int r = 1; r <= screenRows; ++r) {
        for (int c = 1; c < left; ++c) {
            const console::Cell& cell = screen.cell(Column(c), Row(r));
            check(cell.glyph == ' ' || cell.attributes.foreground.index != writerColour,
                  "written left of the left column");
        }
    }
    if (!text.empty() && text[text.length() - 1] != ' ') {
        int c = screen.column().value - 1, r = screen.row().value;
        if (c == 0) {
            c = screenColumns;
            --r;
        }
        check(r >= 1, "the cursor is not after the text");
        const console::Cell& last = screen.cell(Column(c), Row(r));
        check(last.glyph == text[text.length() - 1] && last.attributes.foreground.index == writerColour,
              "the cursor is not right after the text's last character");
    }
    return 0;
}
