// SPDX-License-Identifier: MIT
#include "textutil/text_helpers.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/screen_text.hpp"
#include "support/scripted.hpp"

namespace zwrk::textutil {
namespace {

// Checks the text helpers against tables of inputs and expected results, and twoDigitText() also
// against numberText() for every 16-bit value. In the table tests SCOPED_TRACE names the case that
// failed. spaces() and letters() build the long inputs and results, up to 255 characters. The
// writeRepeated() tests each set up a scripted console and look at its screen and cursor
// afterwards.
std::string spaces(std::size_t n) { return std::string(n, ' '); }
// Runs through the alphabet again and again, so letters(28) ends in "zab". Differing neighbours
// make a text cut at the wrong end or put in the wrong order show up, which one repeated letter
// would hide.
std::string letters(std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s.push_back(static_cast<char>('a' + i % 26));
    return s;
}

TEST(TwoDigitText, GivesTheComparisonForm) {
    struct Case {
        std::int16_t value;
        std::string expected;
    };
    // The cases sit on both sides of each change in form: 0 to 1, where text begins, 9 to 10,
    // where the padding ends, and 99 to 100, where a third digit must survive.
    const Case cases[] = {
        {0, ""},    {-1, ""},   {-32768, ""}, {1, "01"},    {7, "07"},    {9, "09"},
        {10, "10"}, {31, "31"}, {99, "99"},   {100, "100"}, {255, "255"}, {32767, "32767"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(twoDigitText(c.value).str(), c.expected);
    }
}

// The two-digit text written out as its definition: empty for 0 and below,
// otherwise numberText(value, 0) with "0" put in front while it is shorter
// than two characters. twoDigitText makes it in place.
std::string zeroPadLeft(std::string text, std::size_t length) {
    while (text.size() < length) text = "0" + text;
    // A text that is long enough comes back unchanged, so "100" stays "100".
    return text;
}

TEST(TwoDigitText, IsTheNumberTextPaddedWithZerosToTwoForEveryValue) {
    // The counter is an int because an int16_t could not pass 32767 to end the loop.
    for (int v = -32768; v <= 32767; ++v) {
        const auto value = static_cast<std::int16_t>(v);
        // Zero and below need their own branch: padding would turn "0" into "00" and leave "-5" as
        // it is, where an empty text is expected.
        const std::string expected = value <= 0 ? "" : zeroPadLeft(numberText(value, 0).str(), 2);
        // ASSERT stops at the first wrong value instead of reporting up to 65536 of them.
        ASSERT_EQ(twoDigitText(value).str(), expected) << value;
    }
}

TEST(NumberText, PadsWithSpacesInFrontAndNeverCuts) {
    struct Case {
        std::int16_t value;
        std::uint8_t width;
        std::string expected;
    };
    // The sign counts towards the width: -32768 has six characters, so width 8 puts two spaces in
    // front. Width 255 is the largest a uint8_t holds.
    const Case cases[] = {
        {5, 0, "5"},
        {-5, 0, "-5"},
        {0, 0, "0"},
        {5, 2, " 5"},
        {67, 2, "67"},
        {100, 2, "100"},
        {-5, 3, " -5"},
        {-5, 1, "-5"},
        {0, 2, " 0"},
        {32767, 0, "32767"},
        {-32768, 0, "-32768"},
        {-32768, 8, "  -32768"},
        {7, 255, spaces(254) + "7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " width " + std::to_string(c.width));
        EXPECT_EQ(numberText(c.value, c.width).str(), c.expected);
    }
}

TEST(CentreText, PutsTheOddSpaceBehindAndCutsWhatIsTooLong) {
    struct Case {
        std::size_t textLength;
        std::int16_t width;
        std::size_t before;  // spaces in front
        std::size_t after;   // spaces behind
        std::size_t kept;    // characters of the text kept
    };
    // For 27 characters in 78 columns, 51 are left over: 25 go in front and 26 behind. A width of
    // 0 or less gives an empty text.
    const Case cases[] = {
        {27, 78, 25, 26, 27},
        {77, 78, 0, 1, 77},
        {78, 78, 0, 0, 78},
        {80, 78, 0, 0, 78},
        {0, 78, 39, 39, 0},
        {76, 78, 1, 1, 76},
        {5, 0, 0, 0, 0},
        {5, -3, 0, 0, 0},
        {0, 1, 0, 1, 0},
        {255, 78, 0, 0, 78},
        // 148 spaces, the text, then as many of the 149 spaces behind as
        // still fit in 255 characters.
        {3, 300, 148, 104, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.textLength) + " characters in " + std::to_string(c.width));
        const std::string text = letters(c.textLength);
        // A text that is too long loses its end: of 80 letters in 78 columns, the first 78 are
        // expected.
        const std::string expected = spaces(c.before) + text.substr(0, c.kept) + spaces(c.after);
        EXPECT_EQ(centreText(Text(text), c.width).str(), expected);
    }
}

TEST(ReverseText, ReversesTheCharacters) {
    struct Case {
        std::string text;
        std::string expected;
    };
    // The last pair has a byte above 0x7F, which must move as a character of its own.
    const Case cases[] = {
        {"", ""}, {"a", "a"}, {"abc", "cba"}, {" ab ", " ba "}, {"\xFF\x01", "\x01\xFF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(reverseText(Text(c.text)).str(), c.expected);
    }
    // The longest text these tests use, with an odd length, so the middle character has to stay in
    // place.
    const std::string full = letters(255);
    EXPECT_EQ(reverseText(Text(full)).str(), std::string(full.rbegin(), full.rend()));
}

TEST(LastOccurrence, GivesThePositionOfTheLastSpace) {
    struct Case {
        std::string text;
        std::uint8_t expected;
    };
    // Positions count from 1, which leaves 0 free for "not found". A space in position 255 gives
    // the largest result a uint8_t can hold.
    const Case cases[] = {
        {"Geburtstag", 0},
        {"", 0},
        {" Geburtstag", 1},
        // 16 characters ending in a space
        {" Geburtstag und ", 16},
        {" Geburtstag und w", 16},
        {" ", 1},
        {"   ", 3},
        {letters(254) + " ", 255},
        {" " + letters(254), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("\"" + c.text + "\"");
        EXPECT_EQ(lastOccurrence(" ", Text(c.text)), c.expected);
    }
}

TEST(LastOccurrence, FindsOtherCharactersToo) {
    // The letter 'a' stands at 2, 4 and 6, so a search that stopped at the first match would give
    // 2.
    EXPECT_EQ(lastOccurrence("a", "banana"), 6);
    EXPECT_EQ(lastOccurrence("n", "banana"), 5);
    EXPECT_EQ(lastOccurrence("x", "banana"), 0);
}

TEST(WriteRepeated, WritesTheTextCountTimesAtTheCursor) {
    console::ScriptedConsole sc({2024, 5, 17, 5});
    auto& con = sc.console;
    con.goTo(Column(3), Row(4));
    writeRepeated(con, "\xB2", 5);
    // The two spaces in front are the untouched columns 1 and 2. Five characters from column 3
    // leave the cursor in column 8.
    EXPECT_EQ(testing::trimmedRow(con.screen(), 4), "  \xB2\xB2\xB2\xB2\xB2");
    EXPECT_EQ(con.whereColumn().value, 8);

    con.goTo(Column(1), Row(10));
    // The count is of repetitions, not characters: three times "ab" fills six columns and ends in
    // column 7.
    writeRepeated(con, "ab", 3);
    EXPECT_EQ(testing::trimmedRow(con.screen(), 10), "ababab");
    EXPECT_EQ(con.whereColumn().value, 7);
}

TEST(WriteRepeated, CountZeroLeavesScreenAndCursorAlone) {
    console::ScriptedConsole sc({2024, 5, 17, 5});
    auto& con = sc.console;
    // Puts something on the screen and the cursor away from the corner, so that clearing or homing
    // would be noticed.
    con.writeText("some text");
    con.goTo(Column(40), Row(12));
    // Has to be a copy; a reference would follow the console and the comparison would hold
    // whatever happened.
    const console::Screen before = con.screen();
    writeRepeated(con, "x", 0);
    EXPECT_TRUE(con.screen() == before) << testing::dump(con.screen());
}

}  // namespace
}  // namespace zwrk::textutil
