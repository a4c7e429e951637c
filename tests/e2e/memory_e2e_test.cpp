// SPDX-License-Identifier: MIT
// The real binary with too little memory (ulimit -v) on the largest
// database: it ends with a German line and exit code 70, the terminal as it
// was, never by a signal. The checkers of a sanitized build reserve more
// address space than any such limit allows, so these tests need a plain one.

#include <gtest/gtest.h>

#include <filesystem>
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

// --ics makes one person's events at a time, so what it needs hardly grows
// with the database and only a limit just under it runs short: the lowest
// limit that is enough is found by halving. Every limit on the way ends in
// the calendar, the line and 70, or (below what libical's loading needs)
// the missing library's line, never by a signal (as libical's own would
// be); the highest that is too little ends in the line.
TEST_F(MemoryEndToEnd, TheCalendarEndsWithALineAnd70WhenMemoryRunsShort) {
    // What it needs does not grow with the records, so a few people do.
    const std::filesystem::path few = dir / "few";
    std::filesystem::create_directory(few);
    std::vector<testing::Person> people;
    for (int i = 0; i < 1000; ++i)
        people.push_back({"J\x81rgen" + std::to_string(i), "M\x81ller", static_cast<std::uint8_t>(i % 28 + 1),
                          static_cast<std::uint8_t>(i % 12 + 1), static_cast<std::int16_t>(1930 + i % 90)});
    testing::writeDatabase(few / "zwrk1_2.dat", people);
    const auto exportWithin = [&](long limit) {
        SCOPED_TRACE(limit);
        Finished run = runProgram(
            {"/bin/sh", "-c", "ulimit -v " + std::to_string(limit) + " && exec \"$0\" --ics", binary()}, few);
        EXPECT_EQ(run.signal, 0) << run.err;
        if (run.exitCode == 0) {
            EXPECT_TRUE(run.out.ends_with("END:VCALENDAR\r\n"));
        } else if (run.exitCode == 70) {
            EXPECT_EQ(run.err, outOfMemory);
        } else if (run.exitCode == 69) {
            EXPECT_NE(run.err.find("libical"), std::string::npos) << run.err;
        } else {
            // Below what the dynamic loader needs the program never starts.
            EXPECT_EQ(run.exitCode, 127) << run.err;
            EXPECT_NE(run.err.find("error while loading shared libraries"), std::string::npos) << run.err;
        }
        return run;
    };
    long enough = 200000;  // KiB, as ulimit -v takes it
    long tooLittle = 10000;
    ASSERT_EQ(exportWithin(enough).exitCode, 0);
    int lastShortCode = -1;
    std::string lastShortError;
    while (enough - tooLittle > 32 && !HasFailure()) {
        const long limit = (enough + tooLittle) / 2;
        const Finished run = exportWithin(limit);
        if (run.exitCode == 0) {
            enough = limit;
        } else {
            tooLittle = limit;
            lastShortCode = run.exitCode;
            lastShortError = run.err;
        }
    }
    EXPECT_EQ(lastShortCode, 70) << "at " << tooLittle << " KiB: " << lastShortError;
    // Just above what loading libical needs, its first calls are the ones
    // to run short: the lowest limit with libical loaded, and the ones
    // above it in small steps.
    const auto loaded = [](const Finished& run) { return run.signal != 0 || (run.exitCode != 69 && run.exitCode != 127); };
    long unloaded = 10000;
    long withLibical = tooLittle;
    while (withLibical - unloaded > 32 && !HasFailure()) {
        const long limit = (withLibical + unloaded) / 2;
        (loaded(exportWithin(limit)) ? withLibical : unloaded) = limit;
    }
    for (long limit = withLibical; limit < withLibical + 256 && limit < enough && !HasFailure(); limit += 8)
        (void)exportWithin(limit);
}

// The screen run on the largest database (its view the largest the run
// keeps), under limits found by halving: every one ends in the notices and
// their key, or in the line and 70 with the terminal given back before it,
// never by a signal.
TEST_F(MemoryEndToEnd, TheScreenRunGivesTheTerminalBackBeforeTheLine) {
    // The exit code of a run within `limit` KiB.
    const auto runWithin = [&](long limit) {
        SCOPED_TRACE(limit);
        PtyOptions options;
        options.addressSpaceKiB = limit;
        PtyProgram program(dir.path(), options);
        // Short, it ends by itself; with enough it waits for its key.
        bool waiting = false;
        for (int round = 0; round < 2000 && !waiting && program.running(); ++round)
            waiting = program.waitUntilWaiting(10ms);
        if (waiting) program.type("x");
        EXPECT_TRUE(program.waitForExit(20s)) << program.output();
        EXPECT_EQ(program.signal, 0);
        EXPECT_TRUE(sameModes(program.modes(), program.modesAtStart()));
        // Below what the dynamic loader needs the program never starts (127).
        if (program.exitCode != 0 && program.exitCode != 127) {
            EXPECT_EQ(program.exitCode, 70);
            EXPECT_TRUE(program.output().ends_with("Der Arbeitsspeicher reicht nicht aus.\r\n")) << program.output();
        }
        return program.exitCode;
    };
    long enough = 200000;  // KiB, as ulimit -v takes it
    long tooLittle = 1000;
    ASSERT_EQ(runWithin(enough), 0);
    int highestShort = -1;  // the code of the run just under what is enough
    while (enough - tooLittle > 32 && !HasFailure()) {
        const long limit = (enough + tooLittle) / 2;
        const int code = runWithin(limit);
        (code == 0 ? enough : tooLittle) = limit;
        if (code != 0) highestShort = code;
    }
    EXPECT_EQ(highestShort, 70) << "at " << tooLittle << " KiB";
}

}  // namespace
}  // namespace zwrk::e2e
