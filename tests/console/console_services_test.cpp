// SPDX-License-Identifier: MIT
// ConsoleServices over the screen model: the break request, which ends the
// run at the next write or key read, and the key read itself.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/screen_text.hpp"
#include "support/scripted.hpp"

namespace zwrk::console {
namespace {

using testing::dump;
using testing::trimmedRow;

// The fourth number fits the weekday counted from Sunday as 0: 15 June 2024 was a Saturday, 6, and
// 1 January 2025 in the date test below a Wednesday, 3.
constexpr SystemDate someDay{2024, 6, 15, 6};

struct Operation {
    const char* what;
    std::function<void(ConsoleServices&)> call;
};

const Operation breakingOperations[] = {
    {"write text", [](ConsoleServices& c) { c.writeText("Hallo"); }},
    {"line end", [](ConsoleServices& c) { c.lineEnd(); }},
    {"read key", [](ConsoleServices& c) { c.readKey(); }},
};

TEST(ConsoleBreak, NextWriteOrKeyReadShowsCaretCAndALineEndThenThrows) {
    for (const Operation& op : breakingOperations) {
        SCOPED_TRACE(op.what);
        // A new console for each operation: the break, the cursor and the counters of one round
        // must not reach the next.
        ScriptedConsole sc(someDay);
        // Six letters from column 10 fill columns 10 to 15, so the caret is due in 16 and the C in
        // 17, after nine blanks in the row.
        sc.console.goTo(Column(10), Row(5));
        sc.console.writeText("vorher");
        // Set only after the text is written; a pending break would end that write instead of the
        // operation under test.
        sc.keyboard.breakNow = true;
        const std::size_t flushesBefore = sc.display.flushes;

        EXPECT_THROW(op.call(sc.console), BreakRequested);

        const Screen& screen = sc.console.screen();
        EXPECT_EQ(trimmedRow(screen, 5), std::string(9, ' ') + "vorher^C") << dump(screen);
        EXPECT_EQ(screen.cell(Column(16), Row(5)).glyph, 94);
        EXPECT_EQ(screen.cell(Column(17), Row(5)).glyph, 67);
        EXPECT_EQ(screen.column(), Column(1));
        EXPECT_EQ(screen.row(), Row(6));
        EXPECT_EQ(trimmedRow(screen, 6), "") << "the operation itself had no effect";
        EXPECT_EQ(sc.keyboard.keysRead, 0U);
        EXPECT_GT(sc.display.flushes, flushesBefore) << "the user sees ^C before the run ends";
    }
}

// The display hears of every row before it leaves the top, with the row
// still there, whether a wrap, a line feed byte, a line end or ^C scrolls.
TEST(ConsoleScroll, TheDisplaySeesEachRowBeforeItScrollsOff) {
    ScriptedConsole sc(someDay);
    std::vector<std::string> gone;
    sc.display.onScrolledOff = [&](const ScreenRow& row) {
        std::string text;
        for (const Cell& cell : row) text.push_back(static_cast<char>(cell.glyph));
        // A blank row gives npos, and npos + 1 wraps to 0, so the text becomes empty.
        gone.push_back(text.substr(0, text.find_last_not_of(' ') + 1));
    };
    for (int r = 1; r <= screenRows; ++r) {
        sc.console.goTo(Column(1), Row(r));
        sc.console.writeText("Zeile " + std::to_string(r));
    }
    // The x fills the last cell and scrolls Zeile 1 away, the y lands in column 1 of the new
    // bottom row. The line feed then pushes out Zeile 2, the line end Zeile 3 and the line end
    // after ^C Zeile 4.
    sc.console.goTo(Column(80), Row(25));
    sc.console.writeText("xy");  // wraps at once: one scroll
    sc.console.writeText("\n");  // the line feed byte
    sc.console.lineEnd();
    sc.keyboard.breakNow = true;
    // A cursor move does not end the run although the break is already pending; the throw comes
    // from the write below.
    sc.console.goTo(Column(1), Row(25));
    EXPECT_THROW(sc.console.writeText("z"), BreakRequested);  // ^C and its line end
    EXPECT_EQ(gone, (std::vector<std::string>{"Zeile 1", "Zeile 2", "Zeile 3", "Zeile 4"}));
    EXPECT_EQ(sc.console.screen().scrollCount(), 4U);
}

TEST(ConsoleBreak, CaretCOnRow25Scrolls) {
    ScriptedConsole sc(someDay);
    sc.console.goTo(Column(1), Row(25));
    sc.console.writeText("unten");
    sc.keyboard.breakNow = true;
    EXPECT_THROW(sc.console.lineEnd(), BreakRequested);
    EXPECT_EQ(trimmedRow(sc.console.screen(), 24), "unten^C");
    EXPECT_EQ(trimmedRow(sc.console.screen(), 25), "");
    EXPECT_EQ(sc.console.whereRow(), Row(25));
}

TEST(ConsoleBreak, ABreakDuringTheKeyWaitEndsTheRunAfterThatKey) {
    ScriptedConsole sc(someDay);
    // No key has to come first: the break arrives while the first key is awaited. That key still
    // counts as read, unlike with a break pending before the call, where keysRead stays 0.
    sc.keyboard.breakAfterKeys = 0;
    EXPECT_THROW(sc.console.readKey(), BreakRequested);
    EXPECT_EQ(sc.keyboard.keysRead, 1U);
    EXPECT_EQ(trimmedRow(sc.console.screen(), 1), "^C");
    EXPECT_EQ(sc.console.whereRow(), Row(2));
}

TEST(ConsoleKeys, ReadKeyConsumesOneKeyAfterShowingTheScreen) {
    ScriptedConsole sc(someDay);
    sc.console.writeText("Taste?");
    const std::size_t flushesBefore = sc.display.flushes;
    sc.console.readKey();
    EXPECT_EQ(sc.keyboard.keysRead, 1U);
    EXPECT_GT(sc.display.flushes, flushesBefore);
    EXPECT_EQ(trimmedRow(sc.console.screen(), 1), "Taste?");
}

TEST(ConsoleDate, AskedAnewAtEachCall) {
    ScriptedConsole sc(someDay);
    EXPECT_EQ(sc.console.date(), someDay);
    sc.clock.date = SystemDate{2025, 1, 1, 3};
    EXPECT_EQ(sc.console.date(), (SystemDate{2025, 1, 1, 3}));
    // Two calls, two questions to the clock: a date kept from the first call would miss the change
    // above.
    EXPECT_EQ(sc.clock.asked, 2U);
}

}  // namespace
}  // namespace zwrk::console
