// SPDX-License-Identifier: MIT
// The binary in terminals of every size, and on days with nothing to say:
// small terminals get the rows as coloured lines from the cursor down, a
// quiet run sends the terminal nothing at all, output continues at the
// shell's cursor, and the bell rings for a bell byte in a name.

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

#include "harness.hpp"
#include "pane_script.hpp"
#include "sample.hpp"
#include "support/temp_dir.hpp"
#include "terminal/colours.hpp"

namespace zwrk::e2e {
namespace {

using testing::VtColour;
using testing::VtEmulator;

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line.substr(0, line.find_last_not_of(' ') + 1));
    return lines;
}

std::vector<std::string> wordsOf(const std::vector<std::string>& lines) {
    std::vector<std::string> words;
    for (const std::string& line : lines) {
        std::stringstream in(line);
        for (std::string word; in >> word;) words.push_back(word);
    }
    return words;
}

std::size_t glyphs(const std::string& utf8) {
    std::size_t n = 0;
    for (const char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// The plain form of the same run, as a pipe gets it.
std::vector<std::string> plainLines(const std::filesystem::path& dir) {
    const Finished run = runProgram({binary()}, dir, {}, fakeTimeEnvironment());
    EXPECT_EQ(run.exitCode, 0);
    return linesOf(run.out);
}

// The program on a pseudo-terminal of the test's own, of the given size:
// everything it sends, byte for byte. Once `keyAfter` has been seen, the
// key "x" is typed (never, when it is empty).
struct PtyRun {
    std::string bytes;
    int exitCode = -1;
};

PtyRun runOnPty(const std::filesystem::path& dir, int rows, int columns, const std::vector<std::string>& environment,
                const std::string& keyAfter = {}) {
    PtyRun result;
    int master = -1;
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) return result;
    if (pid == 0) {
        // The harness's own call of the program (its clock, its sanitizer
        // settings), with the environment in front.
        if (::chdir(dir.c_str()) != 0) ::_exit(126);
        std::string variables = "LC_ALL=C.UTF-8";
        for (const std::string& e : environment) variables += " " + e;
        const std::string command = "exec env " + programCall(variables);
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    bool keySent = false;
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        if (!keySent && result.bytes.find(keyAfter) != std::string::npos && !keyAfter.empty()) {
            keySent = ::write(master, "x", 1) == 1;  // tried again next round if not
        }
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, 100) > 0) {
            char buffer[4096];
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n <= 0) break;  // the program is gone and its side closed
            result.bytes.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            ::close(master);
            return result;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            break;
        }
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    ::close(master);
    return result;
}

class SizesEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        if (!onPath("tmux")) GTEST_SKIP() << "tmux is not installed";
        if (fakeTimeLibrary().empty()) GTEST_SKIP() << "faketime is not installed (tools/ensure-test-deps.sh)";
    }
    bool modesRestored(const std::filesystem::path& where) {
        const std::string before = readFile(where / "stty.before");
        return !before.empty() && before == readFile(where / "stty.after");
    }
    testing::TempDir dir;
};

#define ASSERT_SCREEN(condition, pane) ASSERT_TRUE(condition) << (pane).history()

// Long names, so that rows break at 60 columns, and enough notices to
// scroll the smaller windows.
std::vector<testing::Person> manyLongNotices() {
    std::vector<testing::Person> people = weekOfBirthdays();
    people.push_back({"Gr\204fin Adelheid-Sophie von", "Hohenzollern-Sigmaringen", 15, 6, 1941, 1});
    for (const testing::Person& p : crowdToday(14)) people.push_back(p);
    return people;
}

// The lines between empty ones, each joined with spaces into one.
std::vector<std::string> paragraphsOf(const std::vector<std::string>& lines) {
    std::vector<std::string> paragraphs;
    bool open = false;
    for (const std::string& line : lines) {
        if (line.empty()) {
            open = false;
        } else if (open) {
            paragraphs.back() += " " + line;
        } else {
            paragraphs.push_back(line);
            open = true;
        }
    }
    return paragraphs;
}

const std::string waitHint = "Weiter mit beliebiger Taste \u2026";

TEST_F(SizesEndToEnd, EverySizeShowsEachNoticeInColour) {
    struct Case {
        int columns, rows;
        bool manyRows;  // more rows than the window holds
    };
    for (const Case c : {Case{80, 24, true}, Case{50, 20, true}, Case{200, 60, false}}) {
        SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows));
        // The stream (fewer than 25 rows), and the picture on a taller terminal.
        const bool hinted = c.rows != 25;
        testing::TempDir here;
        if (c.manyRows)
            testing::writeDatabase(here / "zwrk1_2.dat", manyLongNotices());
        else
            testing::writeDatabase(here / "zwrk1_2.dat", weekOfBirthdays());
        const std::vector<std::string> plain = plainLines(here.path());
        ASSERT_FALSE(plain.empty());

        TmuxPane pane(c.columns, c.rows, framed(programCall()), here.path());
        // The last notice of the run.
        ASSERT_SCREEN(pane.waitForText("Woche"), pane);
        if (hinted) {
            ASSERT_SCREEN(pane.waitForText("Weiter mit"), pane);
        }
        // Everything the terminal holds, its scrollback included, down to the last notice.
        std::vector<std::string> shown = linesOf(pane.tmux({"capture-pane", "-p", "-S", "-"}));
        while (!shown.empty() && shown.back().empty()) shown.pop_back();
        if (hinted) {
            // The stream says that it waits, on the line under the notices;
            // the picture on the row under it.
            ASSERT_FALSE(shown.empty());
            EXPECT_EQ(shown.back(), waitHint) << pane.history();
            shown.pop_back();
            while (!shown.empty() && shown.back().empty()) shown.pop_back();
        }
        // Each notice is one paragraph, broken at spaces at the terminal's
        // width (or the picture's), with an empty line before it.
        EXPECT_EQ(paragraphsOf(shown), plain) << pane.history();
        EXPECT_EQ(shown.front(), "");
        for (std::size_t i = 1; i < shown.size(); ++i)
            EXPECT_FALSE(shown[i].empty() && shown[i - 1].empty()) << "two empty lines at " << i;
        for (const std::string& line : shown)
            EXPECT_LE(glyphs(line), static_cast<std::size_t>(std::min(c.columns, 80))) << line;
        const std::size_t brokenAt = static_cast<std::size_t>(std::min(c.columns, 80));
        for (std::size_t i = 0; i + 1 < shown.size(); ++i) {
            // A line ends where the next word would not have fit.
            if (shown[i].empty() || shown[i + 1].empty()) continue;
            const std::string next = shown[i + 1].substr(0, shown[i + 1].find(' '));
            EXPECT_GT(glyphs(shown[i]) + 1 + glyphs(next), brokenAt) << shown[i] << " | " << next;
        }
        // The colours of the 256-colour table (the pane's TERM is xterm-256color).
        const VtEmulator vt = pane.screen();
        for (const Notice& notice : weekNotices()) {
            const int row = rowOf(vt, notice.headline + std::string(", am"));
            if (row == 0) continue;  // scrolled into the scrollback
            EXPECT_EQ(vt.at(row, 1).foreground, VtColour::indexed(terminal::tableColourOf(notice.colour)))
                << notice.headline << "\n"
                << vt.dump();
        }
        const int today = rowOf(vt, "Heute, am");
        ASSERT_NE(today, 0) << vt.dump();
        EXPECT_EQ(vt.at(today, 1).foreground, VtColour::indexed(terminal::tableColourOf(10)));
        if (hinted) {
            // The hint is in the terminal's own colours.
            const int hint = rowOf(vt, "Weiter mit");
            ASSERT_NE(hint, 0);
            EXPECT_EQ(vt.at(hint, 1).foreground, VtColour{});
            EXPECT_EQ(vt.at(hint, 1).background, VtColour{});
        }
        EXPECT_FALSE(pane.dead()) << "it waits for a key";
        pane.sendKeys({"x"});
        ASSERT_SCREEN(pane.waitForExit(), pane);
        EXPECT_EQ(pane.exitStatus(), 0);
        std::vector<std::string> after = linesOf(pane.tmux({"capture-pane", "-p", "-S", "-"}));
        const auto rc = std::find(after.begin(), after.end(), "rc=0");
        ASSERT_NE(rc, after.end()) << pane.history();
        if (hinted) {
            // The hint is gone, and the prompt follows the notices as before.
            EXPECT_EQ(std::find(after.begin(), after.end(), waitHint), after.end()) << pane.history();
            ASSERT_NE(rc, after.begin());
            EXPECT_EQ(*(rc - 1), shown.back()) << pane.history();
        }
        EXPECT_TRUE(modesRestored(here.path()));
    }
}

// In the stream each row's black band reaches the terminal's right edge,
// the empty rows between the notices too: with an erase where the terminal
// has "bce", with spaces where it has not (screen). What the program sent is
// decoded here, as tmux's capture does not carry the colour of erased cells.
TEST_F(SizesEndToEnd, TheStreamsBlackBandReachesTheRightEdge) {
    testing::writeDatabase(dir / "zwrk1_2.dat", weekOfBirthdays());
    for (const char* term : {"TERM=xterm-256color", "TERM=screen-256color"}) {
        for (const auto& [rows, columns] : {std::pair{24, 80}, std::pair{20, 50}}) {
            SCOPED_TRACE(std::string(term) + " " + std::to_string(columns) + "x" + std::to_string(rows));
            const PtyRun run = runOnPty(dir.path(), rows, columns, {term}, "Weiter mit");
            EXPECT_EQ(run.exitCode, 0);
            VtEmulator vt(rows, columns);
            vt.feed(run.bytes);
            ASSERT_TRUE(vt.faults().empty()) << vt.faults().front();
            // The cursor stands where the hint was, under the last notice.
            ASSERT_GT(vt.cursorRow(), 8) << vt.dump();
            EXPECT_EQ(vt.rowText(vt.cursorRow()), "") << vt.dump();
            const VtColour black = VtColour::indexed(terminal::tableColourOf(0));
            for (int r = 1; r < vt.cursorRow(); ++r)
                for (int c = 1; c <= columns; ++c)
                    ASSERT_EQ(vt.at(r, c).background, black) << c << "," << r << "\n" << vt.dump();
            for (int c = 1; c <= columns; ++c) ASSERT_EQ(vt.at(vt.cursorRow(), c).background, VtColour{}) << c;
        }
    }
}

// On 50 columns a notice is broken at 50, not at 80 and then again at 50
// (the 80 columns of the screen break it before "alt!").
TEST_F(SizesEndToEnd, ANarrowTerminalBreaksEachNoticeAtItsOwnWidth) {
    testing::writeDatabase(dir / "zwrk1_2.dat",
                           std::vector<testing::Person>{{"\x99zlem", "Y\xD5lmaz-Sen", 22, 6, 1999, 1}});
    TmuxPane pane(50, 20, framed(programCall()), dir.path());
    ASSERT_SCREEN(pane.waitForText("Weiter mit"), pane);
    std::vector<std::string> shown = linesOf(pane.capture());
    const auto first =
        std::find(shown.begin(), shown.end(), "In einer Woche, am Montag, hat \u00D6zlem Y\u0131lmaz-Sen");
    ASSERT_NE(first, shown.end()) << pane.history();
    ASSERT_NE(first + 1, shown.end());
    EXPECT_EQ(*(first + 1), "Geburtstag und wird 27 Jahre alt!") << pane.history();
    EXPECT_EQ(std::find(shown.begin(), shown.end(), "alt!"), shown.end()) << pane.history();
    pane.sendKeys({"x"});
    ASSERT_SCREEN(pane.waitForExit(), pane);
    EXPECT_EQ(pane.exitStatus(), 0);
}

TEST_F(SizesEndToEnd, CtrlCInASmallTerminal) {
    testing::writeDatabase(dir / "zwrk1_2.dat", bornOnTheRealToday());
    TmuxPane pane(60, 20, framed(directCall(), "trap 'true' INT; "), dir.path());
    ASSERT_SCREEN(pane.waitForText("Geburtstag"), pane);
    pane.sendKeys({"C-c"});
    ASSERT_SCREEN(pane.waitForExit(), pane);
    EXPECT_EQ(pane.exitStatus(), 255);
    const VtEmulator after = pane.finalScreen();
    const int caret = rowOf(after, "^C");
    // In place of the hint, right under the notice.
    EXPECT_EQ(rowOf(after, "Weiter mit"), 0) << after.dump();
    ASSERT_EQ(caret, rowOf(after, "Jahre alt!") + 1) << after.dump();
    EXPECT_EQ(after.rowText(caret + 1), "rc=255") << after.dump();
    EXPECT_TRUE(modesRestored(dir.path()));
}

// A day with nothing due: the shell's lines stay as they were, the prompt
// follows them, and not one byte reached the terminal.
TEST_F(SizesEndToEnd, NothingToAnnounceLeavesTheTerminalUntouched) {
    testing::writeDatabase(dir / "zwrk1_2.dat", std::vector<testing::Person>{{"Karl", "Kein", 1, 1, 1950, 1}});
    for (const auto& [columns, rows] : {std::pair{80, 25}, std::pair{120, 40}}) {
        SCOPED_TRACE(std::to_string(columns) + "x" + std::to_string(rows));
        std::filesystem::remove(dir / "go");
        TmuxPane pane(columns, rows,
                      framed(programCall(), "printf 'eins\\nzwei\\ndrei\\n'; while [ ! -e go ]; do sleep 0.02; done; "),
                      dir.path());
        ASSERT_SCREEN(pane.waitForText("drei"), pane);
        std::vector<std::string> before = linesOf(pane.capture(true));
        std::ofstream(dir / "go").put('\n');
        ASSERT_SCREEN(pane.waitForExit(), pane);
        EXPECT_EQ(pane.exitStatus(), 0);
        std::vector<std::string> after = linesOf(pane.capture(true));
        while (!before.empty() && before.back().empty()) before.pop_back();
        before.push_back("rc=0");
        while (!after.empty() && after.back().empty()) after.pop_back();
        EXPECT_EQ(after, before) << pane.history();
        EXPECT_TRUE(modesRestored(dir.path()));

        const PtyRun run = runOnPty(dir.path(), rows, columns, {"TERM=xterm-256color"});
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.bytes, "") << "the program wrote to the terminal";
    }
}

// Without a cursor query, output continues where the shell left the cursor.
TEST_F(SizesEndToEnd, OutputContinuesAtTheCursorInTheMiddleOfALine) {
    TmuxPane pane(80, 25, framed(programCall(), "printf 'prompt$ '; "), dir.path());
    ASSERT_SCREEN(pane.waitForText("Beliebige Taste"), pane);
    const VtEmulator vt = pane.screen();
    EXPECT_EQ(vt.rowText(1), "prompt$ FEHLER!") << vt.dump();
    EXPECT_EQ(vt.rowText(3), "Zettelwerk-Datenbankdatei zwrk1_2.dat kann nicht gefunden werden.") << vt.dump();
    pane.sendKeys({"x"});
    ASSERT_SCREEN(pane.waitForExit(), pane);
    EXPECT_EQ(pane.exitStatus(), 2);
    EXPECT_EQ(pane.finalScreen().rowText(7), "rc=2") << pane.finalScreen().dump();
}

// Every notice stays on the terminal or in its scrollback, whatever its
// size: the picture's height, a larger one, and the stream's.
TEST_F(SizesEndToEnd, RowsScrolledOffStayInTheScrollback) {
    testing::writeDatabase(dir / "zwrk1_2.dat", crowdToday(40));
    for (const auto& [columns, rows] : {std::pair{80, 25}, std::pair{132, 43}, std::pair{80, 24}, std::pair{50, 20}}) {
        SCOPED_TRACE(std::to_string(columns) + "x" + std::to_string(rows));
        TmuxPane pane(columns, rows, framed(programCall()), dir.path());
        ASSERT_SCREEN(pane.waitForText("Nummer 40"), pane);
        // The lines in one, as words: the stream breaks a notice at the width.
        std::string all;
        for (const std::string& word : wordsOf(linesOf(pane.tmux({"capture-pane", "-p", "-S", "-"}))))
            all += word + " ";
        std::size_t at = 0;
        for (int i = 1; i <= 40; ++i) {
            at = all.find(crowdNotice(i), at);
            ASSERT_NE(at, std::string::npos) << i << "\n" << all;
        }
        pane.sendKeys({"x"});
        ASSERT_SCREEN(pane.waitForExit(), pane);
        EXPECT_EQ(pane.exitStatus(), 0);
    }
}

// The SGR colour parameters in what the program sends, by TERM.
std::set<std::string> colourCodes(const std::string& bytes) {
    std::set<std::string> codes;
    for (std::size_t at = bytes.find("\x1b["); at != std::string::npos; at = bytes.find("\x1b[", at + 2)) {
        const std::size_t end = bytes.find_first_not_of("0123456789;", at + 2);
        if (end == std::string::npos || bytes[end] != 'm') continue;
        std::stringstream params(bytes.substr(at + 2, end - at - 2));
        for (std::string p; std::getline(params, p, ';');)
            if (p != "0" && p != "39" && p != "49" && !p.empty()) codes.insert(p);
    }
    return codes;
}

TEST_F(SizesEndToEnd, ColourCodesFollowTheTerminalsDescription) {
    testing::writeDatabase(dir / "zwrk1_2.dat", weekOfBirthdays());
    struct Case {
        const char* term;
        std::set<std::string> brownAndYellow;  // the codes of "In 2 Tagen" and "Morgen"; empty: none at all
    };
    const Case cases[] = {
        {"TERM=xterm-256color", {"38", "5", "130", "227"}},
        {"TERM=screen-256color", {"38", "5", "130", "227"}},
        {"TERM=xterm", {"33", "93"}},
        {"TERM=linux", {"33", "93"}},
        {"TERM=zwrk-no-such-terminal", {"33", "93"}},
        {"TERM=vt100", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.term);
        const PtyRun run = runOnPty(dir.path(), 25, 80, {c.term}, "In einer Woche");
        EXPECT_EQ(run.exitCode, 0);
        ASSERT_NE(run.bytes.find("Morgen"), std::string::npos) << run.bytes;
        // The terminal is never asked anything (a pty of our own never answers).
        EXPECT_EQ(testing::sequenceFinals(run.bytes).find('n'), std::string::npos) << "a device status query";
        const std::set<std::string> codes = colourCodes(run.bytes);
        if (c.brownAndYellow.empty()) {
            EXPECT_TRUE(codes.empty()) << "colour codes for a terminal without colour: " << *codes.begin();
            // Nor the erase and column moves its description lacks.
            EXPECT_EQ(testing::sequenceFinals(run.bytes).find_first_of("XG"), std::string::npos);
        } else {
            for (const std::string& code : c.brownAndYellow) EXPECT_TRUE(codes.count(code)) << code;
        }
    }
}

// Byte 7 in a name rings the bell once per byte on a terminal; a pipe gets
// its glyph, no control byte.
TEST_F(SizesEndToEnd, ABellInANameRingsTheTerminalsBell) {
    testing::writeDatabase(dir / "zwrk1_2.dat",
                           std::vector<testing::Person>{{"Klin\x07gel", "Gl\x07\x07ocke", 15, 6, 1986, 1}});
    for (const auto& [rows, columns] : {std::pair{25, 80}, std::pair{20, 60}}) {
        SCOPED_TRACE(columns);
        const PtyRun run = runOnPty(dir.path(), rows, columns, {"TERM=xterm-256color"}, "Geburtstag");
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(std::count(run.bytes.begin(), run.bytes.end(), '\a'), 3) << run.bytes;
        EXPECT_NE(run.bytes.find("Klingel Glocke"), std::string::npos);
    }
    const Finished piped = runProgram({binary()}, dir.path(), {}, fakeTimeEnvironment());
    EXPECT_EQ(piped.exitCode, 0);
    // The plain form shows the byte as its glyph, as every other byte.
    EXPECT_NE(piped.out.find("Klin\u2022gel Gl\u2022\u2022ocke"), std::string::npos) << piped.out;
    EXPECT_EQ(piped.out.find('\a'), std::string::npos);
}

// The bytes of a run on a pseudo-terminal of the test's own, decoded: the
// screen as it waits for the key (up to the hint, where there is one) and
// as the run left it.
struct DecodedRun {
    VtEmulator waiting;
    VtEmulator after;
    PtyRun run;
};

DecodedRun decodedRun(const std::filesystem::path& dir, int rows, int columns, const std::string& term,
                      const std::string& waitSign) {
    DecodedRun d{VtEmulator(rows, columns), VtEmulator(rows, columns), runOnPty(dir, rows, columns, {term}, waitSign)};
    const std::size_t sign = d.run.bytes.find(waitSign);
    const std::size_t waitEnd = sign == std::string::npos ? d.run.bytes.size() : sign + waitSign.size();
    d.waiting.feed(d.run.bytes.substr(0, waitEnd));
    d.after.feed(d.run.bytes);
    return d;
}

// On a terminal taller than the picture the wait says so on the row under
// the picture, in the terminal's own colours, wherever the picture stands:
// at the top left, or moved down as far as it goes with the notices that
// scrolled off above it. The picture is black to its last row and nothing
// beside or under it, with ECH and without (screen has neither ECH nor
// "bce", so the rows come black from EL 1); the key takes the hint away.
// Exactly 80x25 stays the picture alone. No line of any form ends in CR CR
// LF: the terminal's driver already sends a CR before each LF.
TEST_F(SizesEndToEnd, OnATallerTerminalTheHintStandsUnderThePicture) {
    const VtColour black = VtColour::indexed(terminal::tableColourOf(0));
    struct Case {
        int columns, rows;
        int crowd;    // that many notices of today; 0: the week's four
        int hintRow;  // 0: none
    };
    const Case cases[] = {{80, 40, 0, 26},  {120, 40, 0, 26}, {120, 40, 20, 40},
                          {80, 40, 20, 40}, {80, 25, 20, 0},  {80, 24, 0, 0}};
    for (const char* term : {"TERM=xterm-256color", "TERM=screen-256color"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(term) + " " + std::to_string(c.columns) + "x" + std::to_string(c.rows) +
                         (c.crowd > 0 ? " crowded" : ""));
            testing::TempDir here;
            testing::writeDatabase(here / "zwrk1_2.dat", c.crowd > 0 ? crowdToday(c.crowd) : weekOfBirthdays());
            const std::string last = c.crowd > 0 ? crowdNotice(c.crowd) : weekNotices().back().text;
            const DecodedRun d = decodedRun(here.path(), c.rows, c.columns, term, c.rows == 25 ? "alt!" : waitHint);
            EXPECT_EQ(d.run.exitCode, 0);
            EXPECT_EQ(d.run.bytes.find("\r\r\n"), std::string::npos) << "CR CR LF";
            ASSERT_TRUE(d.after.faults().empty()) << d.after.faults().front();
            if (c.rows < 25) continue;  // the stream's hint: EverySizeShowsEachNoticeInColour
            const VtEmulator& vt = d.waiting;
            if (c.hintRow == 0) {
                EXPECT_EQ(d.run.bytes.find("Weiter mit"), std::string::npos) << "a hint on the exact picture";
                continue;
            }
            ASSERT_EQ(vt.rowText(c.hintRow), waitHint) << vt.dump();
            for (int col = 1; col <= c.columns; ++col) {
                EXPECT_EQ(vt.at(c.hintRow, col).foreground, VtColour{}) << col;
                EXPECT_EQ(vt.at(c.hintRow, col).background, VtColour{}) << col;
            }
            // A crowded picture has moved down to it: its last rows are the
            // empty one of the cursor and the last notice above that.
            if (c.crowd > 0) {
                EXPECT_EQ(rowOf(vt, last), c.hintRow - 2) << vt.dump();
            }
            // The picture, and the rows that scrolled off it above it.
            for (int r = 1; r <= c.rows; ++r)
                for (int col = 1; col <= c.columns; ++col) {
                    if (r < c.hintRow && col <= 80) {
                        ASSERT_EQ(vt.at(r, col).background, black) << col << "," << r << "\n" << vt.dump();
                    } else if (r != c.hintRow) {
                        ASSERT_EQ(vt.at(r, col), testing::VtCell{}) << col << "," << r << "\n" << vt.dump();
                    }
                }
            // The rows that scrolled off the picture, above it, and the scrollback hold every notice.
            std::vector<std::string> all = vt.scrollback();
            for (int r = 1; r <= c.rows; ++r) all.push_back(vt.rowText(r));
            for (int i = 1; i <= c.crowd; ++i)
                EXPECT_NE(std::find(all.begin(), all.end(), crowdNotice(i)), all.end()) << i;
            // After the key the hint is gone and the prompt's line follows the last notice.
            EXPECT_EQ(rowOf(d.after, "Weiter mit"), 0) << d.after.dump();
            EXPECT_EQ(d.after.cursorRow(), rowOf(d.after, last) + 1) << d.after.dump();
        }
    }
}

// The hint comes back after Ctrl-Z and fg, with the repainted picture, and
// Ctrl-C takes it away; so does a signal that ends the run.
TEST_F(SizesEndToEnd, TheHintUnderThePictureAfterCtrlZFgCtrlCAndASignal) {
    if (!onPath("bash")) GTEST_SKIP() << "bash is not installed";
    testing::writeDatabase(dir / "zwrk1_2.dat", weekOfBirthdays());
    {
        TmuxPane pane(120, 40, "PS1='$ ' exec bash --norc --noprofile -i", dir.path());
        ASSERT_SCREEN(pane.waitForText("$ "), pane);
        pane.sendText(programCall());
        pane.sendKeys({"Enter"});
        ASSERT_SCREEN(pane.waitForText("Weiter mit"), pane);
        pane.sendKeys({"C-z"});
        ASSERT_SCREEN(pane.waitForText("Stopped"), pane);
        EXPECT_EQ(pane.capture().find("Weiter mit"), std::string::npos) << pane.history();
        pane.sendText("fg");
        pane.sendKeys({"Enter"});
        ASSERT_SCREEN(pane.waitFor([](const std::string& s) {
            return s.find("Stopped") == std::string::npos && s.find("Weiter mit") != std::string::npos;
        }),
                      pane);
        const VtEmulator resumed = pane.screen();
        EXPECT_EQ(resumed.rowText(26), waitHint) << resumed.dump();
        EXPECT_EQ(rowOf(resumed, "Heute, am"), 2) << resumed.dump();
        pane.sendKeys({"C-c"});
        ASSERT_SCREEN(pane.waitFor([](const std::string& s) { return s.find("^C") != std::string::npos; }), pane);
        pane.sendText("echo rc=$?");
        pane.sendKeys({"Enter"});
        ASSERT_SCREEN(pane.waitForText("rc=255"), pane);
        EXPECT_EQ(pane.capture().find("Weiter mit"), std::string::npos) << pane.history();
    }
    TmuxPane pane(80, 40, framed(programCall()), dir.path());
    ASSERT_SCREEN(pane.waitForText("Weiter mit"), pane);
    // The program is the one child of the pane's shell.
    const std::string shell = pane.query("#{pane_pid}");
    int program = 0;
    std::ifstream("/proc/" + shell + "/task/" + shell + "/children") >> program;
    ASSERT_GT(program, 0);
    ASSERT_EQ(::kill(program, SIGTERM), 0);
    ASSERT_SCREEN(pane.waitForExit(), pane);
    EXPECT_EQ(pane.exitStatus(), 128 + SIGTERM);
    const VtEmulator after = pane.finalScreen();
    EXPECT_EQ(rowOf(after, "Weiter mit"), 0) << after.dump();
    EXPECT_GT(rowOf(after, "rc="), rowOf(after, weekNotices().back().text)) << after.dump();
    EXPECT_TRUE(modesRestored(dir.path()));
}

}  // namespace
}  // namespace zwrk::e2e
