// SPDX-License-Identifier: MIT
// The system side of --caldav that needs no server: what a refused login
// says of ~/.netrc, and the time limits the tests make short.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "caldav/netrc.hpp"
#include "caldav/time_limits.hpp"
#include "support/temp_dir.hpp"

namespace zwrk::caldav {
namespace {

// Compares the German wording of a login problem and the parsed time limits with tables of
// expected results. Each row replaces the one input, a file in a temporary folder or an
// environment variable, before the code under test is called, so a row does not build on the one
// before it.
TEST(Netrc, ARefusedLoginNamesWhatTheNetrcLacks) {
    const testing::TempDir dir;
    const std::string path = (dir / ".netrc").string();
    // Asked before the loop first writes the file, as this case needs a folder without one.
    EXPECT_EQ(netrcLoginProblem(path, "cloud.example.org", ""), "~/.netrc fehlt");
    struct Row {
        const char* netrc;
        const char* host;
        const char* user;
        const char* problem;  // "" for none
    };
    const Row rows[] = {
        {"machine cloud.example.org login anna password geheim\n", "cloud.example.org", "", ""},
        {"machine Cloud.Example.ORG login anna password geheim\n", "cloud.example.org", "anna", ""},
        {"machine other.example.org login anna password geheim\n", "cloud.example.org", "",
         "~/.netrc hat keinen Eintrag f\xC3\xBCr cloud.example.org"},
        {"machine cloud.example.org login bert password geheim\n", "cloud.example.org", "anna",
         "~/.netrc hat keinen Eintrag f\xC3\xBCr anna@cloud.example.org"},
        {"machine other login anna\ndefault login gast password x\n", "cloud.example.org", "", ""},
        // A macro's lines, a quoted password and a word that only looks
        // like a host name are no entries.
        {"macdef init\nmachine cloud.example.org\n\nmachine x password \"a b login anna\"\n", "cloud.example.org", "",
         "~/.netrc hat keinen Eintrag f\xC3\xBCr cloud.example.org"},
        {"machine x password cloud.example.org\n", "cloud.example.org", "",
         "~/.netrc hat keinen Eintrag f\xC3\xBCr cloud.example.org"},
        {"machine x\nmachine", "cloud.example.org", "", "~/.netrc hat keinen Eintrag f\xC3\xBCr cloud.example.org"},
        {"", "127.0.0.1", "", "~/.netrc hat keinen Eintrag f\xC3\xBCr 127.0.0.1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.netrc);
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the next line reads it.
        std::ofstream(path, std::ios::trunc) << row.netrc;
        // An empty optional means no problem; value_or turns it into the empty string the rows
        // use.
        EXPECT_EQ(netrcLoginProblem(path, row.host, row.user).value_or(""), row.problem);
    }
}

TEST(TimeLimits, TheTestsMakeThemShorterNeverLonger) {
    const TimeLimits defaults;
    struct Row {
        const char* setting;
        TimeLimits limits;
    };
    using std::chrono::milliseconds;
    // A value from zero up to the default is taken, so lock=0 means zero and not unset. In the
    // last row each part is skipped by itself: too long, below zero, no number, an unknown name, a
    // name without a value.
    const Row rows[] = {
        {"", defaults},
        {"request=1500,run=4000,lock=200", {milliseconds(1500), milliseconds(4000), milliseconds(200)}},
        {"lock=0", {defaults.request, defaults.run, milliseconds(0)}},
        {"run=99999999999,request=-5,lock=x,what=1,request", defaults},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.setting);
        ::setenv(testLimitsVariable, row.setting, 1);
        // The variable has to be read anew at each call: a limit kept from the first row would
        // fail the second.
        const TimeLimits limits = timeLimits();
        EXPECT_EQ(limits.request, row.limits.request);
        EXPECT_EQ(limits.run, row.limits.run);
        EXPECT_EQ(limits.lockWait, row.limits.lockWait);
    }
    ::unsetenv(testLimitsVariable);
}

}  // namespace
}  // namespace zwrk::caldav
