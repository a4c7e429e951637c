// SPDX-License-Identifier: MIT
// Faults found by trying the real binary as a demanding user would: each
// case here once went wrong.

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace zwrk::e2e
