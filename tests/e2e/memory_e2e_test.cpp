// SPDX-License-Identifier: MIT
// The real binary with too little memory (ulimit -v) on the largest
// database: it ends with a German line and exit code 70, the terminal as it
// was, never by a signal. The checkers of a sanitized build reserve more
// address space than any such limit allows, so these tests need a plain one.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/exit_codes.hpp"
#include "harness.hpp"
#include "pty_program.hpp"
#include "support/record_builder.hpp"
#include "support/temp_dir.hpp"

namespace zwrk::e2e {
namespace {

const std::string outOfMemory = "zwrk-birthdays: Der Arbeitsspeicher reicht nicht aus.\n";

// Address-space limits in KiB, as ulimit -v takes them, on both sides of
// what a run needs.
struct Limits {
    long tooLittle;
    long enough;
};

// Halves between the two until they are `step` apart; `isEnough` runs the
// program at a limit. What a run needs depends on the machine, so no fixed
// figure is right everywhere.
void halve(Limits& limits, long step, const std::function<bool(long)>& isEnough) {
    while (limits.enough - limits.tooLittle > step && !::testing::Test::HasFailure()) {
        const long limit = (limits.enough + limits.tooLittle) / 2;
        (isEnough(limit) ? limits.enough : limits.tooLittle) = limit;
    }
}

// From a limit that is too little, doubled until one is enough, then halved.
Limits limitsAround(long tooLittle, long step, const std::function<bool(long)>& isEnough) {
    constexpr long most = 64L << 20;  // 64 GiB
    Limits limits{tooLittle, 2 * tooLittle};
    while (!isEnough(limits.enough)) {
        if (::testing::Test::HasFailure() || limits.enough >= most) {
            ADD_FAILURE() << "no limit up to " << limits.enough << " KiB is enough";
            return limits;
        }
        limits.tooLittle = limits.enough;
        limits.enough *= 2;
    }
    halve(limits, step, isEnough);
    return limits;
}

class MemoryEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        if (ZWRK_SANITIZED) GTEST_SKIP() << "a sanitized build cannot run under ulimit -v";
        // 32767 people with a reminder, one on each day of the year over and over.
        std::vector<testing::Person> people;
        for (int i = 0; i < 32767; ++i)
            people.push_back({"J\x81rgen" + std::to_string(i), "M\x81ller-L\201denscheid",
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
    int lastShortCode = -1;
    std::string lastShortError;
    const Limits limits = limitsAround(10000, 32, [&](long limit) {
        const Finished run = exportWithin(limit);
        if (run.exitCode == 0) return true;
        lastShortCode = run.exitCode;
        lastShortError = run.err;
        return false;
    });
    EXPECT_EQ(lastShortCode, 70) << "at " << limits.tooLittle << " KiB: " << lastShortError;
    // Just above what loading libical needs, its first calls are the ones
    // to run short: the lowest limit with libical loaded, and the ones
    // above it in small steps.
    const auto loaded = [](const Finished& run) {
        return run.signal != 0 || (run.exitCode != 69 && run.exitCode != 127);
    };
    Limits loading{10000, limits.tooLittle};
    halve(loading, 32, [&](long limit) { return loaded(exportWithin(limit)); });
    for (long limit = loading.enough; limit < loading.enough + 256 && limit < limits.enough && !HasFailure();
         limit += 8)
        (void)exportWithin(limit);
}

// The screen run on the largest database (its view the largest the run
// keeps), under limits found by halving: every one ends in the notices and
// their key, which it gets, or in the line and 70 with the terminal given
// back before it, never by a signal. The highest that is too little ends in
// the line.
TEST_F(MemoryEndToEnd, TheScreenRunGivesTheTerminalBackBeforeTheLine) {
    const auto lastLines = [](const std::string& output) {
        return output.substr(output.size() > 600 ? output.size() - 600 : 0);
    };
    int lastShortCode = -1;
    const Limits limits = limitsAround(1000, 32, [&](long limit) {
        SCOPED_TRACE(limit);
        PtyOptions options;
        options.addressSpaceKiB = limit;
        PtyProgram program(dir.path(), options);
        // Short, it ends by itself; with enough it waits for its key.
        if (program.waitUntilWaiting()) program.type("x");
        EXPECT_TRUE(program.waitForExit()) << lastLines(program.output());
        EXPECT_EQ(program.signal, 0);
        EXPECT_TRUE(sameModes(program.modes(), program.modesAtStart()));
        // Below what the dynamic loader needs the program never starts (127).
        if (program.exitCode != 0 && program.exitCode != 127) {
            EXPECT_EQ(program.exitCode, exitInternalError);
            EXPECT_TRUE(program.output().ends_with("Der Arbeitsspeicher reicht nicht aus.\r\n"))
                << lastLines(program.output());
        }
        if (program.exitCode != 0) lastShortCode = program.exitCode;
        return program.exitCode == 0;
    });
    EXPECT_EQ(lastShortCode, exitInternalError) << "at " << limits.tooLittle << " KiB";
}

}  // namespace
}  // namespace zwrk::e2e
