// SPDX-License-Identifier: MIT
// The real binary with too little memory (ulimit -v) on the largest
// database: it ends with a German line and exit code 70, the terminal as it
// was, never by a signal. The checkers of a sanitized build reserve more
// address space than any such limit allows, so these tests need a plain one.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.hpp"
#include "pty_program.hpp"
#include "support/record_builder.hpp"
#include "support/temp_dir.hpp"

namespace zwrk::e2e {
namespace {

const std::string outOfMemory = "zwrk-birthdays: Der Arbeitsspeicher reicht nicht aus.\n";

class MemoryEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        if (ZWRK_SANITIZED) GTEST_SKIP() << "a sanitized build cannot run under ulimit -v";
        // 32767 people with a reminder, one on each day of the year over and over.
        std::vector<testing::Person> people;
        for (int i = 0; i < 32767; ++i)
            people.push_back({"J\x81rgen" + std::to_string(i), "M\x81ller-L\x81" "denscheid",
                              static_cast<std::uint8_t>(i % 28 + 1), static_cast<std::uint8_t>(i % 12 + 1),
                              static_cast<std::int16_t>(1930 + i % 90)});
        testing::writeDatabase(dir / "zwrk1_2.dat", people);
    }

    testing::TempDir dir;
};

// --ics holds the whole calendar at once; libical itself crashes when its
// memory runs out, so every limit must end in the line or in the calendar.
TEST_F(MemoryEndToEnd, TheCalendarEndsWithALineAnd70WhenMemoryRunsShort) {
    int stopped = 0;
    for (const long limit : {60000L, 100000L, 200000L, 400000L}) {
        SCOPED_TRACE(limit);
        const Finished run = runProgram(
            {"/bin/sh", "-c", "ulimit -v " + std::to_string(limit) + " && exec \"$0\" --ics", binary()}, dir.path());
        ASSERT_EQ(run.signal, 0) << run.err;
        // Below what the dynamic loader needs the program never starts.
        if (run.exitCode == 127 && run.err.find("error while loading shared libraries") != std::string::npos) continue;
        if (run.exitCode == 70) {
            EXPECT_EQ(run.err, outOfMemory);
            ++stopped;
        } else {
            EXPECT_EQ(run.exitCode, 0) << run.err;
            EXPECT_TRUE(run.out.ends_with("END:VCALENDAR\r\n"));
        }
    }
    EXPECT_GT(stopped, 0) << "no limit was short enough";
}

// The screen run under --days 366 keeps every due notice until it sorts
// them; when they do not fit, the unwinding gives the terminal back before
// the line.
TEST_F(MemoryEndToEnd, TheScreenRunGivesTheTerminalBackBeforeTheLine) {
    PtyOptions options;
    options.arguments = {"--days", "366"};
    options.addressSpaceKiB = 80000;
    PtyProgram program(dir.path(), options);
    ASSERT_TRUE(program.waitForExit(20s)) << program.output();
    EXPECT_EQ(program.signal, 0);
    EXPECT_EQ(program.exitCode, 70);
    EXPECT_TRUE(program.output().ends_with("Der Arbeitsspeicher reicht nicht aus.\r\n")) << program.output();
    EXPECT_TRUE(sameModes(program.modes(), program.modesAtStart()));
}

}  // namespace
}  // namespace zwrk::e2e
