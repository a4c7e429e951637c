// SPDX-License-Identifier: MIT
// A whole run without a usable database: the error screen at the cursor,
// one key, and the open's number as the exit code.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "database/database_missing.hpp"
#include "database/file_access.hpp"
#include "reminder/notices.hpp"
#include "reminder/run.hpp"
#include "support/child_process.hpp"
#include "support/record_builder.hpp"
#include "support/screen_text.hpp"
#include "support/scripted.hpp"
#include "support/temp_dir.hpp"

namespace zwrk::reminder {
namespace {

namespace fs = std::filesystem;
using testing::dump;
using testing::trimmedRow;

const std::vector<std::string> errorScreen = {
    "FEHLER!",
    "",
    "Zettelwerk-Datenbankdatei zwrk1_2.dat kann nicht gefunden werden.",
    "Um Problem zu beheben bitte Hilfe des Zettelwerk lesen!",
    "",
    "Beliebige Taste dr\201cken, um fortzusetzen.",
};

// A console that already shows something, with the cursor in the middle
// of row 8, as the shell may leave it.
struct ConsoleAtStart {
    console::ScriptedConsole sc{SystemDate{2024, 6, 15, 6}};
    ConsoleAtStart() {
        sc.console.writeText("$ zwrk-birthdays");
        sc.console.goTo(Column(5), Row(8));
        sc.console.writeText("> ");
    }
};

void expectErrorScreenAtTheCursor(const ConsoleAtStart& start) {
    const console::Screen& screen = start.sc.console.screen();
    EXPECT_EQ(trimmedRow(screen, 1), "$ zwrk-birthdays") << "the screen was cleared\n" << dump(screen);
    EXPECT_EQ(trimmedRow(screen, 8), "    > " + errorScreen[0]) << dump(screen);
    for (std::size_t i = 1; i < errorScreen.size(); ++i)
        EXPECT_EQ(trimmedRow(screen, 8 + static_cast<int>(i)), errorScreen[i]) << dump(screen);
    EXPECT_EQ(screen.column(), Column(1));
    EXPECT_EQ(screen.row(), Row(14));
    EXPECT_EQ(screen.clearCount(), 0U);
    EXPECT_EQ(screen.attributes(), console::Attributes{}) << "a colour was set";
    for (int r = 8; r <= 13; ++r)
        for (const console::Cell& cell : screen.rowCells(Row(r))) EXPECT_EQ(cell.attributes, console::Attributes{});
    EXPECT_EQ(start.sc.keyboard.keysRead, 1U);
    EXPECT_EQ(start.sc.clock.asked, 0U) << "the date is not asked on this path";
}

class StartUp : public ::testing::Test {
protected:
    testing::TempDir dir;
    testing::ScopedWorkingDir inDir{dir.path()};
    database::SystemFiles files;
    ConsoleAtStart start;
};

TEST_F(StartUp, WithoutTheFileTheErrorScreenEndsWithExitCode2) {
    EXPECT_EQ(runReminder(start.sc.console, files), errorFileNotFound);
    expectErrorScreenAtTheCursor(start);
}

TEST_F(StartUp, AFolderUnderTheNameEndsWithExitCode5) {
    fs::create_directory(dir / "zwrk1_2.dat");
    EXPECT_EQ(runReminder(start.sc.console, files), errorAccessDenied);
    expectErrorScreenAtTheCursor(start);
}

TEST_F(StartUp, AFileTheUserCannotReadEndsWithExitCode5) {
    fs::permissions(dir.path(), fs::perms(0755));
    std::ofstream(dir / "zwrk1_2.dat") << std::string(1221, 'x');
    fs::permissions(dir / "zwrk1_2.dat", fs::perms(0000));
    const auto result = testing::runUnprivileged([&] {
        if (std::ifstream("zwrk1_2.dat").is_open()) return 99;
        const int code = runReminder(start.sc.console, files);
        return start.sc.keyboard.keysRead == 1 && start.sc.clock.asked == 0 ? code : 98;
    });
    ASSERT_TRUE(result.has_value());
    if (*result == testing::childCannotDrop) GTEST_SKIP() << "cannot become an unprivileged user here";
    if (*result == 99) GTEST_SKIP() << "permission bits do not apply to this user";
    EXPECT_EQ(*result, errorAccessDenied) << "98: not one key, or the date was asked";
}

// Several spellings of the name and none taken: the error screen as for a
// missing file, with one more line, after the third, that names them.
TEST_F(StartUp, SeveralSpellingsOfTheNameAreNamedOnTheErrorScreen) {
    struct Case {
        std::vector<const char*> spellings;
        std::string line;
    };
    const Case cases[] = {
        {{"Zwrk1_2.dat", "ZWRK1_2.DAT"}, "Mehrere Schreibweisen im Verzeichnis: ZWRK1_2.DAT, Zwrk1_2.dat"},
        {{"ZWRK1_2.DAT", "ZWRK1_2.dat", "Zwrk1_2.dat"},
         "Mehrere Schreibweisen im Verzeichnis: ZWRK1_2.DAT, ZWRK1_2.dat, Zwrk1_2.dat"},
        {{"ZWRK1_2.DAT", "ZWRK1_2.dat", "Zwrk1_2.dat", "zWRK1_2.DAT", "zwrk1_2.DAT"},
         "Mehrere Schreibweisen im Verzeichnis: ZWRK1_2.DAT, ZWRK1_2.dat und 3 weitere"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        testing::TempDir folder;
        testing::ScopedWorkingDir there(folder.path());
        for (const char* name : c.spellings) testing::writeDatabase(folder / name, {{"Anna", "Heute", 15, 6, 1990, 1}});
        if (!fs::exists(folder / c.spellings.front()) || fs::exists(folder / "zwrk1_2.dat"))
            GTEST_SKIP() << "the temporary folder ignores case";
        ConsoleAtStart at;
        database::SystemFiles fresh;
        EXPECT_EQ(runReminder(at.sc.console, fresh), errorFileNotFound);
        std::vector<std::string> expected = errorScreen;
        expected.insert(expected.begin() + 3, c.line);
        const console::Screen& screen = at.sc.console.screen();
        EXPECT_EQ(trimmedRow(screen, 8), "    > " + expected[0]) << dump(screen);
        for (std::size_t i = 1; i < expected.size(); ++i)
            EXPECT_EQ(trimmedRow(screen, 8 + static_cast<int>(i)), expected[i]) << dump(screen);
        EXPECT_EQ(screen.row(), Row(15));
        EXPECT_EQ(at.sc.keyboard.keysRead, 1U);
        EXPECT_EQ(at.sc.clock.asked, 0U);
        // Without a screen the report names them too, less the key.
        try {
            (void)dueNotices({}, fresh, at.sc.clock);
            ADD_FAILURE() << "no database taken, no lines";
        } catch (const database::DatabaseMissing& stopped) {
            EXPECT_EQ(stopped.exitCode, errorFileNotFound);
            EXPECT_EQ(stopped.lines, std::vector<std::string>(expected.begin(), expected.end() - 2));
        }
    }
}

TEST_F(StartUp, ABreakAtTheKeyEndsWithExitCode255) {
    start.sc.keyboard.breakAfterKeys = 0;
    EXPECT_EQ(runReminder(start.sc.console, files), exitBreak);
    const console::Screen& screen = start.sc.console.screen();
    EXPECT_EQ(trimmedRow(screen, 13), errorScreen.back()) << dump(screen);
    EXPECT_EQ(trimmedRow(screen, 14), "^C") << dump(screen);
}

// The sort's progress is drawn in the model only, where the clear before
// the notices replaces it unseen. A break while it is drawn ends the run as
// a break before it: "^C" at the cursor, the screen as it was, no trace of
// the progress display for a transcript or a terminal to show.
TEST_F(StartUp, ABreakDuringTheSortLeavesNoTraceOfItsProgress) {
    std::vector<testing::Person> people;
    for (int i = 0; i < 40; ++i) people.push_back({"Person", "Nr" + std::to_string(i), 16, 6, 1980, 1});
    testing::writeDatabase(dir / "zwrk1_2.dat", people);
    for (const std::size_t check : {1U, 3U, 6U}) {
        SCOPED_TRACE(check);
        ConsoleAtStart at;
        at.sc.keyboard.breakAtCheck = at.sc.keyboard.breakChecks + check;
        EXPECT_EQ(runReminder(at.sc.console, files), exitBreak);
        const console::Screen& screen = at.sc.console.screen();
        EXPECT_EQ(trimmedRow(screen, 1), "$ zwrk-birthdays") << dump(screen);
        EXPECT_EQ(trimmedRow(screen, 8), "    > ^C") << dump(screen);
        for (int r = 9; r <= screenRows; ++r) EXPECT_EQ(trimmedRow(screen, r), "") << r << "\n" << dump(screen);
        EXPECT_EQ(screen.clearCount(), 0U);
    }
}

}  // namespace
}  // namespace zwrk::reminder
