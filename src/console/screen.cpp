// SPDX-License-Identifier: MIT
#include "console/screen.hpp"

#include <algorithm>

namespace zwrk::console {

namespace {
// Holds the cursor inside 80x25, which lets write index the cells unchecked: goTo ignores
// positions outside, and nextRow scrolls instead of passing row 25. Wrapping, line feeds and line
// ends all go through nextRow, and a scroll moves the joins and lastWrittenRow_ up along with the
// cells.
constexpr unsigned char bell = 7;
constexpr unsigned char backspace = 8;
constexpr unsigned char lineFeed = 10;
constexpr unsigned char carriageReturn = 13;
}  // namespace

void Screen::blankAll() {
    for (auto& row : cells_) row.fill(Cell{' ', current_});
    joins_.fill(Join::none);
    lastWrittenRow_ = 0;
}

void Screen::write(unsigned char byte) {
    switch (byte) {
        case bell:
            ++bells_;
            return;
        case backspace:
            if (cursorColumn_ > 1) --cursorColumn_;
            return;
        case lineFeed:
            nextRow();
            return;
        case carriageReturn:
            cursorColumn_ = 1;
            return;
        default:
            break;
    }
    cells_[static_cast<std::size_t>(cursorRow_ - 1)][static_cast<std::size_t>(cursorColumn_ - 1)] =
        Cell{byte, current_};
    lastWrittenRow_ = cursorRow_;
    joins_[static_cast<std::size_t>(cursorRow_ - 1)] = Join::none;
    if (cursorColumn_ < screenColumns) {
        ++cursorColumn_;
    } else {
        // Marked before nextRow, so that a scroll carries the mark along: set on row 25, it ends
        // on row 24 with its text.
        joins_[static_cast<std::size_t>(cursorRow_ - 1)] = Join::direct;
        cursorColumn_ = 1;
        nextRow();
    }
}

void Screen::lineEnd() {
    cursorColumn_ = 1;
    nextRow();
}

void Screen::nextRow() {
    if (cursorRow_ < screenRows)
        ++cursorRow_;
    else
        scrollUp();
}

bool Screen::scrollsAt(unsigned char byte) const {
    if (cursorRow_ < screenRows) return false;
    if (byte == lineFeed) return true;
    const bool control = byte == bell || byte == backspace || byte == carriageReturn;
    // Must agree with write: on row 25 an 'A' scrolls at column 80, but not at column 79.
    return !control && cursorColumn_ == screenColumns;
}

void Screen::scrollUp() {
    std::move(cells_.begin() + 1, cells_.end(), cells_.begin());
    cells_.back().fill(Cell{' ', current_});
    std::move(joins_.begin() + 1, joins_.end(), joins_.begin());
    joins_.back() = Join::none;
    // Follows the text up, 25 to 24; from 1 it becomes 0, and continueLine then does nothing, as
    // the row is gone.
    if (lastWrittenRow_ > 0) --lastWrittenRow_;
    ++scrolls_;
}

void Screen::clear() {
    blankAll();
    cursorColumn_ = 1;
    cursorRow_ = 1;
    ++clears_;
}

void Screen::goTo(Column column, Row row) {
    // Positions off the screen are ignored, as a text console does.
    if (column.value < 1 || column.value > screenColumns || row.value < 1 || row.value > screenRows) return;
    cursorColumn_ = column.value;
    cursorRow_ = row.value;
}

void Screen::continueLine(Join join) {
    if (lastWrittenRow_ > 0) joins_[static_cast<std::size_t>(lastWrittenRow_ - 1)] = join;
}

// The mask keeps the index in 0-15 (17 gives 1), so no value set here can turn into the negative
// terminal default.
void Screen::setTextColour(int colour) { current_.foreground.index = static_cast<std::int8_t>(colour & 0x0F); }

void Screen::setBackgroundColour(int colour) { current_.background.index = static_cast<std::int8_t>(colour & 0x07); }

}  // namespace zwrk::console
