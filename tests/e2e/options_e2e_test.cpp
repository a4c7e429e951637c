// SPDX-License-Identifier: MIT
// The real binary's command line: bad ones, --days, --date, -C and --ics.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "harness.hpp"
#include "sample.hpp"
#include "support/days_ahead_cases.hpp"
#include "support/preload.hpp"
#include "support/temp_dir.hpp"
#include "terminal/cp850.hpp"
#include "terminal/renderer.hpp"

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
        {{"--ics", "--caldav", "https://x/"}, "\u201E--caldav\u201C und \u201E--ics\u201C schlie\u00DFen einander aus"},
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

std::string utf8(const std::string& cp850) {
    std::string text;
    for (const char c : cp850) text += terminal::glyphUtf8(static_cast<unsigned char>(c));
    return text;
}

std::string isoDate(const console::SystemDate& date) {
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u", unsigned{date.year}, unsigned{date.month}, unsigned{date.day});
    return text;
}

// The plain form of notices: each notice one line.
std::string plainForm(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += utf8(line) + "\n";
    return text;
}

std::vector<std::string> withClock(const console::SystemDate& date) {
    return {"LD_PRELOAD=" + fakeTimeLibrary(), "FAKETIME=@" + isoDate(date) + " 12:00:00",
            "FAKETIME_DONT_FAKE_MONOTONIC=1"};
}

class DaysAndDateEndToEnd : public ::testing::Test {
protected:
    void SetUp() override { testing::writeDatabase(dir / "zwrk1_2.dat", testing::daysAheadPeople); }
    Finished run(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {}) {
        std::vector<std::string> argv = {binary()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return runProgram(argv, dir.path(), {}, environment);
    }
    testing::TempDir dir;
};

TEST_F(DaysAndDateEndToEnd, DaysInThePlainFormAndTheSameUnderTheMovedClock) {
    for (const testing::DaysCase& c : testing::daysCases()) {
        SCOPED_TRACE(c.what);
        const std::string days = std::to_string(c.days);
        const Finished dated = run({"--days", days, "--date", isoDate(c.today)});
        EXPECT_EQ(dated.exitCode, 0) << dated.err;
        EXPECT_EQ(dated.err, "");
        EXPECT_EQ(dated.out, plainForm(c.lines));
        // The German form of the date is the same day.
        const std::string german = std::to_string(c.today.day) + "." + std::to_string(c.today.month) + "." +
                                   std::to_string(c.today.year);
        EXPECT_EQ(run({"--date", german, "--days", days}).out, dated.out);
        if (fakeTimeLibrary().empty()) continue;
        // --date is the clock moved to that day, with and without --days.
        const Finished clocked = run({"--days", days}, withClock(c.today));
        EXPECT_EQ(clocked.exitCode, 0) << clocked.err;
        EXPECT_EQ(clocked.out, dated.out);
        const Finished window = run({}, withClock(c.today));
        EXPECT_EQ(window.exitCode, 0) << window.err;
        EXPECT_NE(window.out, "");
        EXPECT_EQ(run({"--date", isoDate(c.today)}).out, window.out);
    }
    if (fakeTimeLibrary().empty()) GTEST_SKIP() << "faketime is not installed: --date checked without the clock";
}

TEST_F(DaysAndDateEndToEnd, DaysInATerminalInTheNoticesColours) {
    if (!onPath("tmux")) GTEST_SKIP() << "tmux is not installed";
    const testing::DaysCase& c = testing::daysCases()[1];  // 28 December, January after December
    const std::string script = directCall() + " --days " + std::to_string(c.days) + " --date " + isoDate(c.today) +
                               "; echo \"rc=$?\"; exec sleep 600";
    TmuxPane pane(80, 25, "COLORTERM=truecolor " + script, dir.path());
    ASSERT_TRUE(pane.waitForText(utf8(c.lines.back()).substr(0, 20))) << pane.history();
    const testing::VtEmulator vt = pane.screen();
    auto colour = [](int index) {
        const terminal::Rgb rgb = terminal::vgaColour(index);
        return testing::VtColour::rgb(rgb.red, rgb.green, rgb.blue);
    };
    const int headlineColours[] = {10, 11, 11, 9, 11};  // Heute, In 3 Tagen, In 4 Tagen, In einer Woche, In 10 Tagen
    ASSERT_EQ(c.lines.size(), std::size(headlineColours));
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
        const int row = 2 + 2 * static_cast<int>(i);
        EXPECT_EQ(vt.rowText(row), utf8(c.lines[i])) << vt.dump();
        EXPECT_EQ(vt.at(row, 1).foreground, colour(headlineColours[i])) << c.lines[i];
        EXPECT_EQ(vt.at(row, 1).background, colour(0));
        const int grey = static_cast<int>(c.lines[i].find(", am")) + 1;
        EXPECT_EQ(vt.at(row, grey).foreground, colour(7)) << c.lines[i];
    }
    EXPECT_FALSE(pane.dead()) << "it waits for a key";
    pane.sendKeys({"Enter"});
    ASSERT_TRUE(pane.waitForExit()) << pane.history();
    EXPECT_EQ(pane.exitStatus(), 0);
}

TEST(OptionsEndToEnd, TheHelpListsEveryOption) {
    testing::TempDir dir;
    const Finished help = runProgram({binary(), "--help"}, dir.path());
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.err, "");
    for (const char* option : {"-C, --directory ORDNER", "--days N", "--date DATUM", "--ics", "--notify", "--help",
                               "--version"})
        EXPECT_NE(help.out.find(std::string("  ") + option), std::string::npos) << option << "\n" << help.out;
}

TEST(IcsEndToEnd, TheCalendarOnStandardOutputAndAStoppedExportOnStandardError) {
    testing::TempDir dir;
    testing::writeDatabase(dir / "zwrk1_2.dat", weekOfBirthdays());
    const Finished exported = runProgram({binary(), "--ics"}, dir.path());
    EXPECT_EQ(exported.exitCode, 0) << exported.err;
    EXPECT_EQ(exported.err, "");
    EXPECT_TRUE(exported.out.starts_with("BEGIN:VCALENDAR\r\n")) << exported.out;
    EXPECT_TRUE(exported.out.ends_with("END:VCALENDAR\r\n"));
    EXPECT_NE(exported.out.find("SUMMARY:Geburtstag: J\u00FCrgen M\u00FCller\r\n"), std::string::npos);
    EXPECT_EQ(exported.out.find("Stumm"), std::string::npos) << "no reminder wanted, no event";
    EXPECT_EQ(exported.out.find('\x1b'), std::string::npos) << "nothing of the screen";

    Streams full;
    full.stdoutPath = "/dev/full";
    EXPECT_EQ(runProgram({binary(), "--ics"}, dir.path(), full).exitCode, 101);

    testing::TempDir empty;
    const Finished missing = runProgram({binary(), "--ics"}, empty.path());
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err,
              "FEHLER!\n\nZettelwerk-Datenbankdatei zwrk1_2.dat kann nicht gefunden werden.\n"
              "Um Problem zu beheben bitte Hilfe des Zettelwerk lesen!\n");
    // A record read that fails: the run-time error report and its number, no half calendar.
    const Finished failed = runProgram({binary(), "--ics"}, dir.path(), {},
                                       {"LD_PRELOAD=" + testing::preloadable(ZWRK_READ_FAULT_PRELOAD), "ZWRK_FAIL_READ=3"});
    EXPECT_EQ(failed.exitCode, 161) << failed.err;
    EXPECT_EQ(failed.out, "");
    EXPECT_TRUE(std::regex_match(failed.err, std::regex("Runtime error 161 at [0-9A-F]{4}:[0-9A-F]{4}\\.\n")))
        << failed.err;
}

class DirectoryEndToEnd : public ::testing::Test {
protected:
    Finished runIn(const std::filesystem::path& where, const std::vector<std::string>& arguments) {
        std::vector<std::string> argv = {binary()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return runProgram(argv, where, {}, {});
    }
    testing::TempDir elsewhere;
    testing::TempDir adressen;
};

TEST_F(DirectoryEndToEnd, DashCIsTheSameAsCdIntoTheFolder) {
    testing::writeDatabase(adressen / "zwrk1_2.dat", testing::daysAheadPeople);
    std::filesystem::create_directory(adressen / "leer");  // no database in it
    struct Case {
        std::vector<std::string> options;
        std::filesystem::path folder;
    };
    const std::string there = adressen.path().string();
    const Case cases[] = {
        {{"-C", there, "--date", "2026-06-15"}, adressen.path()},
        {{"--directory", there, "--days", "30", "--date", "2026-12-28"}, adressen.path()},
        {{"--directory=" + there, "--date", "2026-12-28"}, adressen.path()},
        {{"-C" + there, "-C", "leer"}, adressen / "leer"},  // the error screen, exit code 2
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options[0] + " " + c.options[1]);
        const Finished withC = runIn(elsewhere.path(), c.options);
        std::vector<std::string> rest;
        for (std::size_t i = 0; i < c.options.size(); ++i) {
            if (c.options[i] == "-C" || c.options[i] == "--directory") ++i;
            else if (!c.options[i].starts_with("-C") && !c.options[i].starts_with("--directory=")) rest.push_back(c.options[i]);
        }
        const Finished cdFirst = runIn(c.folder, rest);
        EXPECT_EQ(withC.exitCode, cdFirst.exitCode);
        EXPECT_EQ(withC.out, cdFirst.out);
        EXPECT_EQ(withC.err, cdFirst.err);
        EXPECT_NE(withC.out + withC.err, "");
    }
}

TEST_F(DirectoryEndToEnd, AFolderThatCannotBeEnteredIsNamedWithTheReason) {
    std::ofstream(adressen / "datei") << "kein Ordner";
    struct Case {
        std::string folder;
        std::string reason;
        int exitCode;
    };
    const Case cases[] = {
        {(adressen / "fehlt").string(), "Ordner nicht vorhanden", 3},
        {(adressen / "fehlt" / "tiefer").string(), "Ordner nicht vorhanden", 3},
        {(adressen / "datei").string(), "kein Ordner", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        for (const bool ics : {false, true}) {
            const Finished run = runIn(elsewhere.path(), ics ? std::vector<std::string>{"-C", c.folder, "--ics"}
                                                             : std::vector<std::string>{"-C", c.folder});
            EXPECT_EQ(run.exitCode, c.exitCode);
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.err, "zwrk-birthdays: kann nicht in den Ordner \u201E" + c.folder + "\u201C wechseln: " +
                                   c.reason + "\n");
        }
    }
}

TEST_F(DirectoryEndToEnd, AFolderWithoutPermissionToEnterIt) {
    const std::filesystem::path locked = adressen / "gesperrt";
    std::filesystem::create_directory(locked);
    testing::writeDatabase(locked / "zwrk1_2.dat", testing::daysAheadPeople);
    ::chmod(adressen.path().c_str(), 0755);
    ::chmod(locked.c_str(), 0600);  // readable by its owner, but not to be entered
    std::vector<std::string> argv = {binary(), "-C", locked.string()};
    if (::geteuid() == 0) {
        // Root enters any folder: run as nobody, as the permission bits mean it.
        if (!std::filesystem::exists("/usr/bin/setpriv")) GTEST_SKIP() << "setpriv is not installed";
        argv.insert(argv.begin(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    }
    const Finished run = runProgram(argv, "/", {}, {});
    ::chmod(locked.c_str(), 0700);
    EXPECT_EQ(run.exitCode, 5) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "zwrk-birthdays: kann nicht in den Ordner \u201E" + locked.string() +
                           "\u201C wechseln: Zugriff verweigert\n");
}

}  // namespace
}  // namespace zwrk::e2e
