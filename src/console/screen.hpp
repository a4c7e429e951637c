// SPDX-License-Identifier: MIT
#pragma once
// The 80x25 colour text screen as a value: cells of one code page 850 byte
// and a colour pair, a cursor, and the rules of writing, wrapping and
// scrolling. Nothing here knows a terminal exists.

#include <array>
#include <cstdint>

#include "common/screen_geometry.hpp"

namespace zwrk::console {

// A colour of the text-mode palette, 0-15, or the terminal's own default
// colour, which stands until the program sets one.
struct Colour {
    static constexpr std::int8_t terminalDefault = -1;
    std::int8_t index = terminalDefault;
    constexpr bool operator==(const Colour&) const = default;
    [[nodiscard]] constexpr bool isDefault() const { return index < 0; }
};

struct Attributes {
    Colour foreground;
    Colour background;
    constexpr bool operator==(const Attributes&) const = default;
};

struct Cell {
    unsigned char glyph = ' ';
    Attributes attributes;
    constexpr bool operator==(const Cell&) const = default;
};

using ScreenRow = std::array<Cell, screenColumns>;

// How a row's text goes on: as a line of its own (`none`), straight on in
// the next row (`direct`: the console wrapped at column 80), or in the
// next row after a space that a line break took (`space`). The screen
// looks the same either way; a display that writes the rows as lines of
// another width joins them back into one.
enum class Join : std::uint8_t { none, direct, space };

class Screen {
public:
    Screen() { blankAll(); }

    // The byte lands at the cursor in the current colours and moves the
    // cursor right; from column 80 it moves at once to column 1 of the next
    // row, scrolling on row 25. Bytes 7, 8, 10 and 13 act as controls.
    void write(unsigned char byte);
    void lineEnd();
    void clear();
    void goTo(Column column, Row row);
    void setTextColour(int colour);        // 0-15; blink is never set
    void setBackgroundColour(int colour);  // 0-7
    // The row of the last character written goes on in the next row: the
    // word-wrapping writer broke the line there.
    void continueLine(Join join);

    [[nodiscard]] Column column() const { return Column(cursorColumn_); }
    [[nodiscard]] Row row() const { return Row(cursorRow_); }
    [[nodiscard]] Attributes attributes() const { return current_; }
    [[nodiscard]] const Cell& cell(Column column, Row row) const {
        return cells_[static_cast<std::size_t>(row.value - 1)][static_cast<std::size_t>(column.value - 1)];
    }
    [[nodiscard]] const ScreenRow& rowCells(Row row) const { return cells_[static_cast<std::size_t>(row.value - 1)]; }
    [[nodiscard]] Join joinAfter(Row row) const { return joins_[static_cast<std::size_t>(row.value - 1)]; }

    // How many times the screen has scrolled, been cleared and rung the
    // bell since it was made: a display uses them to follow along.
    [[nodiscard]] std::uint64_t scrollCount() const { return scrolls_; }
    [[nodiscard]] std::uint64_t clearCount() const { return clears_; }
    [[nodiscard]] std::uint64_t bellCount() const { return bells_; }

    // True when writing `byte` now would scroll the top row off the screen
    // (a line end is byte 10).
    [[nodiscard]] bool scrollsAt(unsigned char byte) const;

    bool operator==(const Screen& other) const {
        return cells_ == other.cells_ && cursorColumn_ == other.cursorColumn_ && cursorRow_ == other.cursorRow_ &&
               current_ == other.current_;
    }

private:
    void blankAll();
    void nextRow();  // down one row, scrolling on row 25
    void scrollUp();

    std::array<ScreenRow, screenRows> cells_{};
    std::array<Join, screenRows> joins_{};
    int lastWrittenRow_ = 0;  // the row of the last character written; 0 when none is on the screen
    int cursorColumn_ = 1;
    int cursorRow_ = 1;
    Attributes current_{};
    std::uint64_t scrolls_ = 0;
    std::uint64_t clears_ = 0;
    std::uint64_t bells_ = 0;
};

}  // namespace zwrk::console
