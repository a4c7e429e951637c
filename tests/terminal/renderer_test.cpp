// SPDX-License-Identifier: MIT
// The renderer, checked by decoding its bytes with a small terminal and
// comparing what that terminal shows with the screen model.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "common/cp850.hpp"
#include "console/screen.hpp"
#include "support/screen_text.hpp"
#include "terminal/renderer.hpp"
#include "vt_emulator.hpp"

namespace zwrk::terminal {
namespace {

using console::Colour;
using console::Screen;
using testing::VtColour;
using testing::VtEmulator;
using testing::writeBytes;
using Step = std::function<void(Screen&)>;

// Ends the row as well as writing it, so the cursor goes to column 1 of the next row. Called on
// row 25 it scrolls the screen by one, which the scroll tests below count on when they work out
// positions.
void line(Screen& s, std::string_view text) {
    writeBytes(s, text);
    s.lineEnd();
}

// Gives the colour a terminal cell should hold for a model colour. The values come from the
// terminal's own conversion functions and not from numbers written here, so comparing with this
// checks that the right colour was sent, not that the colour tables are right.
VtColour expectedColour(Colour c, ColourMode mode) {
    // Decided before c.index is read: a default colour, or any colour in a mode without colours,
    // is expected as the terminal's own, which is an empty VtColour.
    if (c.isDefault() || mode == ColourMode::none) return {};
    if (mode == ColourMode::trueColour) {
        const Rgb rgb = vgaColour(c.index);
        return VtColour::rgb(rgb.red, rgb.green, rgb.blue);
    }
    if (mode == ColourMode::indexed256) return VtColour::indexed(tableColourOf(c.index));
    return VtColour::indexed(terminalColourOf(c.index));
}

const char* modeName(ColourMode mode) {
    switch (mode) {
        case ColourMode::trueColour:
            return "24-bit";
        case ColourMode::indexed256:
            return "256 colours";
        case ColourMode::sixteen:
            return "16 colours";
        default:
            return "no colour";
    }
}

// The glyph a model byte shows as: a blank as a space.
char32_t shownGlyph(unsigned char byte) { return showsBlank(byte) ? U' ' : testing::codePointOf(glyphUtf8(byte)); }

// The terminal shows model row r on terminal row originRow + r - 1: every
// glyph, every background, the foreground of every non-blank, the cursor.
::testing::AssertionResult showsModel(const VtEmulator& vt, const Screen& screen, ColourMode mode, int originRow = 1,
                                      int fromRow = 1) {
    // Checked first, because after a sequence the emulator could not take, a difference in the
    // cells would only be a consequence. The first fault is the one reported.
    if (!vt.faults().empty()) return ::testing::AssertionFailure() << "terminal fault: " << vt.faults().front();
    for (int r = fromRow; r <= screenRows; ++r) {
        // Rows count from 1 on both sides, so originRow 1 puts model row 1 on terminal row 1, and
        // originRow 3 puts model row 25 on terminal row 27.
        const int t = originRow + r - 1;
        // Model rows that fall outside the terminal are passed over, not failed, and columns are
        // cut the same way below. A terminal larger than the picture is compared only where the
        // picture lies; tests that care about the rest look at it themselves.
        if (t < 1 || t > vt.rows()) continue;
        for (int c = 1; c <= std::min(screenColumns, vt.columns()); ++c) {
            const console::Cell& want = screen.cell(Column(c), Row(r));
            const testing::VtCell& got = vt.at(t, c);
            const char32_t glyph = shownGlyph(want.glyph);
            // The foreground of a blank is left out because it can't be seen. markBlanks depends
            // on this: it changes just that colour, and the model still counts as shown.
            if (got.glyph != glyph || got.background != expectedColour(want.attributes.background, mode) ||
                (glyph != U' ' && got.foreground != expectedColour(want.attributes.foreground, mode))) {
                return ::testing::AssertionFailure()
                       << "model cell (" << c << "," << r << ") shows U+" << std::hex
                       << static_cast<unsigned>(got.glyph) << std::dec << " fg " << describe(got.foreground) << " bg "
                       << describe(got.background) << ", wanted U+" << std::hex << static_cast<unsigned>(glyph)
                       << std::dec << " fg " << describe(expectedColour(want.attributes.foreground, mode)) << " bg "
                       << describe(expectedColour(want.attributes.background, mode)) << "\n"
                       << vt.dump();
            }
        }
    }
    // Unlike the cells, the cursor is compared even when its row lies outside the terminal. The
    // check therefore fails on a terminal too short to hold the model's cursor row.
    const int cursorRow = originRow + screen.row().value - 1;
    if (vt.cursorRow() != cursorRow || vt.cursorColumn() != screen.column().value)
        return ::testing::AssertionFailure() << "cursor at " << vt.cursorColumn() << "," << vt.cursorRow()
                                             << ", wanted " << screen.column().value << "," << cursorRow;
    return ::testing::AssertionSuccess();
}

// What the program knows of the terminal at the start: nothing.
TerminalView freshView(const RenderOptions&) { return TerminalView{}; }

// Clears the screen and writes four notices, each with a line end before and after it. The text
// lands on rows 2, 4, 6 and 8, and the cursor ends in column 1 of row 9. Other tests build on this
// layout, with row 3 being blank and the prompt expected on row 9, so a change here moves their
// numbers too.
void noticesInColour(Screen& s) {
    s.setTextColour(0);
    s.setBackgroundColour(0);
    s.clear();
    const struct {
        int colour;
        const char* headline;
    } kinds[] = {{9, "In einer Woche"}, {6, "In 2 Tagen"}, {14, "Morgen"}, {10, "Heute"}};
    for (const auto& k : kinds) {
        s.setTextColour(7);
        s.lineEnd();
        s.setTextColour(k.colour);
        writeBytes(s, k.headline);
        s.setTextColour(7);
        writeBytes(s, ", am Montag, hat");
        s.setTextColour(k.colour);
        // Model text is in code page 850, where byte 0x81 is a u with two dots. A hex escape runs
        // on over every hex digit that follows; it ends here because r and l are not hex digits.
        // Before a letter such as c, an octal escape is needed.
        writeBytes(s, " J\x81rgen M\x81ller");
        s.setTextColour(7);
        writeBytes(s, " Geburtstag!");
        s.lineEnd();
    }
}

// One series of changes to a new screen. The tests that draw after each step make every step
// boundary a frame boundary, so how a script is cut into steps decides which changes the renderer
// sees together.
struct Script {
    const char* name;
    std::vector<Step> steps;
};

std::vector<Script> scripts() {
    return {
        {"error screen without a clear",
         {[](Screen& s) { line(s, "FEHLER!"); }, [](Screen& s) { line(s, ""); },
          [](Screen& s) { line(s, "Zettelwerk-Datenbankdatei zwrk1_2.dat kann nicht gefunden werden."); },
          [](Screen& s) { line(s, "Beliebige Taste dr\201cken, um fortzusetzen."); }}},
        {"cleared in black, notices in colour", {noticesInColour}},
        {"progress bar, then the clear",
         {[](Screen& s) {
              s.setTextColour(0);
              s.setBackgroundColour(0);
              // The 76 blanks cover columns 3 to 78 of row 23. They differ from untouched cells
              // only in their attributes, so a renderer that skipped blanks would fail here.
              s.goTo(Column(3), Row(23));
              writeBytes(s, std::string(76, ' '));
          },
          [](Screen& s) {
              s.setTextColour(14);
              s.goTo(Column(3), Row(24));
              writeBytes(s, std::string(30, '\xB2'));
          },
          noticesInColour}},
        {"every byte as a glyph", {[](Screen& s) {
             s.clear();
             // Leaves out bell, backspace, line feed and carriage return, so that just glyphs are
             // written. The remaining 252 bytes fill three rows of 80 and 12 cells of the fourth.
             for (int b = 0; b < 256; ++b)
                 if (b != 7 && b != 8 && b != 10 && b != 13) s.write(static_cast<unsigned char>(b));
         }}},
        {"a full row wraps at once",
         {[](Screen& s) { writeBytes(s, std::string(80, 'x')); }, [](Screen& s) { writeBytes(s, "y"); },
          [](Screen& s) {
              // The last cell of the last row, where the wrap has no row below to go to. A
              // terminal may hold its cursor at the right edge after such a write, so the
              // comparison of the cursor matters here as much as that of the glyph.
              s.goTo(Column(80), Row(25));
              writeBytes(s, "z");
          }}},
        {"every colour pair", {[](Screen& s) {
             s.clear();
             // 8 backgrounds with 16 foregrounds make 128 pairs of three cells each, 384 cells or
             // four rows and 64 columns. The blank after each pair shows the background alone.
             // Pairs of equal colours are included: nobody could read them, but the cells are
             // still compared.
             for (int bg = 0; bg < 8; ++bg)
                 for (int fg = 0; fg < 16; ++fg) {
                     s.setTextColour(fg);
                     s.setBackgroundColour(bg);
                     writeBytes(s, "ab ");
                 }
         }}},
        {"notices that scroll off the top",
         {[](Screen& s) {
              s.setBackgroundColour(0);
              s.clear();
          },
          [](Screen& s) {
              // Twenty lines from row 1 leave the cursor on row 21, so nothing scrolls yet. For i
              // = 16 the colour is 0, black on black, which must still arrive as a glyph with its
              // colour.
              for (int i = 1; i <= 20; ++i) {
                  s.setTextColour(i % 16);
                  line(s, "Zeile " + std::to_string(i));
              }
          },
          [](Screen& s) {
              for (int i = 21; i <= 23; ++i) line(s, "Zeile " + std::to_string(i));
          },
          [](Screen& s) {
              for (int i = 24; i <= 60; ++i)
                  line(s, "Zeile " + std::to_string(i) + std::string(static_cast<std::size_t>(i), '-'));
          }}},
        {"names full of escape bytes", {[](Screen& s) {
             s.clear();
             // As raw bytes these would set a title, reach for the clipboard, clear the screen and
             // change a colour, the last through the single byte 0x9B. The model holds them as
             // glyphs, and the terminal must show glyphs. 0x9B is written in octal because a hex
             // escape would swallow the digits 331 after it.
             line(s, "\x1b]0;Titel\x07 \x1b]52;c;SGFsbG8=\x07 \x1b[2J\23331m\x90\x9d");
         }}},
    };
}

const ColourMode allModes[] = {ColourMode::trueColour, ColourMode::indexed256, ColourMode::sixteen, ColourMode::none};

TEST(Renderer, TheTerminalShowsTheModelAfterEveryFrame) {
    for (const ColourMode mode : allModes) {
        for (const Script& script : scripts()) {
            SCOPED_TRACE(std::string(script.name) + ", " + modeName(mode));
            const RenderOptions options{mode, 25, 80, mode != ColourMode::none, mode != ColourMode::none};
            Screen screen;
            // The view is the renderer's memory of what the terminal shows, and each frame is
            // worked out against it. Screen, view and emulator therefore live through the whole
            // script, and every frame has to be fed, in order.
            TerminalView view = freshView(options);
            VtEmulator vt(25, 80);
            for (const Step& step : script.steps) {
                step(screen);
                vt.feed(renderFrame(view, screen, options));
                // Stops the test at the first bad frame, since the frames after it build on a
                // terminal that is already wrong.
                ASSERT_TRUE(showsModel(vt, screen, mode));
            }
        }
    }
}

// A terminal whose description lacks ECH and CHA (vt100) gets neither, and
// one that also lacks EL 1 gets none of that either; both still see the
// model, also on a larger terminal.
TEST(Renderer, OnlySequencesTheDescriptionOffers) {
    // Runs each script four times: on a terminal of the picture's size and on a larger one, with
    // and without EL 1.
    for (const Script& script : scripts())
        for (const auto& [rows, columns] : {std::pair{25, 80}, std::pair{30, 100}})
            for (const bool eraseToLineStart : {true, false}) {
                SCOPED_TRACE(std::string(script.name) + (eraseToLineStart ? "" : ", without EL 1") + " " +
                             std::to_string(rows));
                RenderOptions options{ColourMode::sixteen, rows, columns};
                options.eraseCharacters = false;
                options.columnAddress = false;
                options.eraseToLineStart = eraseToLineStart;
                Screen screen;
                TerminalView view = freshView(options);
                VtEmulator vt(rows, columns);
                for (const Step& step : script.steps) {
                    step(screen);
                    const std::string bytes = renderFrame(view, screen, options);
                    // Looks at the final bytes of the sequences, X for ECH and G for CHA, and not
                    // at the whole output, where a letter such as the G in Geburtstag would be
                    // found too.
                    EXPECT_EQ(testing::sequenceFinals(bytes).find_first_of("XG"), std::string::npos);
                    if (!eraseToLineStart) {
                        // The final byte would not do here, because K also ends the other forms of
                        // EL. The parameter 1 is what tells them apart.
                        EXPECT_EQ(bytes.find("\x1b[1K"), std::string::npos);
                    }
                    vt.feed(bytes);
                    // At the picture's own height it stays on row 1 and can be compared after each
                    // step. On the larger terminal its place depends on the scrolling, so it is
                    // compared once at the end.
                    if (rows == screenRows) {
                        ASSERT_TRUE(showsModel(vt, screen, options.colours));
                    }
                }
                if (rows > screenRows) {
                    // On a taller terminal the picture moves down one row per scroll until one row
                    // is left under it. With 30 rows the limit is 30 - 25 - 1 = 4: after 36
                    // scrolls the picture starts on row 5 and ends on row 29.
                    const int top = std::min<int>(static_cast<int>(screen.scrollCount()), rows - screenRows - 1);
                    ASSERT_TRUE(showsModel(vt, screen, options.colours, 1 + top));
                }
            }
}

TEST(Renderer, OneFrameAtTheEndShowsTheSame) {
    for (const Script& script : scripts()) {
        SCOPED_TRACE(script.name);
        const RenderOptions options{ColourMode::trueColour, 25, 80};
        Screen screen;
        TerminalView view = freshView(options);
        // No frame is drawn between the steps, so the renderer gets everything at once, including
        // scrolls whose rows it was not shown.
        for (const Step& step : script.steps) step(screen);
        VtEmulator vt(25, 80);
        vt.feed(renderFrame(view, screen, options));
        EXPECT_TRUE(showsModel(vt, screen, options.colours));
    }
}

TEST(Renderer, AnUnchangedScreenSendsNothing) {
    const RenderOptions options{ColourMode::sixteen, 25, 80};
    Screen screen;
    TerminalView view = freshView(options);
    noticesInColour(screen);
    (void)renderFrame(view, screen, options);
    // renderFrame has updated the view by itself, though its first result was thrown away. The
    // second call must return nothing at all, not even a cursor movement or a colour.
    EXPECT_EQ(renderFrame(view, screen, options), "");
}

// A blank cell shows no foreground, so a test can hide a mark there: the
// mark stays exactly as long as the terminal cell is left alone, and moves
// with it when the terminal scrolls.
VtColour markOfRow(int row) { return VtColour::indexed(100 + row); }

// Changes the emulator's cells behind the renderer's back, so call it after a frame has been fed.
// The mark carries its row, 103 for row 3, which later tells where a moved cell came from.
void markBlanks(VtEmulator& vt) {
    for (int r = 1; r <= vt.rows(); ++r)
        for (int c = 1; c <= vt.columns(); ++c)
            if (vt.at(r, c).glyph == U' ') vt.at(r, c).foreground = markOfRow(r);
}

TEST(Renderer, CellsThatDidNotChangeAreLeftAlone) {
    const RenderOptions options{ColourMode::trueColour, 25, 80};
    Screen screen;
    TerminalView view = freshView(options);
    noticesInColour(screen);
    VtEmulator vt(25, 80);
    vt.feed(renderFrame(view, screen, options));
    markBlanks(vt);

    // Two changes far apart, both on rows without text. Repainting the stretch between them would
    // give a correct picture but wipe out marks.
    screen.goTo(Column(5), Row(3));
    writeBytes(screen, "x");
    screen.goTo(Column(70), Row(12));
    screen.setTextColour(12);
    writeBytes(screen, "y");
    vt.feed(renderFrame(view, screen, options));
    EXPECT_TRUE(showsModel(vt, screen, options.colours));
    for (int r = 1; r <= 25; ++r)
        for (int c = 1; c <= 80; ++c) {
            // The cells now holding x and y are no longer blank and drop out. A blank that was
            // painted or erased again, even with the same look, has lost its mark.
            if (vt.at(r, c).glyph == U' ') {
                ASSERT_EQ(vt.at(r, c).foreground, markOfRow(r)) << "repainted at " << c << "," << r;
            }
        }
}

TEST(Renderer, AScrollMovesTheRowsInsteadOfRepaintingThem) {
    for (const int terminalRows : {25, 40}) {
        SCOPED_TRACE(terminalRows);
        const RenderOptions options{ColourMode::sixteen, terminalRows, 80};
        Screen screen;
        TerminalView view = freshView(options);
        screen.setBackgroundColour(0);
        screen.clear();
        // 24 lines put the cursor on row 25 without scrolling, so the two lines added after the
        // marks scroll by exactly two.
        for (int i = 1; i <= 24; ++i) line(screen, "Zeile " + std::to_string(i));
        VtEmulator vt(terminalRows, 80);
        vt.feed(renderFrame(view, screen, options));
        markBlanks(vt);

        line(screen, "Zeile 25");
        line(screen, "Zeile 26");
        vt.feed(renderFrame(view, screen, options));
        if (terminalRows == screenRows) {
            // The terminal scrolled: the rows that stayed moved up two, marks and all.
            EXPECT_TRUE(showsModel(vt, screen, options.colours));
            for (int r = 1; r <= 22; ++r)
                for (int c = 12; c <= 80; ++c) ASSERT_EQ(vt.at(r, c).foreground, markOfRow(r + 2)) << c << "," << r;
        } else {
            // The picture moved down two over the empty rows: every row that
            // was shown stayed where it was, and the rows further down too.
            EXPECT_TRUE(showsModel(vt, screen, options.colours, 3));
            for (int r = 1; r <= 24; ++r)
                for (int c = 12; c <= 80; ++c) ASSERT_EQ(vt.at(r, c).foreground, markOfRow(r)) << c << "," << r;
            for (int r = 28; r <= terminalRows; ++r) ASSERT_EQ(vt.at(r, 1).foreground, markOfRow(r)) << r;
        }
    }
}

TEST(Renderer, ALargerTerminalKeepsThePictureTopLeftAndTheRestAlone) {
    const RenderOptions options{ColourMode::trueColour, 40, 120};
    Screen screen;
    TerminalView view = freshView(options);
    VtEmulator vt(40, 120);
    noticesInColour(screen);
    vt.feed(renderFrame(view, screen, options));
    ASSERT_TRUE(showsModel(vt, screen, options.colours));
    for (int r = 1; r <= 40; ++r)
        for (int c = 1; c <= 120; ++c) {
            if (r <= 25 && c <= 80) continue;
            // Compares the whole cell. A blank painted in the picture's black would look empty but
            // differ from an untouched cell in its background.
            ASSERT_EQ(vt.at(r, c), testing::VtCell{}) << "outside the picture at " << c << "," << r;
        }
}

// Whatever the terminal's height, every row the picture showed is on the
// terminal or in its scrollback, in order, and nothing is painted beside
// the picture or on the row under it; with ECH, or with EL 1 alone.
TEST(Renderer, ATallerTerminalLosesNoRowThatScrolledOff) {
    for (const auto& [terminalRows, terminalColumns] : {std::pair{25, 80}, std::pair{43, 132}, std::pair{40, 80}})
        for (const bool eraseCharacters : {true, false}) {
            SCOPED_TRACE(std::to_string(terminalColumns) + "x" + std::to_string(terminalRows) +
                         (eraseCharacters ? "" : " without ECH"));
            RenderOptions options{ColourMode::trueColour, terminalRows, terminalColumns};
            options.eraseCharacters = eraseCharacters;
            Screen screen;
            TerminalView view = freshView(options);
            VtEmulator vt(terminalRows, terminalColumns);
            noticesInColour(screen);
            vt.feed(renderFrame(view, screen, options));
            // A taller terminal keeps one row free under the picture; one of equal height has none
            // to spare. The picture can thus move down by 0 rows on 25, by 14 on 40 and by 17 on
            // 43.
            const int rowUnder = terminalRows > screenRows ? 1 : 0;
            for (int i = 1; i <= 60; ++i) {
                line(screen, "Zeile " + std::to_string(i));
                vt.feed(renderFrame(view, screen, options));
                const int top =
                    std::min<int>(static_cast<int>(screen.scrollCount()), terminalRows - screenRows - rowUnder);
                ASSERT_TRUE(showsModel(vt, screen, options.colours, 1 + top)) << i;
                for (int r = top + screenRows + 1; r <= terminalRows; ++r)
                    for (int c = 1; c <= terminalColumns; ++c)
                        ASSERT_EQ(vt.at(r, c), testing::VtCell{}) << "under the picture at " << c << "," << r;
            }
            // The scrollback followed by the visible rows gives everything from the oldest row to
            // the newest.
            std::vector<std::string> all = vt.scrollback();
            for (int r = 1; r <= terminalRows; ++r) all.push_back(vt.rowText(r));
            // Each search begins where the last one ended, so a line that is present but out of
            // order counts as lost. Whole rows are compared, so Zeile 1 is not found in Zeile 10.
            std::size_t at = 0;
            for (int i = 1; i <= 60; ++i) {
                const auto found =
                    std::find(all.begin() + static_cast<std::ptrdiff_t>(at), all.end(), "Zeile " + std::to_string(i));
                ASSERT_NE(found, all.end()) << "lost: Zeile " << i;
                at = static_cast<std::size_t>(found - all.begin());
            }
            for (int r = 1; r <= terminalRows; ++r)
                for (int c = 81; c <= terminalColumns; ++c)
                    ASSERT_EQ(vt.at(r, c), testing::VtCell{}) << "beside the picture at " << c << "," << r;
        }
}

TEST(Renderer, AfterAResumeEverythingIsPaintedAgain) {
    const RenderOptions options{ColourMode::sixteen, 25, 80};
    Screen screen;
    TerminalView view = freshView(options);
    noticesInColour(screen);
    VtEmulator vt(25, 80);
    vt.feed(renderFrame(view, screen, options));
    // Stands for what a shell leaves behind while the program is stopped: colours reset, screen
    // cleared, cursor moved and text written, none of it known to the view.
    vt.feed("\x1b[0m\x1b[2J\x1b[5;1H[1]+  Stopped\r\n$ fg\r\n");
    // Must come before the next frame. The model has not changed, so with its old memory the
    // renderer would find nothing to send and the shell's text would stay.
    view.forgetAll();
    vt.feed(renderFrame(view, screen, options));
    EXPECT_TRUE(showsModel(vt, screen, options.colours));
}

TEST(Renderer, ATerminalShrunkBelowThePictureShowsWhatFits) {
    Screen screen;
    noticesInColour(screen);
    RenderOptions options{ColourMode::sixteen, 25, 80};
    TerminalView view = freshView(options);
    (void)renderFrame(view, screen, options);
    // The new size goes into the options, and forgetAll drops what was remembered for the old one,
    // before the next frame is made. The emulator then starts at the new size, and the first
    // frame's bytes don't reach it.
    options.rows = 10;
    options.columns = 50;
    view.forgetAll();
    VtEmulator vt(10, 50);
    for (int i = 0; i < 30; ++i) {
        // 76 glyphs: more than the terminal's 50 columns but fewer than the model's 80, so the
        // line is cut at the terminal's edge without wrapping in the model.
        line(screen, "noch eine Zeile, die l\x84nger ist als f\x81nfzig Zeichen, bis zum Rand und weiter");
        vt.feed(renderFrame(view, screen, options));
    }
    EXPECT_TRUE(vt.faults().empty());
    // Compares glyphs directly because showsModel would also want the cursor, which the model has
    // on row 25, below the last of the terminal's 10 rows.
    for (int r = 1; r <= 10; ++r)
        for (int c = 1; c <= 50; ++c) EXPECT_EQ(vt.at(r, c).glyph, shownGlyph(screen.cell(Column(c), Row(r)).glyph));
}

TEST(Renderer, TheWayOutLeavesThePromptUnderTheOutput) {
    struct Case {
        const char* name;
        Step script;
        int terminalRows;
        // The row where the cursor must stand after the way out. An empty cursor row is used as it
        // is, giving 9 after the notices and 1 after a bare clear. Behind text the prompt goes one
        // row down, from 1 to 2, and with text on row 25 the terminal scrolls and the prompt takes
        // row 25.
        int promptRow;
    };
    const Case cases[] = {
        {"notices", noticesInColour, 25, 9},
        {"notices in a larger terminal", noticesInColour, 40, 9},
        {"cursor behind text",
         [](Screen& s) {
             s.clear();
             writeBytes(s, "^C");
         },
         25, 2},
        {"text on the last row",
         [](Screen& s) {
             s.setBackgroundColour(0);
             s.clear();
             for (int i = 1; i <= 24; ++i) line(s, "Zeile " + std::to_string(i));
             writeBytes(s, "letzte Zeile");
         },
         25, 25},
        {"nothing written after the clear",
         [](Screen& s) {
             s.setBackgroundColour(0);
             s.clear();
         },
         25, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RenderOptions options{ColourMode::trueColour, c.terminalRows, 80};
        Screen screen;
        TerminalView view = freshView(options);
        VtEmulator vt(c.terminalRows, 80);
        c.script(screen);
        vt.feed(renderFrame(view, screen, options));
        // Taken before restoreBytes is fed, since that may scroll the terminal.
        const std::vector<std::string> before = [&] {
            std::vector<std::string> rows;
            for (int r = 1; r <= c.terminalRows; ++r) rows.push_back(vt.rowText(r));
            return rows;
        }();
        vt.feed(restoreBytes(view, options));
        EXPECT_TRUE(vt.faults().empty());
        EXPECT_TRUE(vt.autowrap());
        EXPECT_TRUE(vt.cursorVisible());
        EXPECT_EQ(vt.pen(), testing::VtCell{});
        EXPECT_EQ(vt.cursorRow(), c.promptRow);
        EXPECT_EQ(vt.cursorColumn(), 1);
        // The output stays (moved up by as many rows as the terminal scrolled);
        // the prompt's row and all below are in the terminal's own colours.
        const int scrolled = static_cast<int>(vt.scrollback().size());
        // If the terminal scrolled by one, row 1 must show what was row 2, which is before[1]. The
        // scripts here do not scroll the model, so the whole scrollback comes from the way out; a
        // script that scrolled would need its own count.
        for (int r = 1; r + scrolled <= c.terminalRows && r < c.promptRow; ++r)
            EXPECT_EQ(vt.rowText(r), before[static_cast<std::size_t>(r + scrolled - 1)]);
        for (int r = c.promptRow; r <= c.terminalRows; ++r)
            for (int col = 1; col <= 80; ++col) ASSERT_EQ(vt.at(r, col), testing::VtCell{}) << col << "," << r;
    }
}

// Where the terminal's driver sends a CR before each LF, the frames and the
// way back still show the model, and the terminal gets each line end as
// one CR LF, also where the picture scrolls.
TEST(Renderer, WithTheDriversCarriageReturnEachLineEndIsOneCrLf) {
    for (const auto& [terminalRows, terminalColumns] : {std::pair{25, 80}, std::pair{40, 120}}) {
        SCOPED_TRACE(std::to_string(terminalColumns) + "x" + std::to_string(terminalRows));
        RenderOptions options{ColourMode::sixteen, terminalRows, terminalColumns};
        options.newlineReturns = true;
        Screen screen;
        TerminalView view = freshView(options);
        VtEmulator vt(terminalRows, terminalColumns);
        std::string sent;
        // Stands for the driver between program and terminal. It keeps all bytes as the terminal
        // gets them, across frames, so a carriage return ending one frame and a line feed opening
        // the next are seen together.
        const auto send = [&](const std::string& bytes) {
            sent += testing::afterTheDriver(bytes);
            vt.feed(testing::afterTheDriver(bytes));
        };
        noticesInColour(screen);
        send(renderFrame(view, screen, options));
        for (int i = 1; i <= 40; ++i) {
            // Every third line is empty, so line ends also occur where the cursor is already in
            // column 1.
            line(screen, i % 3 == 0 ? "" : "Zeile " + std::to_string(i));
            send(renderFrame(view, screen, options));
            const int rowUnder = terminalRows > screenRows ? 1 : 0;
            const int top = std::min<int>(static_cast<int>(screen.scrollCount()), terminalRows - screenRows - rowUnder);
            ASSERT_TRUE(showsModel(vt, screen, options.colours, 1 + top)) << i;
        }
        send(restoreBytes(view, options));
        EXPECT_EQ(vt.cursorColumn(), 1);
        // Two carriage returns before a line feed would mean that the renderer sent one of its own
        // although newlineReturns says the driver adds it.
        EXPECT_EQ(sent.find("\r\r\n"), std::string::npos);
    }
}

// The row under the picture shows a line in the terminal's own colours
// wherever the picture stands, leaves the picture as it is, and is empty
// again after an empty line; a terminal of the picture's height has no
// such row.
TEST(Renderer, TheRowUnderThePictureFollowsIt) {
    // Passed straight to underPicture and not through the model, so it may hold a character that
    // is no code page 850 byte.
    const std::string hint = "Weiter mit beliebiger Taste \u2026";
    for (const int terminalColumns : {80, 120}) {
        SCOPED_TRACE(terminalColumns);
        for (const bool eraseCharacters : {true, false}) {
            RenderOptions options{ColourMode::indexed256, 40, terminalColumns};
            options.eraseCharacters = eraseCharacters;
            Screen screen;
            TerminalView view = freshView(options);
            VtEmulator vt(40, terminalColumns);
            noticesInColour(screen);
            for (int i = 0; i <= 30; ++i) {
                if (i > 0) line(screen, "Zeile " + std::to_string(i));
                vt.feed(renderFrame(view, screen, options));
                const int top = std::min<int>(static_cast<int>(screen.scrollCount()), 40 - screenRows - 1);
                vt.feed(underPicture(view, hint, options));
                EXPECT_EQ(vt.rowText(top + screenRows + 1), hint) << i << "\n" << vt.dump();
                for (int c = 1; c <= terminalColumns; ++c) {
                    // The whole row is checked, not only the hint's cells, so a colour left over
                    // from the picture shows up behind the text as well.
                    ASSERT_EQ(vt.at(top + screenRows + 1, c).background, VtColour{}) << c;
                    ASSERT_EQ(vt.at(top + screenRows + 1, c).foreground, VtColour{}) << c;
                }
                vt.feed(underPicture(view, "", options));
                EXPECT_EQ(vt.rowText(top + screenRows + 1), "") << i;
                // The frame after it knows where the cursor and the colours are.
                vt.feed(renderFrame(view, screen, options));
                // The model is the same as before the hint, so this frame mainly has to bring the
                // cursor back. That works only if underPicture recorded in the view what it
                // changed.
                ASSERT_TRUE(showsModel(vt, screen, options.colours, 1 + top)) << i;
            }
        }
    }
    const RenderOptions exact{ColourMode::indexed256, 25, 80};
    Screen screen;
    TerminalView view = freshView(exact);
    noticesInColour(screen);
    (void)renderFrame(view, screen, exact);
    EXPECT_EQ(underPicture(view, hint, exact), "");
}

}  // namespace
}  // namespace zwrk::terminal
