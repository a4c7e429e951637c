// SPDX-License-Identifier: MIT
// The 80x25 screen model: writing, wrapping, scrolling, line ends, the
// control bytes, clearing, cursor moves and colours.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/screen.hpp"
#include "support/screen_text.hpp"

namespace zwrk::console {
namespace {

using testing::dump;
using testing::rowText;
using testing::writeBytes;

const std::string blankRow(screenColumns, ' ');

// Every row labelled "Rnn" in columns 1-3, so that a scroll shows in which
// row each one ends up.
Screen labelledScreen() {
    // Three characters a row never reach column 80, so filling row 25 scrolls nothing. The cursor
    // is left in column 4 of row 25 and the scroll count at 0, which lets a test count its own
    // scrolls from there.
    Screen screen;
    for (int r = 1; r <= screenRows; ++r) {
        screen.goTo(Column(1), Row(r));
        writeBytes(screen, (r < 10 ? "R0" : "R") + std::to_string(r));
    }
    return screen;
}

std::string labelOf(int row) { return (row < 10 ? "R0" : "R") + std::to_string(row); }

// The glyphs of `row` from `column` on, as many as `text` has.
std::string textAt(const Screen& screen, int column, int row, std::size_t length) {
    // Columns count from 1 and string positions from 0: column 80 is position 79. substr cuts the
    // length at the end of the row, so a text expected to run past column 80 comes back short and
    // the comparison fails.
    return rowText(screen, row).substr(static_cast<std::size_t>(column - 1), length);
}

// Row comes before column here, the other way round from WriteCase, so {24, 80, "x"} means row 24,
// column 80.
struct Expect {
    int row;
    int column;
    std::string text;
};

// One write and its outcome: the cursor is placed, the bytes are written, the line end follows if
// asked for, then the cursor and the listed cells are compared. Cells not listed go unchecked.
struct WriteCase {
    const char* what;
    int column, row;  // cursor before
    std::string bytes;
    bool lineEnd;  // a line end after the bytes
    int wantColumn, wantRow;
    std::vector<Expect> cells;
};

const std::string eighty(screenColumns, 'y');

TEST(ScreenWrite, WrapScrollLineEndAndControlBytes) {
    // A wrap happens as soon as column 80 is filled, not when the next character comes, and that
    // explains the less obvious cases. Ten digits from 75,25 put 012345 in columns 75 to 80,
    // scroll, and leave 6789 in the new row 25 with the cursor in column 5. Eighty characters and
    // a line end step from row 3 to 4 and then 5, so row 4 keeps its label; from row 25 they
    // scroll twice and the text ends in row 23. A byte 8 after a wrap finds the cursor in column 1
    // and stays there.
    const std::vector<WriteCase> cases = {
        {"character in column 80 wraps at once", 80, 3, "x", false, 1, 4, {{3, 80, "x"}, {4, 1, "R04"}}},
        {"next character lands in column 1", 79, 3, "abc", false, 2, 4, {{3, 79, "ab"}, {4, 1, "c04"}}},
        {"80 characters fill a row", 1, 3, eighty, false, 1, 4, {{3, 1, eighty}, {4, 1, "R04"}}},
        {"81st character starts the next row", 1, 3, eighty + "z", false, 2, 4, {{3, 1, eighty}, {4, 1, "z04"}}},
        {"column 80 of row 25 scrolls at once",
         80,
         25,
         "x",
         false,
         1,
         25,
         {{1, 1, "R02"}, {24, 1, "R25"}, {24, 80, "x"}, {25, 1, blankRow}}},
        {"text running past row 25 scrolls",
         75,
         25,
         "0123456789",
         false,
         5,
         25,
         {{23, 1, "R24"}, {24, 75, "012345"}, {25, 1, "6789 "}}},
        {"line end: column 1 of the next row", 10, 3, "", true, 1, 4, {{3, 1, "R03"}, {4, 1, "R04"}}},
        {"line end on row 25 scrolls", 10, 25, "", true, 1, 25, {{1, 1, "R02"}, {24, 1, "R25"}, {25, 1, blankRow}}},
        {"line end after column 80 skips one row",
         1,
         3,
         eighty,
         true,
         1,
         5,
         {{3, 1, eighty}, {4, 1, "R04" + std::string(77, ' ')}, {5, 1, "R05"}}},
        {"line end after column 80 of row 25",
         1,
         25,
         eighty,
         true,
         1,
         25,
         {{21, 1, "R23"}, {22, 1, "R24"}, {23, 1, eighty}, {24, 1, blankRow}, {25, 1, blankRow}}},
        {"7 rings and shows nothing", 10, 3, "\a", false, 10, 3, {{3, 9, "   "}}},
        {"8 moves one column left", 10, 3, "\b", false, 9, 3, {{3, 9, "   "}}},
        {"8 in column 1 stays", 1, 3, "\b", false, 1, 3, {{3, 1, "R03"}, {2, 1, "R02"}}},
        {"8 then a character overwrites", 10, 3, "ab\bX", false, 12, 3, {{3, 10, "aX "}}},
        {"8 after a wrap stays on the new row", 80, 3, "x\b", false, 1, 4, {{3, 80, "x"}, {4, 1, "R04"}}},
        {"10 moves down, column kept", 10, 3, "\n", false, 10, 4, {{3, 10, " "}, {4, 10, " "}}},
        {"10 on row 25 scrolls, column kept", 10, 25, "\n", false, 10, 25, {{24, 1, "R25"}, {25, 1, blankRow}}},
        {"13 goes to column 1", 10, 3, "\r", false, 1, 3, {{3, 1, "R03"}}},
        {"13 then a character overwrites column 1", 10, 3, "ab\rX", false, 2, 3, {{3, 1, "X03"}, {3, 10, "ab"}}},
        {"13 10 on row 25", 10, 25, "ab\r\n", false, 1, 25, {{24, 1, "R25"}, {24, 10, "ab"}, {25, 1, blankRow}}},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.what);
        Screen screen = labelledScreen();
        screen.goTo(Column(c.column), Row(c.row));
        writeBytes(screen, c.bytes);
        if (c.lineEnd) screen.lineEnd();
        EXPECT_EQ(screen.column(), Column(c.wantColumn)) << dump(screen);
        EXPECT_EQ(screen.row(), Row(c.wantRow)) << dump(screen);
        for (const Expect& e : c.cells) {
            EXPECT_EQ(textAt(screen, e.column, e.row, e.text.size()), e.text)
                << "row " << e.row << " column " << e.column << "\n"
                << dump(screen);
        }
    }
}

TEST(ScreenWrite, EveryByteButTheFourControlsIsAGlyph) {
    // An int counter, since an unsigned char would wrap from 255 to 0 and the loop would not end.
    for (int b = 0; b <= 255; ++b) {
        SCOPED_TRACE("byte " + std::to_string(b));
        Screen screen;
        screen.goTo(Column(5), Row(5));
        screen.write(static_cast<unsigned char>(b));
        const bool control = b == 7 || b == 8 || b == 10 || b == 13;
        if (control) {
            EXPECT_EQ(screen.cell(Column(5), Row(5)).glyph, ' ');
        } else {
            // Bytes from 128 up must come back as 128 to 255, not as negative numbers, so the
            // glyph is compared with the int.
            EXPECT_EQ(screen.cell(Column(5), Row(5)).glyph, b);
            EXPECT_EQ(screen.column(), Column(6));
        }
        EXPECT_EQ(screen.bellCount(), b == 7 ? 1U : 0U);
    }
}

TEST(ScreenWrite, AScrollMovesCellsWithTheirColoursAndBlanksTheBottomRowInTheCurrentColours) {
    Screen screen = labelledScreen();
    screen.setTextColour(10);
    screen.goTo(Column(20), Row(25));
    writeBytes(screen, "gruen");
    // The colours change between the text and the scroll, which separates the two rules: moved
    // cells keep colour 10 on the default background, while the fresh bottom row takes 14 on 1.
    screen.setTextColour(14);
    screen.setBackgroundColour(1);
    // Asking must not scroll by itself; the count of 1 at the end holds only if the line end did
    // it alone.
    EXPECT_TRUE(screen.scrollsAt('\n'));
    screen.lineEnd();

    const Attributes green{Colour{10}, Colour{}};
    const Attributes yellowOnBlue{Colour{14}, Colour{1}};
    EXPECT_EQ(textAt(screen, 20, 24, 5), "gruen");
    for (int c = 20; c < 25; ++c) EXPECT_EQ(screen.cell(Column(c), Row(24)).attributes, green);
    EXPECT_EQ(screen.cell(Column(1), Row(24)).attributes, Attributes{});
    for (const Cell& cell : screen.rowCells(Row(25))) EXPECT_EQ(cell, (Cell{' ', yellowOnBlue}));
    for (int r = 1; r <= 23; ++r) EXPECT_EQ(textAt(screen, 1, r, 3), labelOf(r + 1));
    EXPECT_EQ(screen.scrollCount(), 1U);
}

// What a display is told in advance: which byte, written now, scrolls.
TEST(ScreenWrite, ScrollsAtNamesTheBytesThatScroll) {
    struct Case {
        int column, row;
        unsigned char byte;
        bool scrolls;
    };
    // A line feed scrolls from columns 1 and 80 of row 25 alike, a glyph from column 80 but not
    // from 79, and the bytes 7, 8 and 13 not even there. On row 24 neither a glyph nor a line feed
    // scrolls.
    const Case cases[] = {
        {80, 25, 'x', true},   {80, 25, '\n', true}, {1, 25, '\n', true},  {80, 25, '\a', false}, {80, 25, '\b', false},
        {80, 25, '\r', false}, {79, 25, 'x', false}, {80, 24, 'x', false}, {80, 24, '\n', false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.column) + "," + std::to_string(c.row) + " byte " + std::to_string(c.byte));
        Screen screen;
        screen.goTo(Column(c.column), Row(c.row));
        EXPECT_EQ(screen.scrollsAt(c.byte), c.scrolls);
        const std::uint64_t before = screen.scrollCount();
        screen.write(c.byte);
        EXPECT_EQ(screen.scrollCount() - before, c.scrolls ? 1U : 0U);
    }
}

TEST(ScreenClear, EveryCellBlankInTheCurrentColoursAndCursorHome) {
    struct Case {
        const char* what;
        int text, background;  // -1: not set
    };
    const Case cases[] = {
        {"default colours", -1, -1}, {"text colour only", 14, -1}, {"background only", -1, 4}, {"both", 10, 1},
        {"black on black", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Screen screen = labelledScreen();
        screen.goTo(Column(40), Row(12));
        // Zero is a real colour, black, so -1 marks a call left out, and that call is skipped to
        // keep the default.
        if (c.text >= 0) screen.setTextColour(c.text);
        if (c.background >= 0) screen.setBackgroundColour(c.background);
        writeBytes(screen, "text");
        screen.clear();
        // A case value of -1 goes straight into Colour, so the comparison relies on Colour{-1}
        // being equal to the default colour.
        const Cell blank{
            ' ', Attributes{Colour{static_cast<std::int8_t>(c.text)}, Colour{static_cast<std::int8_t>(c.background)}}};
        // Counts the bad cells among 2000 and reports once, instead of one failure with a dump for
        // each.
        int wrong = 0;
        for (int r = 1; r <= screenRows; ++r)
            for (const Cell& cell : screen.rowCells(Row(r))) wrong += cell == blank ? 0 : 1;
        EXPECT_EQ(wrong, 0) << dump(screen);
        EXPECT_EQ(screen.column(), Column(1));
        EXPECT_EQ(screen.row(), Row(1));
        EXPECT_EQ(screen.clearCount(), 1U);
    }
}

TEST(ScreenGoTo, MovesTheCursorAndIgnoresPositionsOffTheScreen) {
    struct Case {
        int column, row;
        int wantColumn, wantRow;
    };
    const Case cases[] = {
        {1, 1, 1, 1}, {80, 25, 80, 25}, {80, 1, 80, 1}, {1, 25, 1, 25}, {40, 12, 40, 12},
        {0, 5, 7, 3}, {81, 5, 7, 3},    {5, 0, 7, 3},   {5, 26, 7, 3},  {-1, -1, 7, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.column) + "," + std::to_string(c.row));
        Screen screen;
        // A start other than home shows that a refused move leaves the cursor alone. The whole
        // move is dropped, not clamped: 81,5 keeps column 7 and also row 3, though row 5 alone
        // would be valid.
        screen.goTo(Column(7), Row(3));
        screen.goTo(Column(c.column), Row(c.row));
        EXPECT_EQ(screen.column(), Column(c.wantColumn));
        EXPECT_EQ(screen.row(), Row(c.wantRow));
    }
}

TEST(ScreenColours, TerminalDefaultsUntilTheFirstColourCall) {
    Screen screen;
    writeBytes(screen, "vorher");
    EXPECT_TRUE(screen.attributes().foreground.isDefault());
    EXPECT_TRUE(screen.attributes().background.isDefault());
    for (int c = 1; c <= 6; ++c) EXPECT_EQ(screen.cell(Column(c), Row(1)).attributes, Attributes{});

    screen.setTextColour(9);
    writeBytes(screen, "nachher");
    const Attributes blueOnDefault{Colour{9}, Colour{}};
    for (int c = 7; c <= 13; ++c) EXPECT_EQ(screen.cell(Column(c), Row(1)).attributes, blueOnDefault);
    // Cells written before keep their colours.
    EXPECT_EQ(screen.cell(Column(6), Row(1)).attributes, Attributes{});
}

TEST(ScreenColours, TextColourSetsOnlyTheForegroundWithoutBlink) {
    struct Case {
        int colour, want;
    };
    // 16 and up would be blink in text mode; blink is never set.
    const Case cases[] = {{0, 0},   {6, 6},  {7, 7},   {9, 9},         {10, 10}, {14, 14},
                          {15, 15}, {16, 0}, {30, 14}, {128 + 14, 14}, {255, 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE("text colour " + std::to_string(c.colour));
        Screen screen;
        // Set first and to something other than the default, so that a text colour call touching
        // the background would show.
        screen.setBackgroundColour(3);
        screen.setTextColour(c.colour);
        // The wanted value is the low four bits of the argument: 30 is 16 + 14 and gives 14, 255
        // gives 15.
        EXPECT_EQ(screen.attributes(), (Attributes{Colour{static_cast<std::int8_t>(c.want)}, Colour{3}}));
        writeBytes(screen, "a");
        EXPECT_EQ(screen.cell(Column(1), Row(1)).attributes, screen.attributes());
    }
}

TEST(ScreenColours, BackgroundSetsOnlyTheBackgroundFromEightColours) {
    struct Case {
        int colour, want;
    };
    // Only the low three bits count: 8 gives 0, 15 gives 7 and 255 gives 7.
    const Case cases[] = {{0, 0}, {1, 1}, {7, 7}, {8, 0}, {15, 7}, {255, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE("background " + std::to_string(c.colour));
        Screen screen;
        screen.setTextColour(14);
        screen.setBackgroundColour(c.colour);
        EXPECT_EQ(screen.attributes(), (Attributes{Colour{14}, Colour{static_cast<std::int8_t>(c.want)}}));
    }
    // A screen with no text colour set, as the loop above sets 14 and could not show the default
    // surviving.
    Screen untouched;
    untouched.setBackgroundColour(2);
    EXPECT_TRUE(untouched.attributes().foreground.isDefault()) << "the foreground stays the terminal's own";
}

}  // namespace
}  // namespace zwrk::console
