// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "order/birthday_view.hpp"
#include "order/view_harness.hpp"
#include "support/screen_text.hpp"

namespace zwrk::order {
namespace {

using testing::mark;
using testing::ProgressCall;
using testing::ViewHarness;

const Text caption = "Alphabetisch sortieren";
const console::Attributes blackOnBlack{console::Colour{0}, console::Colour{0}};
const console::Attributes yellowOnBlack{console::Colour{14}, console::Colour{0}};

// The caption line is centred in columns 2 to 79 of row 23, black on black;
// the bar runs from column 3 of row 24 in yellow on black. Nothing else of
// the two rows changes.
TEST(ShowProgress, DrawsTheCentredCaptionLineAndTheBar) {
    struct Case {
        std::uint16_t done;
        std::uint16_t total;
        std::string line;
        int lead;  // blanks in front of the line
        int cells;
    };
    const Case cases[] = {
        {1, 2, "Alphabetisch sortieren: 50%", 25, 38},  {2, 3, "Alphabetisch sortieren: 67%", 25, 51},
        {1, 14, "Alphabetisch sortieren:  7%", 25, 5},  {1, 8, "Alphabetisch sortieren: 12%", 25, 9},
        {3, 8, "Alphabetisch sortieren: 38%", 25, 29},  {5, 8, "Alphabetisch sortieren: 62%", 25, 47},
        {1, 1, "Alphabetisch sortieren: 100%", 25, 76},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.done) + "/" + std::to_string(c.total));
        ViewHarness h;
        showProgress(h.view, h.console, c.done, c.total, caption);
        const console::Screen& screen = h.console.screen();

        const std::string trail(static_cast<std::size_t>(78 - c.lead) - c.line.size(), ' ');
        EXPECT_EQ(testing::rowText(screen, 23),
                  mark + std::string(static_cast<std::size_t>(c.lead), ' ') + c.line + trail + mark);
        for (int column = 2; column <= 79; ++column)
            ASSERT_EQ(screen.cell(Column(column), Row(23)).attributes, blackOnBlack) << "column " << column;

        const std::string bar(static_cast<std::size_t>(c.cells), static_cast<char>(testing::barGlyph));
        EXPECT_EQ(testing::rowText(screen, 24), std::string(2, mark) + bar + std::string(80 - 2 - bar.size(), mark));
        for (int column = 3; column < 3 + c.cells; ++column)
            ASSERT_EQ(screen.cell(Column(column), Row(24)).attributes, yellowOnBlack) << "column " << column;

        EXPECT_EQ(screen.attributes(), yellowOnBlack);
    }
}

// The redraw value is the percentage: a call whose percentage equals the
// last drawn one, or the 0 the view starts with, draws nothing.
TEST(ShowProgress, RedrawsOnlyWhenThePercentageChanges) {
    struct Step {
        std::uint16_t done;
        std::uint16_t total;
        bool draws;
        std::uint8_t lastProgress;
    };
    const Step steps[] = {
        {0, 5, false, 0}, {1, 2, true, 50}, {1, 2, false, 50}, {2, 4, false, 50},
        {3, 4, true, 75}, {1, 2, true, 50}, {4, 4, true, 100}, {1, 1, false, 100},
    };
    ViewHarness h;
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(s.done) + "/" + std::to_string(s.total));
        clearStatusArea(h.console);
        showProgress(h.view, h.console, s.done, s.total, caption);
        const console::Screen& screen = h.console.screen();
        const bool untouched = testing::blankInBlack(screen, 23, 3, 78) && testing::blankInBlack(screen, 24, 3, 78);
        EXPECT_EQ(!untouched, s.draws);
        EXPECT_EQ(h.view.lastProgress, s.lastProgress);
    }
}

// With 257 to 512 records the sort makes 8 passes; 100 x done / total hits
// exact halves at 1, 3, 5 and 7, and those go to the even percentage.
TEST(SortView, DrawsAfterEveryPassWithThePercentageRoundedHalfToEven) {
    std::mt19937 random(300);
    std::vector<BirthdayKey> keys;
    for (int r = 0; r < 300; ++r) {
        database::RecordDate date;
        date.day = static_cast<std::uint8_t>(std::uniform_int_distribution(1, 31)(random));
        date.month = static_cast<std::uint8_t>(std::uniform_int_distribution(1, 12)(random));
        keys.push_back(birthdayKey(date));
    }
    ViewHarness h;
    h.sortKeys(keys);
    const std::string line = "Alphabetisch sortieren: ";
    const std::vector<ProgressCall> expected = {
        {1, 8, line + "12%", 9, true},  {2, 8, line + "25%", 19, true},  {3, 8, line + "38%", 29, true},
        {4, 8, line + "50%", 38, true}, {5, 8, line + "62%", 47, true},  {6, 8, line + "75%", 57, true},
        {7, 8, line + "88%", 67, true}, {8, 8, line + "100%", 76, true},
    };
    EXPECT_EQ(h.calls, expected);
    EXPECT_EQ(h.watch.blankings, 2);
    EXPECT_TRUE(testing::blankInBlack(h.console.screen(), 24, 3, 78));
    EXPECT_EQ(h.console.screen().attributes(), blackOnBlack);
}

}  // namespace
}  // namespace zwrk::order
