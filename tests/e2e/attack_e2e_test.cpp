// SPDX-License-Identifier: MIT
// Faults found by trying the real binary as a demanding user would: each
// case here once went wrong.

#include <gtest/gtest.h>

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

    // A German locale in ISO-8859-1, built for this test alone (LOCPATH);
    // the variables that select it, empty when it cannot be built. The C
    // library keeps the search list it makes from LOCPATH for the whole
    // process, which the leak checker of a sanitized build reports.
    std::vector<std::string> latin1Environment() {
        const std::filesystem::path locales = dir / "locales";
        std::filesystem::create_directory(locales);
        const Finished made = runProgram(
            {"localedef", "-i", "de_DE", "-f", "ISO-8859-1", (locales / "de_DE.ISO-8859-1").string()}, dir.path());
        if (made.exitCode != 0) return {};
        const std::filesystem::path suppressions = dir / "lsan-suppressions";
        std::ofstream(suppressions) << "leak:__argz_add_sep\n";
        const char* asan = std::getenv("ASAN_OPTIONS");
        return {"LOCPATH=" + locales.string(), "LC_ALL=de_DE.ISO-8859-1",
                "LSAN_OPTIONS=suppressions=" + suppressions.string(),
                std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") + ":verify_asan_link_order=0"};
    }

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
    program.type("\xE4" "echo hi\r");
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
    argv.insert(argv.end(), {binary(), "-C", "Adre\xDF" "en"});
    const Finished run = runProgram(argv, dir.path());
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_NE(run.err.find("Adre\xDF" "en"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace zwrk::e2e
