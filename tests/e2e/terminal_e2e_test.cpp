// SPDX-License-Identifier: MIT
// The real binary in a real terminal: tmux with a private server.

#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <sstream>

#include "harness.hpp"
#include "pane_script.hpp"
#include "sample.hpp"
#include "support/preload.hpp"
#include "support/temp_dir.hpp"
#include "terminal/renderer.hpp"

namespace zwrk::e2e {
namespace {

using testing::VtColour;
using testing::VtEmulator;

// The six rows of the error screen from top to bottom, blank rows included. Tests index into this
// by row, so the order matters and the bound of 6 in their loops must follow its length. Index 5,
// the key prompt, is also looked up on its own.
const char* const errorLines[] = {
    "FEHLER!",
    "",
    "Zettelwerk-Datenbankdatei zwrk1_2.dat kann nicht gefunden werden.",
    "Um Problem zu beheben bitte Hilfe des Zettelwerk lesen!",
    "",
    "Beliebige Taste dr\u00FCcken, um fortzusetzen.",
};

// The column (1-based) of `text` in row `row`, counting glyphs.
int columnOf(const VtEmulator& vt, int row, const std::string& text) {
    const std::string line = vt.rowText(row);
    const std::size_t at = line.find(text);
    // Columns start at 1, so 0 is free to mean that the text is not in the row.
    if (at == std::string::npos) return 0;
    int column = 1;
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so a letter of several
    // bytes moves the column by one. In "drücken", "cken" begins at byte offset 4, but the ü takes
    // two of those bytes: three glyphs come before it and the result is 4.
    for (std::size_t i = 0; i < at; ++i)
        if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) ++column;
    return column;
}

// Turns a colour number of the picture into the value the emulator should report for a cell in the
// given mode. With no colours that is a default VtColour, the terminal's own; sixteen colours is
// the case left for the last return. The numbers come from the conversions in the terminal
// namespace, so a change to those tables moves the expectations here with it.
VtColour shown(int colour, terminal::ColourMode mode) {
    if (mode == terminal::ColourMode::none) return {};
    if (mode == terminal::ColourMode::trueColour) {
        const terminal::Rgb rgb = terminal::vgaColour(colour);
        return VtColour::rgb(rgb.red, rgb.green, rgb.blue);
    }
    if (mode == terminal::ColourMode::indexed256) return VtColour::indexed(terminal::tableColourOf(colour));
    return VtColour::indexed(terminal::terminalColourOf(colour));
}

// googletest builds a new fixture for each test, so the tests do not share a directory, database
// or stty files. A skip in SetUp also keeps the test body from running.
class TerminalEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        if (!onPath("tmux")) GTEST_SKIP() << "tmux is not installed";
        if (fakeTimeLibrary().empty()) GTEST_SKIP() << "faketime is not installed (tools/ensure-test-deps.sh)";
    }
    void writeWeek() { testing::writeDatabase(dir / "zwrk1_2.dat", weekOfBirthdays()); }
    // Compares the terminal modes saved before and after the program, as text. The first file must
    // not be empty, since two empty files would otherwise count as equal. It looks in `dir`, so it
    // fits just those tests whose pane runs there.
    bool modesRestored() {
        const std::string before = readFile(dir / "stty.before");
        return !before.empty() && before == readFile(dir / "stty.after");
    }

    testing::TempDir dir;
};

// Macros rather than functions, so that a failure names the line in the test and the ASSERT form
// returns from the test body itself. What follows << is evaluated on failure alone, so a passing
// check does not fetch the pane's history.
#define EXPECT_SCREEN(condition, pane) EXPECT_TRUE(condition) << (pane).history()
#define ASSERT_SCREEN(condition, pane) ASSERT_TRUE(condition) << (pane).history()

// No database is written, which is what brings up the error screen. The two lines printed first
// stand for earlier shell output: they must survive on rows 1 and 2, and the screen must start at
// the cursor under them.
TEST_F(TerminalEndToEnd, ErrorScreenAtTheCursorUnderTheShellsOutput) {
    // The backslashes are doubled so that the shell's printf makes the line breaks, not the C++
    // compiler.
    TmuxPane pane(80, 25, framed(shellQuoted(binary()), "printf '$ erste Zeile\\n$ zweite Zeile\\n'; "), dir.path());
    ASSERT_SCREEN(pane.waitForText("Beliebige Taste"), pane);
    const VtEmulator waiting = pane.screen();
    EXPECT_EQ(waiting.rowText(1), "$ erste Zeile");
    EXPECT_EQ(waiting.rowText(2), "$ zweite Zeile");
    // Two rows of shell output come first, so line i belongs on row 3 + i: rows 3 to 8.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(waiting.rowText(3 + i), errorLines[i]) << waiting.dump();
    EXPECT_EQ(waiting.at(3, 1).foreground, VtColour{}) << "the error screen keeps the terminal's colours";
    EXPECT_FALSE(pane.dead()) << "it waits for a key";

    pane.sendKeys({"x"});
    ASSERT_SCREEN(pane.waitForExit(), pane);
    EXPECT_EQ(pane.exitStatus(), 2);
    const VtEmulator after = pane.finalScreen();
    EXPECT_EQ(after.rowText(8), errorLines[5]);
    // The last error line stays on row 8, and the shell goes on directly under it.
    EXPECT_EQ(after.rowText(9), "rc=2") << after.dump();
    EXPECT_TRUE(modesRestored());
}

// Runs the same week of notices under several environments and checks which colour mode the
// program picks, by reading the colours back from single cells.
TEST_F(TerminalEndToEnd, NoticesInTheirColours) {
    using terminal::ColourMode;
    struct Case {
        const char* name;
        const char* environment;
        ColourMode mode;
    };
    // A row changes just the variables it names; the 256 colour row leaves TERM as the pane sets
    // it. The NO_COLOR row also asks for truecolor, to show that NO_COLOR wins, while the last row
    // shows that an empty value does not switch colours off.
    const Case cases[] = {
        {"24-bit", "COLORTERM=truecolor", ColourMode::trueColour},
        {"24-bit by its other name", "COLORTERM=24bit", ColourMode::trueColour},
        {"256 colours", "COLORTERM=", ColourMode::indexed256},
        {"16 colours", "TERM=xterm COLORTERM=", ColourMode::sixteen},
        {"no colour capability", "TERM=vt100 COLORTERM=", ColourMode::none},
        {"NO_COLOR", "NO_COLOR=1 COLORTERM=truecolor", ColourMode::none},
        {"an empty NO_COLOR counts as unset", "NO_COLOR= TERM=xterm COLORTERM=", ColourMode::sixteen},
    };
    writeWeek();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TmuxPane pane(80, 25, framed(programCall(c.environment)), dir.path());
        ASSERT_SCREEN(pane.waitForText("In einer Woche"), pane);
        const VtEmulator vt = pane.screen();
        EXPECT_EQ(vt.rowText(1), "") << vt.dump();
        // The background goes through the same conversion as the text, so without colours it is
        // the terminal's default and not black.
        const VtColour black = shown(0, c.mode);
        for (const Notice& notice : weekNotices()) {
            const int row = rowOf(vt, notice.text);
            // Row 0 means not found. The cell checks below need a real row, so the test stops here
            // instead of going on.
            ASSERT_NE(row, 0) << notice.text << "\n" << vt.dump();
            EXPECT_EQ(vt.at(row, 1).foreground, shown(notice.colour, c.mode)) << notice.headline;
            EXPECT_EQ(vt.at(row, 1).background, black) << notice.headline;
            const int am = columnOf(vt, row, ", am");
            EXPECT_EQ(vt.at(row, am).foreground, shown(7, c.mode));
            // "hat " is four glyphs wide, so adding 4 to its column gives the first glyph of the
            // name, which is back in the notice's own colour after the colour 7 of ", am".
            const int name = columnOf(vt, row, "hat ") + 4;
            EXPECT_EQ(vt.at(row, name).foreground, shown(notice.colour, c.mode));
        }
        pane.sendKeys({"q"});
        ASSERT_SCREEN(pane.waitForExit(), pane);
        EXPECT_EQ(pane.exitStatus(), 0);
        // The prompt comes under the last notice, in the terminal's own colours.
        const VtEmulator after = pane.finalScreen();
        const int last = rowOf(after, weekNotices().back().text);
        ASSERT_NE(last, 0) << after.dump();
        EXPECT_EQ(after.rowText(last + 1), "rc=0") << after.dump();
        EXPECT_EQ(after.at(last + 1, 1).foreground, VtColour{});
        EXPECT_EQ(after.at(last + 1, 1).background, VtColour{});
        EXPECT_TRUE(modesRestored());
    }
}

// A larger terminal shows the picture in its top left corner; what scrolls
// off the picture stays above it, and the picture moves down over the
// empty rows until only the row under it is left, the hint's.
TEST_F(TerminalEndToEnd, ALargerTerminalKeepsThePictureTopLeft) {
    testing::writeDatabase(dir / "zwrk1_2.dat", crowdToday(20));
    TmuxPane pane(120, 40, framed(programCall("COLORTERM=truecolor")), dir.path());
    ASSERT_SCREEN(pane.waitForText("Weiter mit"), pane);
    const VtEmulator vt = pane.screen();
    // Twenty notices of two rows each after the empty first row: 41 rows,
    // and the hint's row: two more than the terminal holds, so the empty
    // row and the first notice went into the scrollback.
    EXPECT_EQ(rowOf(vt, crowdNotice(20)), 38) << vt.dump();
    // Unscrolled, notice n starts on row 2n. With two rows scrolled off it starts on 2n - 2:
    // notice 20 on row 38, notice 2 on row 2, and the text of notice 1 is above the screen, so the
    // search gives 0.
    EXPECT_EQ(rowOf(vt, crowdNotice(1)), 0) << vt.dump();
    EXPECT_EQ(rowOf(vt, crowdNotice(2)), 2) << vt.dump();
    EXPECT_EQ(vt.rowText(40), "Weiter mit beliebiger Taste \u2026") << vt.dump();
    // The picture is 80 columns wide, so the 40 columns to its right must stay blank. ASSERT stops
    // at the first stray cell; EXPECT could report up to 1600 of them.
    for (int r = 1; r <= 40; ++r)
        for (int c = 81; c <= 120; ++c) ASSERT_EQ(vt.at(r, c).glyph, U' ') << c << "," << r;

    pane.sendKeys({"Enter"});
    ASSERT_SCREEN(pane.waitForExit(), pane);
    EXPECT_EQ(pane.exitStatus(), 0);
    const VtEmulator after = pane.finalScreen();
    const int last = rowOf(after, crowdNotice(20));
    ASSERT_NE(last, 0) << after.dump();
    // The hint is gone by now, and the shell's line comes directly under the last notice's text
    // with no empty row between them.
    EXPECT_EQ(after.rowText(last + 1), "rc=0") << after.dump();
    EXPECT_TRUE(modesRestored());
}

// The names carry terminal commands: one that sets the title, one that sets the clipboard and one
// that clears the screen. The test checks the printed glyphs and also that none of the three took
// effect.
TEST_F(TerminalEndToEnd, EscapeBytesInANameShowAsHarmlessGlyphs) {
    testing::writeDatabase(
        dir / "zwrk1_2.dat",
        std::vector<testing::Person>{{"\x1b]0;GEKAPERT\x07", "\x1b]52;c;SGFsbG8=\x07\x1b[2J", 15, 6, 1986, 1}});
    TmuxPane pane(80, 25, framed(programCall()), dir.path());
    ASSERT_SCREEN(pane.waitForText("Geburtstag"), pane);
    const VtEmulator vt = pane.screen();
    // The escape byte appears as a left arrow and the rest of each sequence as ordinary text. The
    // bell byte leaves no glyph, so "=" is followed directly by the next arrow.
    EXPECT_NE(rowOf(vt, "\u2190]0;GEKAPERT \u2190]52;c;SGFsbG8=\u2190[2J Geburtstag"), 0) << vt.dump();
    EXPECT_EQ(rowOf(vt, "Heute"), 2) << "the clear in the name did nothing";
    EXPECT_NE(pane.query("#{pane_title}"), "GEKAPERT");
    // tmux keeps text from a clipboard sequence in a paste buffer, so an empty list shows that
    // none arrived.
    EXPECT_EQ(pane.tmux({"list-buffers"}), "") << "the clipboard was not touched";
    pane.sendKeys({"x"});
    ASSERT_SCREEN(pane.waitForExit(), pane);
    EXPECT_EQ(pane.exitStatus(), 0);
}

// After the program, the same shell reads whatever input is left over.
TEST_F(TerminalEndToEnd, AKeyOfSeveralBytesIsConsumedWhole) {
    struct Case {
        const char* name;
        std::vector<std::string> keys;
        const char* literal;
    };
    const Case cases[] = {
        {"arrow", {"Up"}, nullptr},
        {"function key", {"F5"}, nullptr},
    };
    writeWeek();
    // The exit code is saved first, because the next command overwrites $?. With min 0 and time 3
    // a read gives up after 0.3 seconds if nothing is there, so dd does not hang on empty input.
    // If the program took just the escape byte of an arrow key, the rest, such as "[A", would show
    // up between the brackets. The final sleep keeps the pane open for the capture.
    const std::string leftover =
        "; rc=$?; stty -icanon -echo min 0 time 3; left=$(dd bs=64 count=1 2>/dev/null | od -An -c | tr -d ' \\n');"
        " stty icanon echo; echo \"rc=$rc stray=[$left]\"; exec sleep 600";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TmuxPane pane(80, 25, programCall() + leftover, dir.path());
        ASSERT_SCREEN(pane.waitForText("In einer Woche"), pane);
        if (c.literal != nullptr)
            pane.sendText(c.literal);
        else
            pane.sendKeys(c.keys);
        ASSERT_SCREEN(pane.waitForText("stray=["), pane);
        // Checks both halves at once: the program ended normally, and no byte of the key was left
        // for the shell.
        EXPECT_NE(pane.capture().find("rc=0 stray=[]"), std::string::npos) << pane.capture();
    }
}

// The key is sent before the program starts and no other follows, so the exit shows that the
// waiting input was used and not thrown away at startup.
TEST_F(TerminalEndToEnd, AKeyTypedAheadEndsTheWaitAtOnce) {
    writeWeek();
    // The loop holds the shell back until the file `go` exists, which gives the test time to put
    // the key into the terminal's input.
    TmuxPane pane(80, 25, framed(programCall(), "while [ ! -e go ]; do sleep 0.02; done; "), dir.path());
    pane.sendKeys({"x"});
    // The terminal echoes the key while the shell still waits: it is typed ahead.
    ASSERT_SCREEN(pane.waitForText("x"), pane);
    // The file's existence is the signal, not its content. The temporary stream is closed at the
    // end of the statement.
    std::ofstream(dir / "go").put('\n');
    ASSERT_SCREEN(pane.waitForExit(), pane);
    EXPECT_EQ(pane.exitStatus(), 0);
    const VtEmulator after = pane.finalScreen();
    EXPECT_NE(rowOf(after, weekNotices().back().text), 0) << after.dump();
    EXPECT_NE(rowOf(after, "rc=0"), 0) << after.dump();
}

// On the real clock: Ctrl-C and kill reach the program itself, not a faketime in between.
TEST_F(TerminalEndToEnd, CtrlCEndsWithCodeAndRestoresTheTerminal) {
    struct Case {
        const char* name;
        bool database;
        const char* waitFor;
    };
    const Case cases[] = {{"during the notices' key wait", true, "Geburtstag"},
                          {"during the error screen's key wait", false, "Beliebige Taste"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A directory for each case, because the second one needs the database to be absent. That
        // is also why the stty files are compared by hand below instead of through
        // modesRestored().
        testing::TempDir here;
        if (c.database) testing::writeDatabase(here / "zwrk1_2.dat", bornOnTheRealToday());
        // The script's shell outlives the Ctrl-C to report.
        TmuxPane pane(80, 25, framed(directCall(), "trap 'true' INT; "), here.path());
        ASSERT_SCREEN(pane.waitForText(c.waitFor), pane);
        // Taken before the key is sent, so that the echoed ^C can be shown to land below the text
        // and not on top of it.
        const int waitRow = rowOf(pane.screen(), c.waitFor);
        pane.sendKeys({"C-c"});
        ASSERT_SCREEN(pane.waitForExit(), pane);
        EXPECT_EQ(pane.exitStatus(), 255);
        const VtEmulator after = pane.finalScreen();
        const int caret = rowOf(after, "^C");
        EXPECT_GT(caret, waitRow) << after.dump();
        EXPECT_EQ(after.rowText(caret + 1), "rc=255") << after.dump();
        const std::string before = readFile(here / "stty.before");
        EXPECT_FALSE(before.empty());
        EXPECT_EQ(before, readFile(here / "stty.after"));
    }
}

// A record read that fails in the middle of the notices: the report lands
// under the notices already shown, and the terminal comes back as it was.
TEST_F(TerminalEndToEnd, AFailedReadReportsUnderTheNoticesAndRestoresTheTerminal) {
    std::vector<zwrk::testing::Person> people = bornOnTheRealToday();
    // Three equal records, so that a notice is still due when the read fails. push_back accepts a
    // reference to an element of the same vector, even if the vector has to grow.
    people.push_back(people.front());
    people.push_back(people.front());
    testing::writeDatabase(dir / "zwrk1_2.dat", people);
    // Three reads build the view; the fifth is the notice loop's second.
    const std::string call = "LD_PRELOAD=" + shellQuoted(testing::preloadable(ZWRK_READ_FAULT_PRELOAD)) +
                             " ZWRK_FAIL_READ=5 " + directCall();
    TmuxPane pane(80, 25, framed(call), dir.path());
    ASSERT_SCREEN(pane.waitForExit(), pane);
    EXPECT_EQ(pane.exitStatus(), 161);
    const VtEmulator after = pane.finalScreen();
    const int notice = rowOf(after, "Geburtstag");
    ASSERT_NE(notice, 0) << after.dump();
    // Reads one to three build the view, the fourth brings the first notice and the fifth fails,
    // so a single notice stands on row 2 under the empty first row.
    EXPECT_EQ(rowOf(after, "Geburtstag"), 2) << "one notice was shown before the fault" << after.dump();
    const int report = rowOf(after, "Runtime error 161 at ");
    ASSERT_GT(report, notice) << after.dump();
    // Compares the length alone, 31 characters, so the digits of the address may differ but their
    // layout may not.
    EXPECT_EQ(after.rowText(report).size(), std::string("Runtime error 161 at 0001:00D8.").size());
    EXPECT_EQ(after.rowText(report + 1), "rc=161") << after.dump();
    EXPECT_EQ(after.at(report + 1, 1).foreground, VtColour{}) << "the prompt is in the terminal's own colours";
    EXPECT_TRUE(modesRestored());
}

// The expected status is the shell's code for a process ended by a signal, 128 plus its number:
// 143 for SIGTERM and 129 for SIGHUP.
TEST_F(TerminalEndToEnd, TerminatingSignalsRestoreTheTerminal) {
    struct Case {
        int signal;
        int status;
    };
    testing::writeDatabase(dir / "zwrk1_2.dat", bornOnTheRealToday());
    for (const Case c : {Case{SIGTERM, 128 + SIGTERM}, Case{SIGHUP, 128 + SIGHUP}}) {
        SCOPED_TRACE(c.signal);
        // Both cases share the directory. Without this, the second could read the pid of the first
        // program, which has already ended.
        std::filesystem::remove(dir / "pid");
        // The inner shell becomes the program, so its pid is the program's.
        TmuxPane pane(80, 25, framed("sh -c " + shellQuoted("echo $$ > pid; exec env " + directCall())), dir.path());
        ASSERT_SCREEN(pane.waitForText("Geburtstag"), pane);
        // The pid is written before the exec, so once a notice is on the screen the file is
        // complete.
        const pid_t pid = std::stoi(readFile(dir / "pid"));
        ASSERT_EQ(::kill(pid, c.signal), 0);
        ASSERT_SCREEN(pane.waitForExit(), pane);
        EXPECT_EQ(pane.exitStatus(), c.status);
        const VtEmulator after = pane.finalScreen();
        const int last = rowOf(after, "Geburtstag");
        // The shell may say "Terminated" or "Hangup" first; then the code, under the notice.
        const int reported = rowOf(after, "rc=" + std::to_string(c.status));
        // A missing report gives row 0, which fails this check too.
        EXPECT_GT(reported, last) << after.dump();
        EXPECT_EQ(after.at(reported, 1).foreground, VtColour{});
        EXPECT_TRUE(modesRestored());
    }
}

// Job control needs an interactive shell, so this test types its commands into bash and writes the
// stty files itself instead of using framed(). The fixed prompt gives the waits a known text to
// look for.
TEST_F(TerminalEndToEnd, CtrlZStopsCleanlyAndFgRedraws) {
    if (!onPath("bash")) GTEST_SKIP() << "bash is not installed";
    // On the real clock, so that the job is the program alone.
    testing::writeDatabase(dir / "zwrk1_2.dat", bornOnTheRealToday());
    TmuxPane pane(80, 25, "PS1='$ ' exec bash --norc --noprofile -i", dir.path());
    ASSERT_SCREEN(pane.waitForText("$ "), pane);
    pane.sendText("stty -g > stty.before; " + directCall());
    pane.sendKeys({"Enter"});
    ASSERT_SCREEN(pane.waitForText("Geburtstag"), pane);

    pane.sendKeys({"C-z"});
    ASSERT_SCREEN(pane.waitForText("Stopped"), pane);
    // The shell's answer, not the echo of the typed line, says the file is written.
    pane.sendText("stty -g > stty.stopped; echo stopped-$((40+2))");
    pane.sendKeys({"Enter"});
    ASSERT_SCREEN(pane.waitForText("stopped-42"), pane);
    // While the program is stopped the shell must have its own modes back, just as after an exit.
    EXPECT_EQ(readFile(dir / "stty.before"), readFile(dir / "stty.stopped"));

    pane.sendText("fg");
    pane.sendKeys({"Enter"});
    // The picture is painted again in full, with nothing of the shell's in it.
    ASSERT_SCREEN(pane.waitFor([](const std::string& screen) {
        // Both conditions are needed: the old notice may still be visible above the shell's lines,
        // so the picture counts as repainted once "Stopped" has gone as well.
        return screen.find("Stopped") == std::string::npos && screen.find("Geburtstag") != std::string::npos;
    }),
                  pane);
    const VtEmulator vt = pane.screen();
    EXPECT_EQ(rowOf(vt, "Heute, am "), 2) << vt.dump();

    pane.sendKeys({"x"});
    // Typed too early, the next command would be drained with the key.
    ASSERT_SCREEN(pane.waitForText("$ "), pane);
    // The code is saved before stty replaces $?, and the modes are written before the echo, so the
    // file is ready when the answer appears.
    pane.sendText("rc=$?; stty -g > stty.after; echo rc=$rc");
    pane.sendKeys({"Enter"});
    // The leading newline asks for the answer at the start of a row, apart from the typed command
    // line.
    ASSERT_SCREEN(pane.waitForText("\nrc=0"), pane);
    EXPECT_TRUE(modesRestored());
}

// The first resize makes the window narrower than the picture's 80 columns, the second makes it
// larger than at the start. Neither may end the wait for a key.
TEST_F(TerminalEndToEnd, AResizeKeepsThePictureAndTheProgram) {
    writeWeek();
    TmuxPane pane(80, 25, framed(programCall()), dir.path());
    ASSERT_SCREEN(pane.waitForText("In einer Woche"), pane);
    (void)pane.tmux({"resize-window", "-x", "70", "-y", "20"});
    (void)pane.tmux({"resize-window", "-x", "100", "-y", "30"});
    // Repainted in full at the new size: the notices where they belong.
    ASSERT_SCREEN(pane.waitFor([](const std::string& screen) {
        return screen.find(weekNotices().back().text) != std::string::npos;
    }),
                  pane);
    // The size must match the last resize, not the 80 by 25 of the start. Rows come first here,
    // while TmuxPane takes columns first.
    const VtEmulator vt = testing::VtEmulator::fromCapture(pane.capture(true), 30, 100);
    for (const Notice& notice : weekNotices()) EXPECT_NE(rowOf(vt, notice.text), 0) << vt.dump();
    EXPECT_EQ(rowOf(vt, weekNotices().front().text), 2) << vt.dump();
    EXPECT_FALSE(pane.dead());
    pane.sendKeys({"x"});
    ASSERT_SCREEN(pane.waitForExit(), pane);
    EXPECT_EQ(pane.exitStatus(), 0);
    EXPECT_TRUE(modesRestored());
}

// Input comes from /dev/null while output still goes to the terminal. No key is sent, so a program
// that waited would fail at waitForExit; the colour check shows that the picture does not depend
// on having a keyboard.
TEST_F(TerminalEndToEnd, WithoutAKeyboardThereIsNoWait) {
    writeWeek();
    TmuxPane pane(80, 25, framed(programCall("COLORTERM=truecolor") + " < /dev/null"), dir.path());
    ASSERT_SCREEN(pane.waitForExit(), pane);
    EXPECT_EQ(pane.exitStatus(), 0);
    const VtEmulator after = pane.finalScreen();
    const int row = rowOf(after, weekNotices().front().text);
    ASSERT_NE(row, 0) << after.dump();
    EXPECT_EQ(after.at(row, 1).foreground, shown(10, terminal::ColourMode::trueColour));
    EXPECT_TRUE(modesRestored());
}

TEST_F(TerminalEndToEnd, ADumbTerminalGetsPlainTextAndStillWaits) {
    writeWeek();
    TmuxPane pane(80, 25, framed(programCall("TERM=dumb")), dir.path());
    ASSERT_SCREEN(pane.waitForText("In einer Woche"), pane);
    // Asks for the capture in the form that would carry colour sequences, so finding no escape
    // byte means that the text is plain.
    EXPECT_EQ(pane.capture(true).find('\x1b'), std::string::npos);
    // One notice a line, from the first row on.
    const VtEmulator vt = pane.screen();
    // Plain text has no empty first row, so notice i is on row i + 1, where the coloured picture
    // starts on row 2.
    for (std::size_t i = 0; i < weekNotices().size(); ++i)
        EXPECT_EQ(vt.rowText(static_cast<int>(i) + 1), weekNotices()[i].text) << vt.dump();
    EXPECT_FALSE(pane.dead());
    pane.sendKeys({"x"});
    ASSERT_SCREEN(pane.waitForExit(), pane);
    EXPECT_EQ(pane.exitStatus(), 0);
}

// Where a person reads the plain text, the error screen is shown whole and
// its key is waited for, as on any terminal.
TEST_F(TerminalEndToEnd, ADumbTerminalShowsTheWholeErrorScreen) {
    // Again no database is written, so the error screen comes up; with no shell output before it,
    // it fills rows 1 to 6.
    TmuxPane pane(80, 25, framed(programCall("TERM=dumb")), dir.path());
    ASSERT_SCREEN(pane.waitForText("Beliebige Taste"), pane);
    const VtEmulator vt = pane.screen();
    for (int r = 1; r <= 6; ++r) EXPECT_EQ(vt.rowText(r), errorLines[r - 1]) << vt.dump();
    EXPECT_FALSE(pane.dead());
    pane.sendKeys({"x"});
    ASSERT_SCREEN(pane.waitForExit(), pane);
    EXPECT_EQ(pane.exitStatus(), 2);
}

// The keyboard is still the terminal here, but the output goes to a file. No key is sent, so the
// exit shows that redirected output alone is enough to skip the wait.
TEST_F(TerminalEndToEnd, PipedOutputDoesNotWaitForTheTerminalsKeyboard) {
    writeWeek();
    TmuxPane pane(80, 25, framed(programCall() + " > out.txt"), dir.path());
    ASSERT_SCREEN(pane.waitForExit(), pane);
    EXPECT_EQ(pane.exitStatus(), 0);
    const std::string out = readFile(dir / "out.txt");
    EXPECT_EQ(out.find('\x1b'), std::string::npos);
    // The line break is part of the search, so nothing may follow a notice on its line, not even
    // padding.
    for (const Notice& notice : weekNotices()) EXPECT_NE(out.find(std::string(notice.text) + "\n"), std::string::npos);
    EXPECT_TRUE(modesRestored());
}

}  // namespace
}  // namespace zwrk::e2e
