// SPDX-License-Identifier: MIT
// The plain form's run: each notice one line as soon as it is found, the
// report of a stop after the notices found until then, a key only after
// notices, and the whole error screen only where a person answers the key.

#include "reminder/line_run.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/dates.hpp"
#include "support/faulty_files.hpp"
#include "support/record_builder.hpp"
#include "support/scripted.hpp"
#include "support/temp_dir.hpp"

namespace zwrk::reminder {
namespace {

using testing::FaultyFiles;
using testing::FileStep;

// At 17 June 2024 (a Monday) the view is Anna (not due), Berta (today),
// Carl (tomorrow); reads 1-3 build the view, 4-6 are the notice loop's, in view order.
const std::vector<testing::Person> people = {
    {"Carl", "Cohn", 18, 6, 2000}, {"Berta", "Bach", 17, 6, 1984}, {"Anna", "Arndt", 1, 1, 1950}};
const std::string berta = "Heute, am Montag, hat Berta Bach Geburtstag und wird 40 Jahre alt!";
const std::string carl = "Morgen, am Dienstag, hat Carl Cohn Geburtstag und wird 24 Jahre alt!";

struct Outcome {
    int code = -1;
    std::vector<std::string> notices;
    std::vector<std::string> report;
    std::size_t keys = 0;
};

TEST(LineRun, NoticesThenTheReportOfAStop) {
    struct Case {
        const char* name;
        bool database;
        std::size_t failingRead;  // 0: none
        bool keyAnswered;
        long breakAfterKeys;
        std::vector<std::string> notices;
        std::size_t reportLines;  // the report's first line is checked below
        const char* reportStart;
        int code;
        std::size_t keys;
    };
    const Case cases[] = {
        {"notices, then the key", true, 0, false, -1, {berta, carl}, 0, "", 0, 1},
        {"a read of the loop fails", true, 6, false, -1, {berta}, 1, "Runtime error 161 at ", 161, 0},
        {"a read of the view fails", true, 2, false, -1, {}, 1, "Runtime error 161 at ", 161, 0},
        {"no database: the screen's lines without the key", false, 0, false, -1, {}, 4, "FEHLER!", 2, 0},
        {"no database, a person answers: the whole screen and its key",
         false,
         0,
         true,
         -1,
         {"FEHLER!", "", "Zettelwerk-Datenbankdatei zwrk1_2.dat kann nicht gefunden werden.",
          "Um Problem zu beheben bitte Hilfe des Zettelwerk lesen!", "",
          "Beliebige Taste dr\201cken, um fortzusetzen."},
         0,
         "",
         2,
         1},
        {"Ctrl-C at the key", true, 0, false, 0, {berta, carl}, 1, "^C", 255, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir dir;
        testing::ScopedWorkingDir inDir{dir.path()};
        if (c.database) testing::writeDatabase(dir / "zwrk1_2.dat", people);
        FaultyFiles files;
        if (c.failingRead != 0) files.failAt(FileStep::read, c.failingRead, 161);
        console::ScriptedKeyboard keyboard;
        keyboard.breakAfterKeys = c.breakAfterKeys;
        console::FixedClock clock(testing::dateOf(2024, 6, 17));
        Outcome out;
        const LineSink sink{
            [&](const std::string& text) { out.notices.push_back(text); },
            [&](const StoppedRun& stopped) {
                out.report = stopped.lines;
                EXPECT_EQ(stopped.exitCode, c.code);
            },
            c.keyAnswered,
        };
        out.code = runLines({}, files, keyboard, clock, sink);
        EXPECT_EQ(out.code, c.code);
        EXPECT_EQ(out.notices, c.notices);
        ASSERT_EQ(out.report.size(), c.reportLines);
        if (c.reportLines > 0) {
            EXPECT_EQ(out.report.front().rfind(c.reportStart, 0), 0U) << out.report.front();
        }
        EXPECT_EQ(keyboard.keysRead, c.keys);
        EXPECT_EQ(files.stillOpen(), 0U);
    }
}

}  // namespace
}  // namespace zwrk::reminder
