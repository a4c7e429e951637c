// SPDX-License-Identifier: MIT
// The real binary in tmux on the dates where the calendar is hardest: the
// turn of the year and the end of February, with the clock moved by
// faketime.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "harness.hpp"
#include "support/record_builder.hpp"
#include "support/temp_dir.hpp"
#include "terminal/renderer.hpp"

namespace zwrk::e2e {
namespace {

using testing::Person;
using testing::VtColour;
using testing::VtEmulator;

VtColour trueColour(int colour) {
    const terminal::Rgb rgb = terminal::vgaColour(colour);
    return VtColour::rgb(rgb.red, rgb.green, rgb.blue);
}

struct Line {
    std::string text;
    int colour;  // of the headline
};

struct DateCase {
    const char* date;  // the clock, "YYYY-MM-DD"
    std::vector<Person> people;
    std::vector<Line> notices;  // on rows 2, 4, 6, ...
};

constexpr int lightGreen = 10, yellow = 14, brown = 6, lightBlue = 9;

TEST(DatesEndToEnd, TheWindowAcrossTheYearEndAndTheEndOfFebruary) {
    if (!onPath("tmux")) GTEST_SKIP() << "tmux is not installed";
    if (fakeTimeLibrary().empty()) GTEST_SKIP() << "faketime is not installed (tools/ensure-test-deps.sh)";

    const DateCase cases[] = {
        {"2026-12-31",  // a Thursday: New Year's Day is tomorrow, in the next year
         {{"Neu", "Jahr", 1, 1, 2000, 1}, {"Alt", "Jahr", 31, 12, 1999, 1}},
         {{"Morgen, am Freitag, hat Neu Jahr Geburtstag und wird 27 Jahre alt!", yellow},
          {"Heute, am Donnerstag, hat Alt Jahr Geburtstag und wird 27 Jahre alt!", lightGreen}}},
        {"2026-12-28",  // a Monday: January comes before December
         {{"Heute", "Dezember", 28, 12, 1980, 1}, {"Vier", "Januar", 4, 1, 1990, 1}},
         {{"In einer Woche, am Montag, hat Vier Januar Geburtstag und wird 37 Jahre alt!", lightBlue},
          {"Heute, am Montag, hat Heute Dezember Geburtstag und wird 46 Jahre alt!", lightGreen}}},
        {"2028-02-28",  // a Monday in a leap year: 29 February is a day of its own
         {{"Erster", "M\x84rz", 1, 3, 2000, 1},
          {"Neun", "Zwanzig", 29, 2, 2000, 1},
          {"Acht", "Zwanzig", 28, 2, 2000, 1}},
         {{"Heute, am Montag, hat Acht Zwanzig Geburtstag und wird 28 Jahre alt!", lightGreen},
          {"Morgen, am Dienstag, hat Neun Zwanzig Geburtstag und wird 28 Jahre alt!", yellow},
          {"In 2 Tagen, am Mittwoch, hat Erster M\u00E4rz Geburtstag und wird 28 Jahre alt!", brown}}},
        {"2028-02-29",  // the leap day itself
         {{"Neun", "Zwanzig", 29, 2, 2000, 1}},
         {{"Heute, am Dienstag, hat Neun Zwanzig Geburtstag und wird 28 Jahre alt!", lightGreen}}},
        {"2027-02-28",  // a Sunday in a common year: the leap-day people celebrate today, after the 28th's
         {{"Neun", "Zwanzig", 29, 2, 2000, 1}, {"Acht", "Zwanzig", 28, 2, 2000, 1}},
         {{"Heute, am Sonntag, hat Acht Zwanzig Geburtstag und wird 27 Jahre alt!", lightGreen},
          {"Heute, am Sonntag, hat Neun Zwanzig Geburtstag und wird 27 Jahre alt!", lightGreen}}},
    };

    for (const DateCase& c : cases) {
        SCOPED_TRACE(c.date);
        zwrk::testing::TempDir dir;
        zwrk::testing::writeDatabase(dir / "zwrk1_2.dat", c.people);
        const std::string clock = std::string("FAKETIME=") + shellQuoted(std::string("@") + c.date + " 12:00:00");
        const std::string script = programCall("COLORTERM=truecolor " + clock) + "; echo \"rc=$?\"; exec sleep 600";
        TmuxPane pane(80, 25, script, dir.path());
        ASSERT_TRUE(pane.waitForText(c.notices.back().text.substr(0, 20))) << pane.history();
        // The last notice is on the screen: the program now waits for its key.
        const VtEmulator vt = pane.screen();
        EXPECT_EQ(vt.rowText(1), "") << vt.dump();
        for (std::size_t i = 0; i < c.notices.size(); ++i) {
            const int row = 2 + 2 * static_cast<int>(i);
            EXPECT_EQ(vt.rowText(row), c.notices[i].text) << vt.dump();
            EXPECT_EQ(vt.at(row, 1).foreground, trueColour(c.notices[i].colour));
            EXPECT_EQ(vt.at(row, 1).background, trueColour(0));
        }
        EXPECT_EQ(vt.rowText(2 + 2 * static_cast<int>(c.notices.size())), "") << vt.dump();
        EXPECT_FALSE(pane.dead()) << "it waits for a key";
        pane.sendKeys({"Enter"});
        ASSERT_TRUE(pane.waitForExit()) << pane.history();
        EXPECT_EQ(pane.exitStatus(), 0);
    }
}

// Today is the user's own day, which begins at local midnight: half an hour
// after it in Berlin it is still yesterday in UTC, and in New York it is
// already tomorrow there.
TEST(DatesEndToEnd, TodayIsTheLocalDate) {
    if (fakeTimeLibrary().empty()) GTEST_SKIP() << "faketime is not installed (tools/ensure-test-deps.sh)";
    if (!std::filesystem::exists("/usr/share/zoneinfo/Europe/Berlin"))
        GTEST_SKIP() << "the time zones are not installed (tzdata, tools/ensure-test-deps.sh)";
    struct Case {
        const char* zone;
        const char* localTime;  // faketime takes it in the zone
        const char* firstNotice;
    };
    const Case cases[] = {
        {"Europe/Berlin", "2026-06-15 00:30:00",
         "Heute, am Montag, hat Am F\u00FCnfzehnten Geburtstag und wird 36 Jahre alt!"},
        {"America/New_York", "2026-06-14 21:00:00",
         "Heute, am Sonntag, hat Am Vierzehnten Geburtstag und wird 36 Jahre alt!"},
    };
    zwrk::testing::TempDir dir;
    zwrk::testing::writeDatabase(dir / "zwrk1_2.dat", {{"Am", "F\x81nfzehnten", 15, 6, 1990, 1},
                                                       {"Am", "Vierzehnten", 14, 6, 1990, 1},
                                                       {"Am", "Sechzehnten", 16, 6, 1990, 1}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        const Finished run =
            runProgram({binary()}, dir.path(), {},
                       {"LD_PRELOAD=" + fakeTimeLibrary(), std::string("FAKETIME=@") + c.localTime,
                        "FAKETIME_DONT_FAKE_MONOTONIC=1", std::string("TZ=") + c.zone, "LC_ALL=C.UTF-8"});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        // The plain form: one notice a line.
        EXPECT_EQ(run.out.substr(0, run.out.find('\n') + 1), std::string(c.firstNotice) + "\n") << run.out;
    }
}

}  // namespace
}  // namespace zwrk::e2e
