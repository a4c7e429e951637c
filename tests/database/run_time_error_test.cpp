// SPDX-License-Identifier: MIT
// The run-time error report, the stop after a failed step, and the
// numbers the system's errors map to.

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "database/database_file.hpp"

namespace zwrk::database {
namespace {

// Checks three pieces that build on one another: how a RunTimeError words its report, when ioCheck
// throws one, and which number errorNumberFor gives for an errno value. The number serves twice,
// as the decimal figure in the report and as the exit code.
TEST(RunTimeErrorReport, ThreeDigitsAndTwoGroupsOfFourUppercaseHexDigits) {
    struct Case {
        ErrorNumber number;
        CodeLocation location;
        const char* line;
    };
    // Small values show the padding: 2 becomes 002 and 0x42 becomes 0042. The largest fills all
    // four digits of both groups.
    const Case cases[] = {
        {2, {0x0001, 0x0042}, "Runtime error 002 at 0001:0042."},
        {5, {0x0000, 0x0000}, "Runtime error 005 at 0000:0000."},
        {100, {0xABCD, 0x00EF}, "Runtime error 100 at ABCD:00EF."},
        {161, {0x1A2B, 0xC3D4}, "Runtime error 161 at 1A2B:C3D4."},
        {162, {0xFFFF, 0xFFFF}, "Runtime error 162 at FFFF:FFFF."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const RunTimeError stop(c.number, c.location);
        // The report is exactly one line, without a line break of its own.
        EXPECT_EQ(stop.lines, std::vector<std::string>{c.line});
        EXPECT_EQ(stop.exitCode, c.number);
    }
}

TEST(RunTimeErrorReport, IoCheckStopsOnlyAfterAFailedStep) {
    // With noError the location is ignored and the call simply returns.
    EXPECT_NO_THROW(ioCheck(noError, {1, 2}));
    try {
        ioCheck(errorShortRead, {0x0001, 0x00D8});
        ADD_FAILURE() << "no stop";
    } catch (const RunTimeError& e) {
        EXPECT_EQ(e.number, errorShortRead);
        // The outer parentheses keep the macro from taking the comma between the braces as an
        // argument separator.
        EXPECT_EQ(e.location, (CodeLocation{0x0001, 0x00D8}));
        EXPECT_EQ(e.lines, std::vector<std::string>{"Runtime error 100 at 0001:00D8."});
        EXPECT_EQ(e.exitCode, errorShortRead);
    }
}

// Several system errors share one number, so the mapping cannot be reversed: the limit on open
// files gives 4 whether the process or the system has reached it.
TEST(ErrorNumbers, FromTheSystemsErrors) {
    struct Case {
        int systemError;
        ErrorNumber number;
        const char* what;
    };
    const Case cases[] = {
        {0, noError, "success"},
        {ENOENT, 2, "no such file"},
        {ENOTDIR, 3, "a path component is not a folder"},
        {ENAMETOOLONG, 3, "name too long"},
        {ELOOP, 3, "too many symbolic links"},
        {EMFILE, 4, "too many open files in the process"},
        {ENFILE, 4, "too many open files in the system"},
        {EACCES, 5, "permission denied"},
        {EPERM, 5, "operation not permitted"},
        {EISDIR, 5, "a folder"},
        {EROFS, 5, "read-only file system"},
        {EIO, 161, "input/output error"},
        {EINVAL, 162, "invalid argument"},
        {EBADF, 162, "bad descriptor"},
        {ENOMEM, 162, "out of memory"},
        {ENXIO, 162, "no such device"},
        {ESTALE, 162, "stale network handle"},
    };
    for (const Case& c : cases) {
        // Names the case in a failure message, since cases with the same number would otherwise
        // look alike.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(errorNumberFor(c.systemError), c.number);
    }
}

}  // namespace
}  // namespace zwrk::database
