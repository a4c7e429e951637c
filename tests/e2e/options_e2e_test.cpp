// The real binary's command line: bad ones, --days, --date, -C and --ics.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.hpp"
#include "sample.hpp"
#include "support/temp_dir.hpp"

namespace zwrk::e2e {
namespace {

const std::string seeHelp = " \u2013 siehe \u201Ezwrk-birthdays --help\u201C\n";

TEST(OptionsEndToEnd, ABadCommandLineIsOneLineOnStandardErrorAndExitCode64) {
    testing::TempDir dir;
    testing::writeDatabase(dir / "zwrk1_2.dat", weekOfBirthdays());
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    const Case cases[] = {
        {{"--hlep"}, "unbekannte Option \u201E--hlep\u201C"},
        {{"--bunt", "-x", "datei.dat"}, "unbekannte Option \u201E--bunt\u201C"},
        {{"-v"}, "unbekannte Option \u201E-v\u201C"},
        {{"zwrk1_2.dat"}, "unerwartetes Argument \u201Ezwrk1_2.dat\u201C (den Ordner der Datenbank mit -C angeben)"},
        {{"--days"}, "zu \u201E--days\u201C fehlt die Zahl"},
        {{"--days", "367"}, "\u201E--days\u201C erwartet eine Zahl von 1 bis 366, nicht \u201E367\u201C"},
        {{"--days", "zwei"}, "\u201E--days\u201C erwartet eine Zahl von 1 bis 366, nicht \u201Ezwei\u201C"},
        {{"--date", "30.02.2027"},
         "\u201E--date\u201C erwartet ein Datum wie 2026-12-24 oder 24.12.2026, nicht \u201E30.02.2027\u201C"},
        {{"--date", "2027-13-01"},
         "\u201E--date\u201C erwartet ein Datum wie 2026-12-24 oder 24.12.2026, nicht \u201E2027-13-01\u201C"},
        {{"-C"}, "zu \u201E-C\u201C fehlt der Ordner"},
        {{"--ics", "--days", "7"}, "\u201E--ics\u201C und \u201E--days\u201C schlie\u00DFen einander aus"},
        {{"--ics", "--date", "2026-12-24"}, "\u201E--ics\u201C und \u201E--date\u201C schlie\u00DFen einander aus"},
        {{"--ics", "--notify"}, "\u201E--ics\u201C und \u201E--notify\u201C schlie\u00DFen einander aus"},
        {{"--ics=1"}, "die Option \u201E--ics\u201C nimmt keinen Wert"},
        // A bad -C is a usage error before the folder is looked at.
        {{"-C", "/gibt/es/nicht", "--days", "0"}, "\u201E--days\u201C erwartet eine Zahl von 1 bis 366, nicht \u201E0\u201C"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv = {binary()};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        SCOPED_TRACE(c.message);
        const Finished run = runProgram(argv, dir.path(), {}, fakeTimeEnvironment());
        EXPECT_EQ(run.exitCode, 64);
        EXPECT_EQ(run.out, "") << "nothing on standard output";
        EXPECT_EQ(run.err, "zwrk-birthdays: " + c.message + seeHelp);
    }
}

}  // namespace
}  // namespace zwrk::e2e
