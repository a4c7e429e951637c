// SPDX-License-Identifier: MIT
// Faults found by trying the real binary as a demanding user would: each
// case here once went wrong.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "harness.hpp"
#include "pty_program.hpp"
#include "sample.hpp"
#include "support/record_builder.hpp"
#include "support/temp_dir.hpp"

namespace zwrk::e2e {
namespace {

class AttackEndToEnd : public ::testing::Test {
protected:
    void SetUp() override { testing::writeDatabase(dir / "zwrk1_2.dat", bornOnTheRealToday()); }

    // A German locale in ISO-8859-1, built for this test alone.
    std::vector<std::string> latin1Environment() { return ownLocale(dir.path(), "de_DE", "ISO-8859-1"); }

    testing::TempDir dir;
};

// In an ISO-8859-1 locale the terminal sends "ä" as the one byte E4, which
// in UTF-8 would begin a character of three: the byte after it is the
// user's next key, and it stays for the shell.
TEST_F(AttackEndToEnd, ALatin1LetterIsOneKeyAndWhatFollowsStaysForTheShell) {
    if (!std::ifstream("/proc/self/syscall")) GTEST_SKIP() << "no /proc/PID/syscall to see the program wait";
    PtyOptions options;
    options.environment = latin1Environment();
    if (options.environment.empty()) GTEST_SKIP() << "localedef could not build de_DE.ISO-8859-1 (package locales)";
    PtyProgram program(dir.path(), options);
    program.type("\344echo hi\r");
    ASSERT_TRUE(program.waitForExit()) << program.output();
    EXPECT_EQ(program.exitCode, 0);
    EXPECT_NE(program.output().find("Geburtstag"), std::string::npos);
    EXPECT_EQ(program.unreadInput(), "echo hi\n");
}

// A folder or value the user typed is named in the message as typed: in
// the codeset of the locale, and without the control characters that
// would split the one line or steer the terminal.
TEST_F(AttackEndToEnd, AMessageNamesWhatWasTypedInTheUsersCodesetWithoutControlCharacters) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int exitCode;
        std::string named;
    };
    const std::vector<Case> utf8Cases = {
        {"a line end in a folder", {"-C", "Adre\nsse"}, 3, "\u201EAdre?sse\u201C"},
        {"an escape sequence in a value", {"--days", "\x1b[2J"}, 64, "\u201E?[2J\u201C"},
        {"a C1 control and a byte that is no UTF-8", {"-Cx\u009By\xE4z"}, 3, "\u201Ex?y?z\u201C"},
        {"an umlaut", {"-C", "Adre\u00DFen"}, 3, "\u201EAdre\u00DFen\u201C"},
    };
    for (const Case& c : utf8Cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> argv = {"env", "LC_ALL=C.UTF-8", binary()};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        const Finished run = runProgram(argv, dir.path());
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }

    const std::vector<std::string> latin1 = latin1Environment();
    if (latin1.empty()) GTEST_SKIP() << "localedef could not build de_DE.ISO-8859-1 (package locales)";
    std::vector<std::string> argv = {"env"};
    argv.insert(argv.end(), latin1.begin(), latin1.end());
    argv.insert(argv.end(), {binary(), "-C", "Adre\337en"});
    const Finished run = runProgram(argv, dir.path());
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_NE(run.err.find("Adre\337en"), std::string::npos) << run.err;
}

// A key is one whole character of the user's codeset, and a broken one ends
// at the first byte that cannot continue it: that byte and all after it
// stay for the shell.
TEST_F(AttackEndToEnd, AKeyIsOneCharacterOfTheCodesetAndNoByteAfterItIsLost) {
    if (!std::ifstream("/proc/self/syscall")) GTEST_SKIP() << "no /proc/PID/syscall to see the program wait";
    // The byte that broke a character goes back with TIOCSTI, which such a
    // system allows only the administrator.
    char legacy = '1';
    std::ifstream("/proc/sys/dev/tty/legacy_tiocsti") >> legacy;
    if (legacy == '0' && ::geteuid() != 0) GTEST_SKIP() << "TIOCSTI is off (sysctl dev.tty.legacy_tiocsti)";
    struct Case {
        const char* name;
        const char* language;  // with charmap: a locale built for the case; none: C.UTF-8
        const char* charmap;
        std::string typed;
        std::string left;
    };
    const Case cases[] = {
        {"UTF-8, a lead byte before a letter", nullptr, nullptr, "\xE4ls\r", "ls\n"},
        {"UTF-8, two thirds of a character", nullptr, nullptr, "\xE2\202echo\r", "echo\n"},
        {"UTF-8, an overlong form", nullptr, nullptr, "\xE0\x80ls\r", "\x80ls\n"},
        {"EUC-JP, a kana of two bytes", "ja_JP", "EUC-JP", "\xA4\xA2ls\r", "ls\n"},
        {"EUC-JP, a kanji of three bytes", "ja_JP", "EUC-JP", "\x8F\xB0\xA1ls\r", "ls\n"},
        {"GB18030, a character of two bytes", "zh_CN", "GB18030", "\xB0\xA1ls\r", "ls\n"},
        {"GB18030, a character of four bytes", "zh_CN", "GB18030", "\x81\x30\x81\x30ls\r", "ls\n"},
        // The C library calls 81 30 41 incomplete, though 41 can be no third byte.
        {"GB18030, four bytes broken at the third", "zh_CN", "GB18030", "\x81\060Als\r", "Als\n"},
        {"GB18030, a lead byte before a line end", "zh_CN", "GB18030", "\x81\recho\r", "\necho\n"},
    };
    for (const Case& c : cases)
        if (c.language != nullptr && ownLocale(dir.path(), c.language, c.charmap).empty())
            GTEST_SKIP() << "localedef could not build " << c.language << "." << c.charmap << " (package locales)";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PtyOptions options;
        if (c.language != nullptr) options.environment = ownLocale(dir.path(), c.language, c.charmap);
        PtyProgram program(dir.path(), options);
        ASSERT_TRUE(program.waitForOutput("Geburtstag")) << program.output();
        ASSERT_TRUE(program.waitUntilWaiting());
        program.type(c.typed);
        ASSERT_TRUE(program.waitForExit()) << "the key did not end the wait";
        EXPECT_EQ(program.exitCode, 0);
        EXPECT_EQ(program.unreadInput(), c.left);
    }
}

// An answer of the terminal's that never ends (ESC ] with no BEL or ST)
// would take every key after it into the string.
TEST_F(AttackEndToEnd, AnAnswerThatNeverEndsIsDroppedAndTheNextKeyCounts) {
    if (!std::ifstream("/proc/self/syscall")) GTEST_SKIP() << "no /proc/PID/syscall to see the program wait";
    for (const char* unended : {"\x1b]11;aaa", "\x1bP>|xterm", "\x1b]11;rgb:0000\x1b"}) {
        SCOPED_TRACE(std::string(unended).substr(1));
        PtyProgram program(dir.path());
        ASSERT_TRUE(program.waitForOutput("Geburtstag")) << program.output();
        ASSERT_TRUE(program.waitUntilWaiting());
        const long read = program.bytesRead();
        program.type(unended);
        ASSERT_TRUE(program.waitUntilRead(read + static_cast<long>(std::string(unended).size())));
        // Past the short wait for the rest of the answer.
        ASSERT_TRUE(program.waitUntilWaiting()) << "the short wait never ran out";
        program.type("xecho hi\r");
        ASSERT_TRUE(program.waitForExit()) << "the key went into the answer";
        EXPECT_EQ(program.exitCode, 0);
        EXPECT_EQ(program.unreadInput(), "echo hi\n");
    }
}

// Ctrl-C while a write waits on a terminal that takes nothing: the break
// ends the run as promptly as SIGTERM would, and gives the modes back.
TEST_F(AttackEndToEnd, CtrlCEndsTheRunWhileTheTerminalTakesNoOutput) {
    if (!std::ifstream("/proc/self/syscall")) GTEST_SKIP() << "no /proc/PID/syscall to see the program write";
    std::vector<testing::Person> everyone;
    for (int i = 0; i < 32767; ++i)
        everyone.push_back({"Person", "Nummer " + std::to_string(i), static_cast<std::uint8_t>(i % 28 + 1),
                            static_cast<std::uint8_t>(i % 12 + 1), 1980, 1});
    testing::writeDatabase(dir / "zwrk1_2.dat", everyone);
    PtyOptions options;
    options.arguments = {"--days", "366"};
    options.neverRead = true;
    PtyProgram program(dir.path(), options);
    ASSERT_TRUE(program.waitUntilWriting()) << "the program never filled the terminal";
    ASSERT_EQ(::kill(program.pid(), SIGINT), 0);
    ASSERT_TRUE(program.waitForExit()) << "still running after Ctrl-C";
    EXPECT_EQ(program.exitCode, 255);
    EXPECT_TRUE(sameModes(program.modesAtStart(), program.modes())) << "echo and line editing are back";
}

// Each -C is a cd of its own: a chain of them may be longer than any one
// path may be.
TEST_F(AttackEndToEnd, AChainOfFoldersLongerThanAPathMayBeIsEnteredStepByStep) {
    testing::DeepFolders deep(dir.path(), 25);
    std::string database;
    for (const testing::Person& p : bornOnTheRealToday()) database += testing::recordBytes(testing::makeRecord(p));
    deep.writeAtBottom("zwrk1_2.dat", database);
    std::vector<std::string> argv = {binary()};
    for (const std::string& folder : deep.names()) argv.insert(argv.end(), {"-C", folder});
    const Finished run = runProgram(argv, dir.path());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("Geburtstag"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace zwrk::e2e
