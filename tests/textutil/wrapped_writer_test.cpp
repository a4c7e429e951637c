// SPDX-License-Identifier: MIT
#include "textutil/wrapped_writer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "support/screen_text.hpp"
#include "support/scripted.hpp"

namespace zwrk::textutil {
namespace {

using console::Screen;

// The writer's text goes out in this colour and everything written before
// the call in the console's first colours, so that a space the writer put on
// a blank cell still shows.
constexpr int writerColour = 14;

const std::string piece = " Geburtstag und wird";

std::string letters(std::size_t n, char first = 'a') {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s.push_back(static_cast<char>(first + i % 26));
    return s;
}

// A space and ten groups of nine letters, separated by single spaces.
std::string tenGroups() {
    std::string s;
    for (int g = 0; g < 10; ++g) s += " " + std::string(9, static_cast<char>('a' + g));
    return s;
}
std::string groups(int from, int to) {  // groups from..to of tenGroups(), 0-based, joined by spaces
    std::string s;
    for (int g = from; g <= to; ++g) s += (g > from ? " " : "") + std::string(9, static_cast<char>('a' + g));
    return s;
}

struct Scene {
    console::ScriptedConsole sc{{2024, 5, 17, 5}};
    console::ConsoleServices& con = sc.console;

    // Every row above `row` carries its own mark and `row` is taken up to
    // the column before `column`; the cursor then stands at (column, row).
    void prepare(int column, int row) {
        for (int r = 1; r < row; ++r) {
            con.goTo(Column(1), Row(r));
            con.writeText("row " + std::to_string(r) + std::string(static_cast<std::size_t>(r), '*'));
        }
        con.goTo(Column(1), Row(row));
        con.writeText(std::string(static_cast<std::size_t>(column - 1), '#'));
        con.goTo(Column(column), Row(row));
        con.textColour(writerColour);
    }

    // As the notices call it: at the cursor, lines of 80 columns from column 1.
    void writeAtCursor(const std::string& text) {
        const auto row = static_cast<std::uint8_t>(con.whereRow().value);
        const auto offset = static_cast<std::uint8_t>(con.whereColumn().value - 1);
        writeWrapped(con, 1, row, 80, Text(text), offset);
    }
};

// One row of the screen: its glyphs, and 'w' for each cell in the writer's
// colour ('.' for the others).
struct RowImage {
    std::string glyphs;
    std::string written;
    bool operator==(const RowImage&) const = default;
};
void PrintTo(const RowImage& row, std::ostream* out) {
    *out << "\n  \"" << row.glyphs << "\"\n  \"" << row.written << "\"";
}

std::vector<RowImage> imageOf(const Screen& screen) {
    std::vector<RowImage> rows;
    for (int r = 1; r <= screenRows; ++r) {
        RowImage row{testing::rowText(screen, r), std::string(80, '.')};
        for (int c = 1; c <= screenColumns; ++c)
            if (screen.cell(Column(c), Row(r)).attributes.foreground.index == writerColour)
                row.written[static_cast<std::size_t>(c - 1)] = 'w';
        rows.push_back(row);
    }
    return rows;
}

struct Placed {
    int column;
    int row;  // after any scrolling
    std::string text;
};

// The screen before the call, scrolled `scrolls` times (a new row comes in
// blank in the writer's colour), with `placed` written over it.
std::vector<RowImage> expectedImage(std::vector<RowImage> rows, int scrolls, const std::vector<Placed>& placed) {
    for (int i = 0; i < scrolls; ++i) {
        rows.erase(rows.begin());
        rows.push_back({std::string(80, ' '), std::string(80, 'w')});
    }
    for (const Placed& p : placed) {
        auto& row = rows[static_cast<std::size_t>(p.row - 1)];
        row.glyphs.replace(static_cast<std::size_t>(p.column - 1), p.text.size(), p.text);
        row.written.replace(static_cast<std::size_t>(p.column - 1), p.text.size(), p.text.size(), 'w');
    }
    return rows;
}

struct Example {
    const char* what;
    int column;
    int row;
    std::string text;
    std::vector<Placed> placed;
    int endColumn;
    int endRow;
    int scrolls;
};

const std::string L100 = letters(100);
const std::string L255 = letters(255);
const std::string S255(255, ' ');
const std::string S80(80, ' ');

const std::vector<Example>& examples() {
    static const std::vector<Example> all = {
        // " Geburtstag und wird" has spaces in positions 1, 12 and 16.
        {"fits in the rest of the line", 30, 5, piece, {{30, 5, piece}}, 50, 5, 0},
        {"exactly fills the line", 61, 5, piece, {{61, 5, piece}}, 1, 6, 0},
        {"break space one past the edge", 66, 5, piece, {{66, 5, " Geburtstag und"}, {1, 6, "wird"}}, 5, 6, 0},
        {"break before the edge", 63, 5, piece, {{63, 5, " Geburtstag und"}, {1, 6, "wird"}}, 5, 6, 0},
        {"break on the leading space", 75, 5, piece, {{1, 6, "Geburtstag und wird"}}, 20, 6, 0},
        {"first-line offset 79", 80, 5, piece, {{1, 6, "Geburtstag und wird"}}, 20, 6, 0},
        {"ten groups from column 30",
         30,
         5,
         tenGroups(),
         {{30, 5, " " + groups(0, 4)}, {1, 6, groups(5, 9)}},
         50,
         6,
         0},
        {"long word after a leading space",
         1,
         10,
         " " + L100,
         {{1, 11, L100.substr(0, 80)}, {1, 12, L100.substr(80)}},
         21,
         12,
         0},
        {"space after the cut is dropped",
         1,
         10,
         " " + L100.substr(0, 80) + " xy",
         {{1, 11, L100.substr(0, 80)}, {1, 12, "xy"}},
         3,
         12,
         0},
        {"space before the break space is kept",
         1,
         5,
         letters(70) + "  " + letters(20, 'A'),
         {{1, 5, letters(70) + " "}, {1, 6, letters(20, 'A')}},
         21,
         6,
         0},
        {"second space after a full line starts the next",
         1,
         5,
         "ab " + letters(77) + "  cd",
         {{1, 5, "ab " + letters(77)}, {1, 6, " cd"}},
         4,
         6,
         0},

        // At the bottom of the screen.
        {"row 25, break short of the edge: line end",
         65,
         25,
         piece,
         {{65, 24, " Geburtstag und"}, {1, 25, "wird"}},
         5,
         25,
         1},
        {"row 25, line reaches the edge: console wrap only",
         66,
         25,
         piece,
         {{66, 24, " Geburtstag und"}, {1, 25, "wird"}},
         5,
         25,
         1},
        {"row 24 into row 25 without a scroll",
         63,
         24,
         piece,
         {{63, 24, " Geburtstag und"}, {1, 25, "wird"}},
         5,
         25,
         0},
        {"row 25, exactly fills the line", 61, 25, piece, {{61, 24, piece}}, 1, 25, 1},
        {"row 25, first-line offset 79", 80, 25, piece, {{1, 25, "Geburtstag und wird"}}, 20, 25, 1},
        {"row 25, ten groups", 30, 25, tenGroups(), {{30, 24, " " + groups(0, 4)}, {1, 25, groups(5, 9)}}, 50, 25, 1},
        {"row 25, long word after a leading space",
         1,
         25,
         " " + L100,
         {{1, 24, L100.substr(0, 80)}, {1, 25, L100.substr(80)}},
         21,
         25,
         2},

        // Texts at their limits.
        {"empty text", 40, 7, "", {}, 40, 7, 0},
        {"empty text in the last cell", 80, 25, "", {}, 80, 25, 0},
        {"255 letters from column 1",
         1,
         5,
         L255,
         {{1, 5, L255.substr(0, 80)},
          {1, 6, L255.substr(80, 80)},
          {1, 7, L255.substr(160, 80)},
          {1, 8, L255.substr(240)}},
         16,
         8,
         0},
        {"255 letters from column 80",
         80,
         1,
         L255,
         {{80, 1, L255.substr(0, 1)},
          {1, 2, L255.substr(1, 80)},
          {1, 3, L255.substr(81, 80)},
          {1, 4, L255.substr(161, 80)},
          {1, 5, L255.substr(241)}},
         15,
         5,
         0},
        {"255 letters on row 25",
         1,
         25,
         L255,
         {{1, 22, L255.substr(0, 80)},
          {1, 23, L255.substr(80, 80)},
          {1, 24, L255.substr(160, 80)},
          {1, 25, L255.substr(240)}},
         16,
         25,
         3},
        {"255 spaces", 1, 5, S255, {{1, 5, S80}, {1, 6, S80}, {1, 7, S80}, {1, 8, std::string(12, ' ')}}, 13, 8, 0},
        {"255 spaces from column 50 of row 25",
         50,
         25,
         S255,
         {{50, 22, std::string(31, ' ')}, {1, 23, S80}, {1, 24, S80}, {1, 25, std::string(61, ' ')}},
         62,
         25,
         3},

        // Control bytes act on the console but still take their place in the line.
        {"bells count as characters", 71, 5, "abc\a\a\a\a defg", {{71, 5, "abc"}, {1, 6, "defg"}}, 5, 6, 0},
        {"backspaces count as characters", 71, 5, "abcdef\b\b\b\b xyz", {{71, 5, "abcdef"}, {1, 6, "xyz"}}, 4, 6, 0},
        {"carriage returns count as characters", 50, 5, std::string(40, '\r') + "abc", {{1, 6, "abc"}}, 4, 6, 0},
        {"255 line feeds on row 25", 1, 25, std::string(255, '\n'), {}, 1, 25, 255},
        // A line goes on from where the console's cursor is: line feeds that
        // took it down leave it on a row of its own, which the next line takes.
        {"line feeds mid-screen", 1, 20, std::string(85, '\n') + "z", {{1, 25, "z"}}, 2, 25, 80},
        {"line feeds, then a break mid-screen",
         1,
         5,
         std::string(30, '\n') + " " + letters(60),
         {{1, 25, letters(60)}},
         61,
         25,
         10},
    };
    return all;
}

// Rows `from` to `to` as one line, through the joins the writer left.
std::string joinedLine(const Screen& screen, int from, int to) {
    std::string line;
    for (int r = from; r <= to; ++r) {
        std::string row = testing::rowText(screen, r);
        const console::Join join = screen.joinAfter(Row(r));
        if (join != console::Join::direct) row.erase(row.find_last_not_of(' ') + 1);
        line += row;
        if (join == console::Join::none) break;
        if (join == console::Join::space) line += ' ';
    }
    return line;
}

TEST(WriteWrapped, Examples) {
    for (const Example& e : examples()) {
        SCOPED_TRACE(e.what);
        Scene s;
        s.prepare(e.column, e.row);
        const auto before = imageOf(s.con.screen());
        const auto scrollsBefore = s.con.screen().scrollCount();

        s.writeAtCursor(e.text);

        const Screen& screen = s.con.screen();
        EXPECT_EQ(static_cast<int>(screen.scrollCount() - scrollsBefore), e.scrolls);
        const auto expected = expectedImage(before, e.scrolls, e.placed);
        const auto actual = imageOf(screen);
        for (int r = 1; r <= screenRows; ++r) {
            SCOPED_TRACE("row " + std::to_string(r));
            EXPECT_EQ(actual[static_cast<std::size_t>(r - 1)], expected[static_cast<std::size_t>(r - 1)]);
        }
        EXPECT_EQ(screen.column().value, e.endColumn) << testing::dump(screen);
        EXPECT_EQ(screen.row().value, e.endRow) << testing::dump(screen);
        // The rows read back through their joins as one line: the text as
        // it was written after what stood before it on its row (for texts
        // without controls and double spaces, which a break does not keep).
        const bool controls = std::any_of(e.text.begin(), e.text.end(), [](char c) { return c > 0 && c < ' '; });
        if (e.text.find("  ") == std::string::npos && e.column > 1 && !controls) {
            EXPECT_EQ(joinedLine(screen, e.row - e.scrolls, e.endRow),
                      std::string(static_cast<std::size_t>(e.column - 1), '#') + e.text);
        }
    }
}

TEST(WriteWrapped, BellsAreRungNotShown) {
    Scene s;
    s.prepare(71, 5);
    s.writeAtCursor("abc\a\a\a\a defg");
    EXPECT_EQ(s.con.screen().bellCount(), 4u);
}

// Pieces of one notice follow one another, each continuing at the cursor.
TEST(WriteWrapped, PiecesContinueAtTheCursor) {
    Scene s;
    s.prepare(1, 25);
    s.con.writeText("Heute, am Freitag, hat");
    for (const std::string& p : {std::string(" Erika Mustermann-Beispielhausen-Schmidt"), piece, std::string(" 42"),
                                 std::string(" Jahre alt!")})
        s.writeAtCursor(p);
    const Screen& screen = s.con.screen();
    EXPECT_EQ(screen.scrollCount(), 1u);
    EXPECT_EQ(testing::trimmedRow(screen, 23), "row 24" + std::string(24, '*'));
    EXPECT_EQ(testing::trimmedRow(screen, 24),
              "Heute, am Freitag, hat Erika Mustermann-Beispielhausen-Schmidt Geburtstag und");
    EXPECT_EQ(testing::trimmedRow(screen, 25), "wird 42 Jahre alt!");
    EXPECT_EQ(screen.column().value, 19);
    EXPECT_EQ(screen.row().value, 25);
}

// Continuation lines begin in the left column and hold `width` columns, but
// never run past the right edge of the screen.
TEST(WriteWrapped, LinesBeginInTheLeftColumn) {
    struct Case {
        int row;
        int scrolls;
    };
    const std::string line1 = " " + groups(0, 3);  // columns 40 to 79
    const std::string line2 = groups(4, 7);        // columns 40 to 78
    const std::string line3 = groups(8, 9);
    for (const Case c : {Case{5, 0}, Case{25, 2}}) {
        SCOPED_TRACE("row " + std::to_string(c.row));
        Scene s;
        s.prepare(40, c.row);
        const auto before = imageOf(s.con.screen());
        writeWrapped(s.con, 40, static_cast<std::uint8_t>(c.row), 80, Text(tenGroups()), 0);
        const Screen& screen = s.con.screen();
        EXPECT_EQ(static_cast<int>(screen.scrollCount()), c.scrolls);
        const int top = std::min(c.row, 23);
        EXPECT_EQ(imageOf(screen),
                  expectedImage(before, c.scrolls, {{40, top, line1}, {40, top + 1, line2}, {40, top + 2, line3}}))
            << testing::dump(screen);
        EXPECT_EQ(screen.column().value, 59);
        EXPECT_EQ(screen.row().value, top + 2);
    }
}

// Lines narrower than the screen on row 25: whatever the line before
// left in the row, the next line comes after a scroll of its own and never
// overwrites it. A line cut at its edge ends short of column 80 even with
// the following space dropped; a first line with no room at all (the offset
// takes the whole width) writes nothing and still counts as a line.
TEST(WriteWrapped, NarrowLinesOnRow25ScrollForTheNext) {
    struct Case {
        const char* what;
        int left;
        int width;
        int offset;
        std::string text;
        std::string row24;  // from column `left`
        std::string row25;
    };
    const Case cases[] = {
        {"cut at the edge of 9 columns", 71, 9, 0, "abcdefghi jk", "abcdefghi", "jk"},
        {"no room in the first line", 71, 10, 10, "abc", "CCCCCCCCC", "abc"},
        {"no room, a break on the leading space", 71, 10, 10, " abc", "CCCCCCCCC", "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        console::ScriptedConsole s(SystemDate{2026, 6, 15, 1});
        // The caller's text on row 25 from the left column, short of column
        // 80, which it could not fill without a scroll.
        s.console.goTo(Column(c.left), Row(25));
        s.console.writeText(std::string(static_cast<std::size_t>(std::min(c.offset, 80 - c.left)), 'C'));
        const auto scrollsBefore = s.console.screen().scrollCount();
        writeWrapped(s.console, static_cast<std::uint8_t>(c.left), 25, static_cast<std::uint8_t>(c.width), Text(c.text),
                     static_cast<std::uint8_t>(c.offset));
        const Screen& screen = s.console.screen();
        const auto pad = static_cast<std::size_t>(c.left - 1);
        EXPECT_EQ(screen.scrollCount() - scrollsBefore, 1u) << testing::dump(screen);
        EXPECT_EQ(testing::trimmedRow(screen, 24), std::string(pad, ' ') + c.row24) << testing::dump(screen);
        EXPECT_EQ(testing::trimmedRow(screen, 25), std::string(pad, ' ') + c.row25);
        EXPECT_EQ(screen.column().value, c.left + static_cast<int>(c.row25.size()));
    }
}

// Whatever the caller passes, a call ends, stays within its line history and
// leaves the cursor on the screen.
TEST(WriteWrapped, OddParametersNeverRunAway) {
    struct Case {
        int leftColumn;
        int row;
        int width;
        int firstLineOffset;
    };
    const Case cases[] = {
        {1, 5, 0, 0},  {1, 5, 1, 0},   {1, 5, 200, 0}, {0, 5, 80, 0},   {90, 5, 80, 0}, {255, 25, 255, 255},
        {1, 0, 80, 0}, {1, 30, 80, 0}, {1, 5, 80, 80}, {1, 5, 80, 255}, {80, 25, 1, 1}, {40, 25, 80, 50},
    };
    const std::string texts[] = {L255, S255, std::string(255, '\n'), tenGroups() + tenGroups() + " x", ""};
    for (const Case& c : cases) {
        for (const std::string& text : texts) {
            SCOPED_TRACE("left " + std::to_string(c.leftColumn) + " row " + std::to_string(c.row) + " width " +
                         std::to_string(c.width) + " offset " + std::to_string(c.firstLineOffset) + " text of " +
                         std::to_string(text.size()));
            Scene s;
            s.prepare(1, 1);
            writeWrapped(s.con, static_cast<std::uint8_t>(c.leftColumn), static_cast<std::uint8_t>(c.row),
                         static_cast<std::uint8_t>(c.width), Text(text), static_cast<std::uint8_t>(c.firstLineOffset));
            const Screen& screen = s.con.screen();
            EXPECT_TRUE(screen.column().value >= 1 && screen.column().value <= 80);
            EXPECT_TRUE(screen.row().value >= 1 && screen.row().value <= 25);
        }
    }
}

// Random texts of words and runs of spaces, at random cursor positions, as
// the notices write them.
std::string randomText(std::mt19937& rng) {
    auto between = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto chance = [&](int percent) { return between(0, 99) < percent; };
    const auto target = static_cast<std::size_t>(between(0, 255));
    std::string text;
    bool word = chance(50);
    while (text.size() < target) {
        if (word) {
            const int n = chance(80) ? between(1, 12) : chance(75) ? between(13, 79) : between(80, 120);
            for (int i = 0; i < n; ++i) text.push_back(static_cast<char>('a' + between(0, 25)));
        } else {
            text.append(static_cast<std::size_t>(chance(75) ? 1 : chance(80) ? 2 : between(3, 10)), ' ');
        }
        word = !word;
    }
    text.resize(target);
    return text;
}

int cellIndex(Column column, Row row) { return (row.value - 1) * screenColumns + (column.value - 1); }
const console::Cell& cellAt(const Screen& screen, int index) {
    return screen.cell(Column(index % screenColumns + 1), Row(index / screenColumns + 1));
}

TEST(WriteWrapped, PropertiesOfRandomTexts) {
    std::mt19937 rng(20240517);
    for (int n = 0; n < 3000; ++n) {
        const std::string text = randomText(rng);
        const int column = std::uniform_int_distribution<int>(1, 80)(rng);
        const int row = std::uniform_int_distribution<int>(1, 25)(rng);
        SCOPED_TRACE("case " + std::to_string(n) + ": column " + std::to_string(column) + " row " +
                     std::to_string(row) + " text \"" + text + "\"");
        Scene s;
        s.prepare(column, row);
        const Screen before = s.con.screen();
        s.writeAtCursor(text);
        const Screen& after = s.con.screen();

        // Nothing above the starting row, nor left of the start on it, changes
        // except by scrolling.
        const int scrolls = static_cast<int>(after.scrollCount() - before.scrollCount());
        const int startRow = row - scrolls;
        ASSERT_GE(startRow, 1) << testing::dump(after);
        for (int r = 1; r < startRow; ++r)
            EXPECT_TRUE(after.rowCells(Row(r)) == before.rowCells(Row(r + scrolls))) << "row " << r;
        for (int c = 1; c < column; ++c)
            EXPECT_TRUE(after.cell(Column(c), Row(startRow)) == before.cell(Column(c), Row(row))) << "column " << c;

        // Every non-space character appears between the start and the cursor,
        // in order, and nothing at all after the cursor.
        const int start = cellIndex(Column(column), Row(startRow));
        const int cursor = cellIndex(after.column(), after.row());
        ASSERT_GE(cursor, start);
        std::string shown;
        std::vector<int> where;
        for (int i = start; i < cursor; ++i) {
            if (cellAt(after, i).glyph == ' ') continue;
            shown.push_back(static_cast<char>(cellAt(after, i).glyph));
            where.push_back(i);
        }
        std::string expected;
        for (const char c : text)
            if (c != ' ') expected.push_back(c);
        ASSERT_EQ(shown, expected) << testing::dump(after);
        int firstShownAfterCursor = -1;
        for (int i = cursor; i < screenColumns * screenRows && firstShownAfterCursor < 0; ++i)
            if (cellAt(after, i).glyph != ' ') firstShownAfterCursor = i;
        ASSERT_EQ(firstShownAfterCursor, -1) << testing::dump(after);

        // A word that fits on a line stands whole on one row. Only a first
        // word longer than the rest of the cursor's line, or a word longer
        // than a line, is cut.
        std::size_t ordinal = 0;
        for (std::size_t i = 0; i < text.size();) {
            if (text[i] == ' ') {
                ++i;
                continue;
            }
            const std::size_t end = std::min(text.find(' ', i), text.size());
            const int length = static_cast<int>(end - i);
            const bool mayBeCut = length > 80 || (i == 0 && column - 1 + length > 80);
            if (!mayBeCut) {
                const int first = where[ordinal];
                const int last = where[ordinal + static_cast<std::size_t>(length) - 1];
                EXPECT_EQ(last - first, length - 1) << "word at " << i << "\n" << testing::dump(after);
                EXPECT_EQ(first / screenColumns, last / screenColumns) << "word at " << i << "\n"
                                                                       << testing::dump(after);
            }
            ordinal += static_cast<std::size_t>(length);
            i = end;
        }

        // The cursor stands right after the last character written: after the
        // last word and those of the spaces behind it that were not taken as
        // a break, each of them written.
        const std::size_t lastWord = text.find_last_not_of(' ');
        const int from = where.empty() ? start : where.back() + 1;
        const int trailing = static_cast<int>(lastWord == std::string::npos ? text.size() : text.size() - lastWord - 1);
        EXPECT_GE(cursor, from);
        EXPECT_LE(cursor, from + trailing);
        for (int i = from; i < cursor; ++i)
            ASSERT_EQ(cellAt(after, i).attributes.foreground.index, writerColour) << "cell " << i;
    }
}

}  // namespace
}  // namespace zwrk::textutil
