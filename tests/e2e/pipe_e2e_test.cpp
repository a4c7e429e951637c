// SPDX-License-Identifier: MIT
// The real binary with its output in a pipe or a file: plain text, no wait.

#include <gtest/gtest.h>
#include <signal.h>

#include "harness.hpp"
#include "sample.hpp"
#include "support/temp_dir.hpp"

namespace zwrk::e2e {
namespace {

const std::string errorScreen =
    "FEHLER!\n"
    "\n"
    "Zettelwerk-Datenbankdatei zwrk1_2.dat kann nicht gefunden werden.\n"
    "Um Problem zu beheben bitte Hilfe des Zettelwerk lesen!\n"
    "\n"
    "Beliebige Taste dr\u00FCcken, um fortzusetzen.\n";

class PipeEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        if (fakeTimeLibrary().empty()) GTEST_SKIP() << "faketime is not installed (tools/ensure-test-deps.sh)";
    }
    Finished run(const Streams& streams = {}, const std::vector<std::string>& arguments = {}) {
        std::vector<std::string> argv = {binary()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return runProgram(argv, dir.path(), streams, fakeTimeEnvironment());
    }
    testing::TempDir dir;
};

TEST_F(PipeEndToEnd, NoticesAsPlainText) {
    testing::writeDatabase(dir / "zwrk1_2.dat", weekOfBirthdays());
    const Finished run = this->run();
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << "no control sequences";
    for (const char c : run.out) EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << static_cast<int>(c);
    // Row 1 is empty, each notice is one line with an empty one between, and nothing trails.
    ASSERT_FALSE(run.out.empty());
    EXPECT_EQ(run.out.front(), '\n');
    EXPECT_NE(run.out.substr(run.out.size() - 1), "\n\n");
    EXPECT_EQ(run.out.find(" \n"), std::string::npos) << "no trailing blanks";
    for (const Notice& notice : weekNotices())
        EXPECT_NE(run.out.find("\n" + std::string(notice.text) + "\n"), std::string::npos) << notice.text;
}

TEST_F(PipeEndToEnd, RowsThatScrolledOffAreIncluded) {
    testing::writeDatabase(dir / "zwrk1_2.dat", crowdToday(30));
    const Finished run = this->run();
    EXPECT_EQ(run.exitCode, 0) << run.err;
    for (int i = 1; i <= 30; ++i) EXPECT_NE(run.out.find(crowdNotice(i) + "\n"), std::string::npos) << i;
}

TEST_F(PipeEndToEnd, NothingToAnnouncePrintsNothing) {
    for (const QuietDatabase& c : quietDatabases()) {
        SCOPED_TRACE(c.name);
        testing::writeDatabase(dir / "zwrk1_2.dat", c.people);
        const Finished run = this->run();
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

TEST_F(PipeEndToEnd, TheErrorScreenAsText) {
    const Finished run = this->run();
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_EQ(run.out, errorScreen);
}

TEST_F(PipeEndToEnd, HelpAndVersion) {
    const Finished help = this->run({}, {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind("Aufruf: zwrk-birthdays", 0), 0u) << help.out;
    const Finished version = this->run({}, {"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out.rfind("zwrk-birthdays ", 0), 0u) << version.out;
    EXPECT_EQ(version.out.back(), '\n');
}

// A full disk is told on standard error; a closed pipe's reader went away
// on purpose and hears nothing.
TEST_F(PipeEndToEnd, OutputThatCannotBeWrittenEndsWithAnError) {
    struct Case {
        const char* name;
        bool database;
        Streams streams;
    };
    Streams full;
    full.stdoutPath = "/dev/full";
    Streams closed;
    closed.closedPipe = true;
    const Case cases[] = {
        {"notices to a full disk", true, full},
        {"notices to a closed pipe", true, closed},
        {"error screen to a full disk", false, full},
        {"error screen to a closed pipe", false, closed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir here;
        if (c.database) testing::writeDatabase(here / "zwrk1_2.dat", weekOfBirthdays());
        const Finished run = runProgram({binary()}, here.path(), c.streams, fakeTimeEnvironment());
        EXPECT_EQ(run.signal, 0) << "not killed by SIGPIPE";
        EXPECT_NE(run.exitCode, 0);
        EXPECT_NE(run.exitCode, -1);
        EXPECT_EQ(run.err, c.streams.closedPipe
                               ? ""
                               : "zwrk-birthdays: Schreibfehler auf der Standardausgabe: kein Platz mehr auf dem Ger\u00E4t\n");
    }
}

}  // namespace
}  // namespace zwrk::e2e
