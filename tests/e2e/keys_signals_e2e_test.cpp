// SPDX-License-Identifier: MIT
// The key wait and the signals, on a terminal of the test's own and in
// tmux: one key is one key, the terminal's answers are no key, type-ahead
// stays for the shell, and every way out gives the terminal back.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "harness.hpp"
#include "pty_program.hpp"
#include "sample.hpp"
#include "support/preload.hpp"
#include "support/temp_dir.hpp"

namespace zwrk::e2e {
namespace {

// Shows bytes with their control characters spelled out, for a failure message.
std::string visible(const std::string& bytes) {
    std::string out;
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", u);
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

// The program on the real clock, with someone's birthday today, on a pty.
class PtyEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::ifstream("/proc/self/syscall")) GTEST_SKIP() << "no /proc/PID/syscall to see the program wait";
        testing::writeDatabase(dir / "zwrk1_2.dat", bornOnTheRealToday());
    }

    // Starts the program and waits until it waits for its key.
    std::unique_ptr<PtyProgram> start(PtyOptions options = {}) {
        auto program = std::make_unique<PtyProgram>(dir.path(), options);
        before = program->modesAtStart();
        EXPECT_TRUE(program->waitForOutput("Geburtstag")) << visible(program->output());
        EXPECT_TRUE(program->waitUntilWaiting()) << visible(program->output());
        return program;
    }

    // A key or an answer in two parts, the second typed after the program
    // has read the first: once its short wait for the rest has run out, or
    // while it still sleeps in it.
    struct Piece {
        const char* name;
        const char* first;
        const char* second;
        bool pastTheWait;
    };

    // Runs `check` on a fresh program that got `piece`. The second part is
    // within the short wait only when the machine typed it in time; a try
    // that was too late does not count and is made again.
    void withPieceTyped(const Piece& piece, const PtyOptions& options, const std::function<void(PtyProgram&)>& check) {
        for (int attempt = 1;; ++attempt) {
            auto program = start(options);
            if (HasFailure()) return;
            if (typeInTwoParts(*program, piece)) {
                check(*program);
                return;
            }
            ASSERT_LT(attempt, 20) << "the second part never came within the program's short wait";
        }
    }

    testing::TempDir dir;
    termios before{};

private:
    // Less than the program's 150 ms wait for the rest of a sequence, with
    // room for the terminal to pass the bytes on.
    static constexpr std::chrono::milliseconds inTime{100};

    // Types both parts and waits until the program has read them (or has
    // ended). False when the second part may have come after the short wait.
    static bool typeInTwoParts(PtyProgram& program, const Piece& piece) {
        const auto typed = std::chrono::steady_clock::now();
        const long read = program.bytesRead();
        const long first = static_cast<long>(std::strlen(piece.first));
        const long second = static_cast<long>(std::strlen(piece.second));
        program.type(piece.first);
        EXPECT_TRUE(program.waitUntilRead(read + first));
        bool inWait = true;
        if (piece.pastTheWait) {
            EXPECT_TRUE(program.waitUntilWaiting()) << "the short wait never ran out";
            program.type(piece.second);
        } else {
            // The short wait begins after the read, so it has not run out
            // while less than its length has passed since the first part was typed.
            const auto left = [&] {
                return std::chrono::duration_cast<std::chrono::milliseconds>(typed + inTime -
                                                                             std::chrono::steady_clock::now());
            };
            if (!program.waitUntilWaitingForTheRest(left())) return false;
            program.type(piece.second);
            inWait = std::chrono::steady_clock::now() - typed < inTime;
        }
        EXPECT_TRUE(program.waitUntilRead(read + first + second));
        return inWait;
    }
};

TEST_F(PtyEndToEnd, ATerminalThatNeverAnswersGetsTheNoticesAndTheKeyWait) {
    auto program = start();
    ASSERT_TRUE(program->running());
    program->type("x");
    ASSERT_TRUE(program->waitForExit());
    EXPECT_EQ(program->exitCode, 0);
    EXPECT_EQ(program->unreadInput(), "");
    EXPECT_TRUE(sameModes(before, program->modes()));
}

TEST_F(PtyEndToEnd, AnswersThatComeLateAndInPiecesAreNoKey) {
    // A control sequence waits for its end however long it takes; a string
    // (ESC ]) only while its bytes keep coming, as it takes any key along.
    const Piece pieces[] = {
        {"cursor report", "\x1b[12;", "40R", true},
        {"device attributes", "\x1b[?62;", "22c", true},
        {"background colour", "\x1b]11;rgb:0000/", "0000/0000\x1b\\", false},
    };
    PtyOptions options;
    options.answerLate = true;
    for (const Piece& p : pieces) {
        SCOPED_TRACE(p.name);
        withPieceTyped(p, options, [&](PtyProgram& program) {
            EXPECT_TRUE(program.waitUntilWaiting()) << "the wait ended";
            program.type("x");
            ASSERT_TRUE(program.waitForExit());
            EXPECT_EQ(program.exitCode, 0);
            EXPECT_EQ(visible(program.unreadInput()), "");
        });
    }
}

TEST_F(PtyEndToEnd, AKeyInTwoPartsIsOneKeyAndNothingIsLeft) {
    const Piece cases[] = {
        {"ESC, then [A", "\x1b", "[A", false},
        {"a character cut in two", "\xC3", "\xA4", false},
        {"Ctrl-Up cut after its parameters", "\x1b[1;", "5A", true},
    };
    for (const Piece& c : cases) {
        SCOPED_TRACE(c.name);
        withPieceTyped(c, {}, [&](PtyProgram& program) {
            ASSERT_TRUE(program.waitForExit());
            EXPECT_EQ(program.exitCode, 0);
            EXPECT_EQ(visible(program.unreadInput()), "");
            EXPECT_TRUE(sameModes(before, program.modes()));
        });
    }
}

TEST_F(PtyEndToEnd, WhatIsTypedAfterTheKeyStaysForTheShell) {
    struct Case {
        const char* name;
        const char* typed;
        const char* left;
    };
    const Case cases[] = {
        {"a letter and a command", "xecho hi\r", "echo hi\n"},
        {"an arrow and a command", "\x1b[Becho hi\r", "echo hi\n"},
        {"a character and a command", "\xC3\xA4ls\r", "ls\n"},
        {"the rest of a paste", "Hallo Welt", "allo Welt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto program = start();
        program->type(c.typed);
        ASSERT_TRUE(program->waitForExit());
        EXPECT_EQ(program->exitCode, 0);
        EXPECT_EQ(visible(program->unreadInput()), visible(c.left));
    }
}

TEST_F(PtyEndToEnd, EveryDeadlySignalRestoresTheTerminalAndEndsAsThatSignal) {
    const int signals[] = {SIGTERM, SIGHUP,  SIGQUIT,  SIGUSR1,      SIGUSR2,   SIGALRM, SIGXCPU,
                           SIGXFSZ, SIGPWR,  SIGTRAP,  SIGSYS,       SIGVTALRM, SIGPROF, SIGSTKFLT,
                           SIGIO,   SIGABRT, SIGRTMIN, SIGRTMIN + 5, SIGRTMAX};
    for (const int s : signals) {
        SCOPED_TRACE(strsignal(s));
        auto program = start();
        ASSERT_EQ(::kill(program->pid(), s), 0);
        ASSERT_TRUE(program->waitForExit());
        EXPECT_EQ(program->signal, s);
        EXPECT_TRUE(sameModes(before, program->modes())) << "echo and line editing are back";
        // CAN ends any sequence the signal cut short; the restore sequences follow.
        EXPECT_NE(program->output().find("\x18\x1b["), std::string::npos) << visible(program->output());
    }
}

// ^S stops the terminal's output; a termination must not wait for ^Q.
TEST_F(PtyEndToEnd, SigtermEndsPromptlyWhileTheTerminalTakesNoOutput) {
    auto program = start();
    ASSERT_TRUE(program->stopOutput());
    ASSERT_EQ(::kill(program->pid(), SIGTERM), 0);
    const bool ended = program->waitForExit();
    program->startOutput();
    ASSERT_TRUE(ended) << "still waiting on the stopped terminal";
    EXPECT_EQ(program->signal, SIGTERM);
    EXPECT_TRUE(sameModes(before, program->modes()));
}

TEST_F(PtyEndToEnd, ASignalDuringTheLastWriteStillRestoresTheTerminal) {
    auto program = start();
    ASSERT_TRUE(program->stopOutput());
    program->type("x");  // the key: the program writes its last frame, which cannot go out
    ASSERT_TRUE(program->waitUntilWriting());
    ASSERT_EQ(::kill(program->pid(), SIGTERM), 0);
    const bool ended = program->waitForExit();
    program->startOutput();
    ASSERT_TRUE(ended);
    EXPECT_EQ(program->signal, SIGTERM);
    EXPECT_TRUE(sameModes(before, program->modes()));
}

TEST_F(PtyEndToEnd, APlainFormOnATerminalWritesNoControlByteOnASignal) {
    struct Case {
        int signal;
        bool controlling;
    };
    for (const Case c : {Case{SIGTERM, true}, Case{SIGTSTP, true}, Case{SIGTSTP, false}}) {
        SCOPED_TRACE(std::string(strsignal(c.signal)) + (c.controlling ? "" : ", no controlling terminal"));
        PtyOptions options;
        options.environment = {"TERM=dumb"};
        options.controlling = c.controlling;
        auto program = start(options);
        ASSERT_EQ(::kill(program->pid(), c.signal), 0);
        if (c.signal == SIGTSTP) {
            // Alone in its session, the program cannot stop: it goes on
            // waiting, in raw mode again, and takes a key without Enter.
            EXPECT_TRUE(program->waitUntilTaken(c.signal));
            program->type("x");
        }
        ASSERT_TRUE(program->waitForExit());
        const std::string out = program->output();
        for (const char c : out)
            ASSERT_TRUE(c == '\r' || c == '\n' || static_cast<unsigned char>(c) >= 0x20) << visible(out);
        EXPECT_TRUE(sameModes(before, program->modes()));
    }
}

TEST_F(PtyEndToEnd, AFailedLastWriteEndsWithTheOutputFailure) {
    PtyOptions options;
    options.controlling = false;  // so that the hang-up sends no signal
    auto program = start(options);
    program->hangUp();  // the key wait sees the end of input, the last frame has nowhere to go
    ASSERT_TRUE(program->waitForExit());
    EXPECT_EQ(program->exitCode, 101);
}

// Without raw mode a key would need Enter, which the notice does not ask
// for: no key wait at all then.
TEST_F(PtyEndToEnd, ATerminalThatRefusesRawModeGetsTheNoticesWithoutAWait) {
    const char* own = std::getenv("ASAN_OPTIONS");
    PtyOptions options;
    options.environment = {"LD_PRELOAD=" + testing::preloadable(ZWRK_MODES_FAULT_PRELOAD),
                           std::string("ASAN_OPTIONS=") + (own != nullptr ? own : "") + ":verify_asan_link_order=0"};
    PtyProgram program(dir.path(), options);
    ASSERT_TRUE(program.waitForExit()) << visible(program.output());
    EXPECT_EQ(program.exitCode, 0);
    EXPECT_NE(program.output().find("Geburtstag"), std::string::npos) << visible(program.output());
}

// Typed while the program starts: the first key ends the wait at once, the
// rest stays for the shell.
TEST_F(PtyEndToEnd, TypeAheadFromBeforeTheStartGivesOneKeyAndKeepsTheRest) {
    PtyOptions options;
    // Typed before the program starts: the line discipline holds it.
    options.typedAhead = "x\x1b[Aecho hi\r";
    PtyProgram program(dir.path(), options);
    ASSERT_TRUE(program.waitForExit());
    EXPECT_EQ(program.exitCode, 0);
    EXPECT_NE(program.output().find("Geburtstag"), std::string::npos);
    EXPECT_EQ(visible(program.unreadInput()), visible("\x1b[Aecho hi\n"));
}

// In tmux, with a shell that reads whatever the program leaves.
class ShellEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        if (!onPath("tmux")) GTEST_SKIP() << "tmux is not installed";
        if (!onPath("bash")) GTEST_SKIP() << "bash is not installed";
        testing::writeDatabase(dir / "zwrk1_2.dat", bornOnTheRealToday());
    }
    std::string readFile(const std::string& name) {
        std::ifstream in(dir / name);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // A bash at a "$ " prompt running the program on the real clock.
    std::unique_ptr<TmuxPane> shellRunningTheProgram() {
        auto pane = std::make_unique<TmuxPane>(80, 25, "PS1='$ ' exec bash --norc --noprofile -i", dir.path());
        EXPECT_TRUE(pane->waitForText("$ ")) << pane->history();
        pane->sendText("stty -g > stty.before; " + directCall());
        pane->sendKeys({"Enter"});
        EXPECT_TRUE(pane->waitForText("Geburtstag")) << pane->history();
        return pane;
    }
    testing::TempDir dir;
};

bool hasLine(const std::string& screen, const std::string& line) {
    return screen.find("\n" + line + "\n") != std::string::npos;
}

TEST_F(ShellEndToEnd, ACommandTypedRightAfterTheKeyRunsInTheShell) {
    auto pane = shellRunningTheProgram();
    pane->sendKeys({"x", "echo left-for-the-shell", "Enter"});  // one send-keys: one burst of bytes
    EXPECT_TRUE(pane->waitFor([](const std::string& s) { return hasLine(s, "left-for-the-shell"); }))
        << pane->history();
}

TEST_F(ShellEndToEnd, TwoCtrlZAndFgCyclesInARow) {
    auto pane = shellRunningTheProgram();
    for (int cycle = 1; cycle <= 2; ++cycle) {
        SCOPED_TRACE(cycle);
        pane->sendKeys({"C-z"});
        ASSERT_TRUE(pane->waitForText("Stopped")) << pane->history();
        const std::string file = "stty.stopped" + std::to_string(cycle);
        pane->sendText("stty -g > " + file + "; clear; echo stopped-$((40+" + std::to_string(cycle) + "))");
        pane->sendKeys({"Enter"});
        ASSERT_TRUE(pane->waitForText("stopped-4" + std::to_string(cycle))) << pane->history();
        EXPECT_EQ(readFile("stty.before"), readFile(file)) << "the shell has its modes while the program is stopped";
        pane->sendText("fg");
        pane->sendKeys({"Enter"});
        ASSERT_TRUE(pane->waitFor([](const std::string& s) {
            return s.find("stopped-") == std::string::npos && s.find("Geburtstag") != std::string::npos;
        })) << pane->history();
    }
    // Still in raw mode after the second fg: one key without Enter ends it.
    pane->sendKeys({"x"});
    ASSERT_TRUE(pane->waitForText("$ ")) << pane->history();
    pane->sendText("rc=$?; stty -g > stty.after; echo rc=$rc");
    pane->sendKeys({"Enter"});
    ASSERT_TRUE(pane->waitForText("\nrc=0")) << pane->history();
    EXPECT_EQ(readFile("stty.before"), readFile("stty.after"));
}

}  // namespace
}  // namespace zwrk::e2e
