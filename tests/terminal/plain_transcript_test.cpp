// SPDX-License-Identifier: MIT
// The stream of lines: the rows since the last clear, scrolled-off ones
// included, without trailing blanks or trailing empty rows; the rows of
// one line joined again and broken to the terminal's width.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/screen_text.hpp"
#include "support/scripted.hpp"
#include "terminal/plain_transcript.hpp"
#include "vt_emulator.hpp"

namespace zwrk::terminal {
namespace {

using console::Screen;
using Console = console::ConsoleServices;
using testing::writeBytes;

// Checks the two steps from screen to stream: which rows the transcript hands out, and how they
// are written as lines. For the first, scripts write through a scripted console; each scroll
// reaches the transcript through the display's hook, overflow is collected at once and take
// fetches the rest, so the rows gather in order and can be compared as plain text. For the second,
// single rows go through colourText at a given width, and a terminal emulator decodes the bytes,
// so that text, colours and cursor are judged as a user would see them.
void line(Console& s, std::string_view text) {
    s.writeText(text);
    s.lineEnd();
}

// A screen whose scrolls the transcript hears of, as a display does.
struct Watched {
    console::ScriptedConsole scripted{SystemDate{2026, 6, 15, 1}};
    PlainTranscript transcript;
    // Everything handed out so far, in order: overflow from the scrolls and the rows of each take.
    Rows out;
    Watched() {
        // The hook keeps a pointer to this object, so a Watched must stay where it was made; a
        // copy would still report to the first one.
        scripted.display.onScrolledOff = [this](const console::ScreenRow&) {
            const Screen& screen = scripted.console.screen();
            transcript.scrolledOff(screen);
            // Collected at every scroll, before any later take, which keeps older rows ahead of
            // newer ones.
            for (const auto& row : transcript.takeOverflow()) out.push_back(row);
        };
    }
    void take() {
        for (const auto& row : transcript.take(scripted.console.screen())) out.push_back(row);
    }
};

// The rows as text without colours, on a terminal wide enough for any line.
std::string textOf(const Rows& rows) {
    std::string text;
    // A width of 1000 is beyond any line in these tests, so no break is added. Lines end in CR LF,
    // and the CR is dropped to let the expected texts use a plain newline.
    for (const char c : colourText(rows, {ColourMode::none, 1000, true}))
        if (c != '\r') text += c;
    return text;
}

// Writes through the console, so that the scrolls are heard, and returns
// everything handed out.
std::string transcriptOf(const std::function<void(Console&, const std::function<void()>&)>& script) {
    Watched w;
    // The second argument is the script's flush: it takes the rows in the middle of a run.
    script(w.scripted.console, [&] { w.take(); });
    // Rows still on the screen when the script ends have not been reported by a scroll; this last
    // round fetches them.
    w.transcript.follow(w.scripted.console.screen());
    w.take();
    return textOf(w.out);
}

// Both ends are included: numbered(1, 2) gives "Zeile 1" and "Zeile 2", each with its newline.
std::string numbered(int from, int to) {
    std::string s;
    for (int i = from; i <= to; ++i) s += "Zeile " + std::to_string(i) + "\n";
    return s;
}

TEST(PlainTranscript, RowsSinceTheLastClear) {
    using Flush = const std::function<void()>&;
    struct Case {
        const char* name;
        std::function<void(Console&, Flush)> script;
        std::string expected;
    };
    const Case cases[] = {
        {"nothing to say", [](Console& s, Flush) { s.clearScreen(); }, ""},
        {"nothing at all", [](Console&, Flush) {}, ""},
        {"trailing blanks and trailing empty rows go",
         [](Console& s, Flush) {
             // The three blanks go, but the empty row after it stays because "Ende" follows; the
             // two blank rows after "Ende" have nothing behind them and are dropped.
             line(s, "FEHLER!   ");
             line(s, "");
             line(s, "Ende");
             line(s, "");
             line(s, "   ");
         },
         "FEHLER!\n\nEnde\n"},
        {"a leading empty row stays",
         [](Console& s, Flush) {
             s.clearScreen();
             s.lineEnd();
             line(s, "Heute");
         },
         "\nHeute\n"},
        {"rows before the clear are dropped",
         [](Console& s, Flush) {
             // Near the bottom, far from the line written later, so a leftover would show up as an
             // extra row.
             s.goTo(Column(3), Row(23));
             s.writeText("\xB2\xB2\xB2");
             s.clearScreen();
             line(s, "danach");
         },
         "danach\n"},
        {"rows that scrolled off come first",
         [](Console& s, Flush) {
             s.clearScreen();
             // 30 lines do not fit on 25 rows, so the first ones reach the transcript only through
             // the scroll hook.
             for (int i = 1; i <= 30; ++i) line(s, "Zeile " + std::to_string(i));
         },
         numbered(1, 30)},
        {"rows that scrolled off before the clear are dropped",
         [](Console& s, Flush) {
             // Some of these rows have already been passed to the transcript when the clear comes.
             // It has to hold them back until then, or they could not be dropped any more.
             for (int i = 1; i <= 30; ++i) line(s, "alt " + std::to_string(i));
             s.clearScreen();
             line(s, "Zeile 1");
         },
         numbered(1, 1)},
        {"a flush before the key hands out each row once",
         [](Console& s, Flush flush) {
             s.clearScreen();
             for (int i = 1; i <= 10; ++i) line(s, "Zeile " + std::to_string(i));
             flush();
             for (int i = 11; i <= 40; ++i) line(s, "Zeile " + std::to_string(i));
             flush();
             line(s, "^C");
         },
         numbered(1, 40) + "^C\n"},
        {"code page 850 becomes UTF-8", [](Console& s, Flush) { line(s, "J\x81rgen M\x81ller \x01\x1b]0;x"); },
         "J\u00FCrgen M\u00FCller \u263A\u2190]0;x\n"},
        {"a row the console wrapped is one line again",
         [](Console& s, Flush) {
             // Fills the 80 columns exactly, so the y lands on the next row. No line end was
             // written between them, and the result is one line of 81 characters.
             s.writeText(std::string(80, 'x'));
             s.writeText("y");
         },
         std::string(80, 'x') + "y\n"},
        {"a row the writer broke at a space gets the space back",
         [](Console& s, Flush) {
             s.writeText("Heute, am Montag, hat");
             // Marks the row as continued with a space, and goTo then moves down without ending
             // the line. "hat" and the next word are joined as "hat Gräfin".
             s.continueLine(console::Join::space);
             s.goTo(Column(1), Row(2));
             // Octal, as a hex escape would take the f after it for a digit.
             s.writeText("Gr\204fin");
             s.lineEnd();
             line(s, "Ende");
         },
         "Heute, am Montag, hat Gr\u00E4fin\nEnde\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(transcriptOf(c.script), c.expected);
    }
}

TEST(PlainTranscript, HeldRowsStayBounded) {
    Watched w;
    std::size_t largestHeld = 0;
    std::size_t heldNow = 0;
    // Replaces the hook that Watched set up, to count the rows held between two overflows while
    // still collecting them.
    w.scripted.display.onScrolledOff = [&](const console::ScreenRow&) {
        w.transcript.scrolledOff(w.scripted.console.screen());
        ++heldNow;
        const Rows overflow = w.transcript.takeOverflow();
        // Overflow that comes out is taken as the whole store, so the count starts again from
        // zero.
        if (!overflow.empty()) heldNow = 0;
        largestHeld = std::max(largestHeld, heldNow);
        w.out.insert(w.out.end(), overflow.begin(), overflow.end());
    };
    w.scripted.console.clearScreen();
    w.transcript.follow(w.scripted.console.screen());
    // 70 characters stay below the 80 columns, so no row wraps. With its newline each line makes
    // 71 bytes, 355000 for the 5000 lines, which the size check at the end relies on.
    for (int i = 0; i < 5000; ++i) line(w.scripted.console, std::string(70, static_cast<char>('a' + i % 26)));
    w.take();
    // The bound must hold however long the run is: without it, 5000 lines would pile up until the
    // final take.
    EXPECT_LE(largestHeld, PlainTranscript::heldLimit + 1);
    // Nothing lost, nothing doubled.
    EXPECT_EQ(textOf(w.out).size(), 5000u * 71u);
}

// The stream on a terminal: each row's cells in their colours, broken at
// spaces to the width, decoded by a terminal of that width; the row's
// background reaches the right edge, with an erase or with spaces.
TEST(ColourLines, RowsBrokenAtSpacesInTheirColours) {
    struct Case {
        const char* name;
        std::string text;
        int width;
        std::vector<std::string> lines;
    };
    // The space at a break is dropped, also when it lies just past the edge: "eins zwei" fills 9
    // columns, and the next line starts with "drei". A word is cut only when it is wider than the
    // line, and then at the width, whatever the hyphen: "Hohenzolle", "rn-Sigmari", "ngen ja".
    const Case cases[] = {
        {"fits", "Heute, am Montag", 60, {"Heute, am Montag"}},
        {"exactly the width", std::string(20, 'x'), 20, {std::string(20, 'x')}},
        {"broken at the last space", "eins zwei drei vier", 10, {"eins zwei", "drei vier"}},
        {"a space just past the width", "eins zwei drei", 9, {"eins zwei", "drei"}},
        {"several spaces go with the break", "eins    zwei", 6, {"eins", "zwei"}},
        {"a word longer than the width is cut",
         "Hohenzollern-Sigmaringen ja",
         10,
         {"Hohenzolle", "rn-Sigmari", "ngen ja"}},
        {"an empty row stays", "", 10, {""}},
        {"trailing blanks go", "Ende   \xFF", 10, {"Ende"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Screen screen;
        screen.setTextColour(14);
        screen.setBackgroundColour(1);
        // The colours are set before the clear, so that the blank cells get the background too and
        // the band can be expected up to the right edge.
        screen.clear();
        writeBytes(screen, c.text);
        for (const ColourMode mode : {ColourMode::sixteen, ColourMode::none}) {
            // bce says that an erase fills with the current background; driver says that the
            // terminal driver puts a CR before each LF.
            for (const auto& [bce, driver] : {std::pair{true, false}, std::pair{false, false}, std::pair{true, true}}) {
                // With the driver's CR before each LF, as on a terminal: one CR LF a line.
                const std::string written =
                    colourText({{screen.rowCells(Row(1)), console::Join::none}}, {mode, c.width, bce, driver});
                // Where a driver is assumed, its CR is added here, so the emulator gets what a
                // terminal would get.
                const std::string bytes = driver ? zwrk::testing::afterTheDriver(written) : written;
                // Two CRs in a row would mean that the writer and the driver had both added one.
                EXPECT_EQ(bytes.find("\r\r\n"), std::string::npos);
                // Ten rows hold the longest case, three lines and the cursor's row below them,
                // without scrolling.
                zwrk::testing::VtEmulator vt(10, c.width);
                vt.feed(bytes);
                EXPECT_TRUE(vt.faults().empty()) << vt.faults().front();
                // The cursor stands one row below the last line, so this counts the lines: three
                // lines end on row 4. A wrong count ends the test, as the rows read below would
                // not match.
                ASSERT_EQ(vt.cursorRow(), static_cast<int>(c.lines.size()) + 1) << vt.dump();
                EXPECT_EQ(vt.cursorColumn(), 1);
                EXPECT_EQ(vt.pen(), zwrk::testing::VtCell{}) << "each line ends in the terminal's own colours";
                // ESC [ K may paint the band only where an erase keeps the background and there
                // are colours; otherwise spaces have to do it.
                if (!bce || mode == ColourMode::none) {
                    EXPECT_EQ(bytes.find("\x1b[K"), std::string::npos);
                }
                for (std::size_t i = 0; i < c.lines.size(); ++i) {
                    const int row = static_cast<int>(i) + 1;
                    EXPECT_EQ(vt.rowText(row), c.lines[i]) << vt.dump();
                    // The palette and the terminal number their colours differently, so the
                    // expected index goes through terminalColourOf.
                    const zwrk::testing::VtColour band = mode == ColourMode::none
                                                             ? zwrk::testing::VtColour{}
                                                             : zwrk::testing::VtColour::indexed(terminalColourOf(1));
                    // Runs over the full width and not just the text, because the band must go on
                    // behind its last letter.
                    for (int column = 1; column <= c.width; ++column)
                        ASSERT_EQ(vt.at(row, column).background, band) << column << "\n" << vt.dump();
                    // An empty line has a band but no letter whose colour could be checked.
                    if (c.lines[i].empty()) continue;
                    const zwrk::testing::VtCell& first = vt.at(row, 1);
                    if (mode == ColourMode::none) {
                        EXPECT_EQ(first.foreground, zwrk::testing::VtColour{});
                        EXPECT_EQ(bytes.find('\x1b'), std::string::npos) << "no colour codes at all";
                    } else {
                        EXPECT_EQ(first.foreground, zwrk::testing::VtColour::indexed(terminalColourOf(14)));
                    }
                }
            }
        }
    }
}

// Rows written before the clear have the terminal's own background: no band.
TEST(ColourLines, NoBandWithoutABackgroundOfTheirOwn) {
    // No colour is set and nothing is cleared here, so the cells keep the default background. The
    // result has neither codes nor padding to the 40 columns, even in a mode with colours.
    Screen screen;
    writeBytes(screen, "FEHLER!");
    const std::string bytes =
        colourText({{screen.rowCells(Row(1)), console::Join::none}}, {ColourMode::sixteen, 40, false});
    EXPECT_EQ(bytes, "FEHLER!\r\n");
}

}  // namespace
}  // namespace zwrk::terminal
