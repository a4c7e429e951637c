// SPDX-License-Identifier: MIT
// The database as a DOS disk or a FAT stick leaves it: ZWRK1_2.DAT in
// capitals, and a folder where several spellings of the name leave none
// to take. Real files in a temporary folder on a file system that tells
// cases apart (ext4 here), the real binary in tmux and behind pipes.

#include <gtest/gtest.h>

#include <filesystem>

#include "harness.hpp"
#include "pane_script.hpp"
#include "sample.hpp"
#include "support/temp_dir.hpp"

namespace zwrk::e2e {
namespace {

namespace fs = std::filesystem;
using testing::VtEmulator;

const std::string twoSpellings = "Mehrere Schreibweisen im Verzeichnis: ZWRK1_2.DAT, Zwrk1_2.dat";

class DatabaseNameEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        if (fakeTimeLibrary().empty()) GTEST_SKIP() << "faketime is not installed (tools/ensure-test-deps.sh)";
        testing::writeDatabase(dir / "ZWRK1_2.DAT", weekOfBirthdays());
        if (fs::exists(dir / "zwrk1_2.dat")) GTEST_SKIP() << "the temporary folder ignores case";
    }
    testing::TempDir dir;
};

TEST_F(DatabaseNameEndToEnd, CapitalsShowWhatTheUsualNameShows) {
    if (!onPath("tmux")) GTEST_SKIP() << "tmux is not installed";
    testing::TempDir usual;
    testing::writeDatabase(usual / "zwrk1_2.dat", weekOfBirthdays());
    std::string screens[2];
    std::string texts[2];
    const fs::path folders[2] = {usual.path(), dir.path()};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(folders[i]);
        TmuxPane pane(80, 25, framed(programCall()), folders[i]);
        ASSERT_TRUE(pane.waitForText("In einer Woche")) << pane.history();
        screens[i] = pane.capture(true);
        texts[i] = pane.capture();
        pane.sendKeys({"x"});
        ASSERT_TRUE(pane.waitForExit()) << pane.history();
        EXPECT_EQ(pane.exitStatus(), 0);
    }
    EXPECT_EQ(screens[1], screens[0]);
    EXPECT_NE(texts[1].find(weekNotices().front().text), std::string::npos) << texts[1];

    const Finished plain = runProgram({binary()}, dir.path(), {}, fakeTimeEnvironment());
    EXPECT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_NE(plain.out.find(weekNotices().back().text), std::string::npos) << plain.out;
}

TEST_F(DatabaseNameEndToEnd, TwoSpellingsShowTheErrorScreenWithTheirNames) {
    if (!onPath("tmux")) GTEST_SKIP() << "tmux is not installed";
    testing::writeDatabase(dir / "Zwrk1_2.dat", weekOfBirthdays());
    TmuxPane pane(80, 25, framed(programCall(), "printf '$ vorher\\n'; "), dir.path());
    ASSERT_TRUE(pane.waitForText("Beliebige Taste")) << pane.history();
    const VtEmulator waiting = pane.screen();
    const char* const rows[] = {
        "$ vorher",
        "FEHLER!",
        "",
        "Zettelwerk-Datenbankdatei zwrk1_2.dat kann nicht gefunden werden.",
        twoSpellings.c_str(),
        "Um Problem zu beheben bitte Hilfe des Zettelwerk lesen!",
        "",
        "Beliebige Taste dr\u00FCcken, um fortzusetzen.",
    };
    for (int i = 0; i < 8; ++i) EXPECT_EQ(waiting.rowText(1 + i), rows[i]) << waiting.dump();
    EXPECT_FALSE(pane.dead()) << "it waits for a key";
    pane.sendKeys({"x"});
    ASSERT_TRUE(pane.waitForExit()) << pane.history();
    EXPECT_EQ(pane.exitStatus(), 2) << "as for a missing file";
    EXPECT_EQ(pane.finalScreen().rowText(9), "rc=2") << pane.finalScreen().dump();
}

// Without a screen, wherever the form puts the report, it names them too,
// and a calendar or a notification is not made from either file.
TEST_F(DatabaseNameEndToEnd, TwoSpellingsStopEveryFormAsAMissingFile) {
    testing::writeDatabase(dir / "Zwrk1_2.dat", weekOfBirthdays());
    const std::vector<std::string> forms[] = {{}, {"--ics"}, {"--notify"}, {"--days", "30"}};
    for (const std::vector<std::string>& arguments : forms) {
        SCOPED_TRACE(arguments.empty() ? "plain" : arguments.front());
        std::vector<std::string> argv = {binary()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        const Finished run = runProgram(argv, dir.path(), {}, fakeTimeEnvironment());
        EXPECT_EQ(run.exitCode, 2) << run.err;
        const std::string said = run.out + run.err;
        EXPECT_NE(said.find("FEHLER!\n"), std::string::npos) << said;
        EXPECT_NE(said.find("zwrk1_2.dat kann nicht gefunden werden.\n" + twoSpellings + "\nUm Problem"),
                  std::string::npos)
            << said;
        EXPECT_EQ(said.find("Geburtstag"), std::string::npos) << said;
    }
}

}  // namespace
}  // namespace zwrk::e2e
