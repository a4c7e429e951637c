// SPDX-License-Identifier: MIT
// The real binary's command line: bad ones, the spellings getopt_long
// takes, --help and --version, --days, --date, -C, --color and --ics, and
// output that cannot be written.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "common/cp850.hpp"
#include "harness.hpp"
#include "pane_script.hpp"
#include "sample.hpp"
#include "support/days_ahead_cases.hpp"
#include "support/preload.hpp"
#include "support/temp_dir.hpp"
#include "terminal/renderer.hpp"

namespace zwrk::e2e {
namespace {

// Runs the built binary as a child process and compares its exit code, standard output and
// standard error with the expected German texts. A test writes its database into a temporary
// directory, builds the argument list behind binary() and passes it to runProgram; where a real
// terminal matters, the command runs in a tmux pane and the emulated screen is read instead.
// Expected notices come from shared case tables, brought from CP850 to UTF-8 by the helpers here.
// The date is fixed by --date or by a preloaded fake clock, and tests that cannot do without a
// missing tool skip themselves.
const std::string seeHelp = " \u2013 siehe \u201Ezwrk-birthdays --help\u201C\n";

// The folder holds a usable database, so that a refusal can come from the command line alone and
// not from missing data.
TEST(OptionsEndToEnd, ABadCommandLineIsOneLineOnStandardErrorAndExitCode64) {
    testing::TempDir dir;
    testing::writeDatabase(dir / "zwrk1_2.dat", weekOfBirthdays());
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    // A message here is just the middle of the expected line: the program's name goes in front and
    // seeHelp behind it when the output is compared. Where several arguments are wrong, the first
    // is the one reported: --bunt is named, while -x and datei.dat after it are not.
    const Case cases[] = {
        {{"--hlep"}, "unbekannte Option \u201E--hlep\u201C (meinten Sie \u201E--help\u201C?)"},
        {{"--bunt", "-x", "datei.dat"}, "unbekannte Option \u201E--bunt\u201C"},
        {{"-v"}, "unbekannte Option \u201E-v\u201C"},
        {{"zwrk1_2.dat"},
         "unerwartetes Argument \u201Ezwrk1_2.dat\u201C (das Verzeichnis der Datenbank mit -C angeben)"},
        {{"--days"}, "zu \u201E--days\u201C fehlt die Zahl"},
        {{"--days", "367"}, "\u201E--days\u201C erwartet eine Zahl von 1 bis 366, nicht \u201E367\u201C"},
        {{"--days", "zwei"}, "\u201E--days\u201C erwartet eine Zahl von 1 bis 366, nicht \u201Ezwei\u201C"},
        {{"--date", "30.02.2027"},
         "\u201E--date\u201C erwartet ein Datum wie 2026-12-24, 24.12.2026 oder 24.12.26, nicht "
         "\u201E30.02.2027\u201C"},
        {{"--date", "2027-13-01"},
         "\u201E--date\u201C erwartet ein Datum wie 2026-12-24, 24.12.2026 oder 24.12.26, nicht "
         "\u201E2027-13-01\u201C"},
        {{"-C"}, "zu \u201E-C\u201C fehlt das Verzeichnis"},
        {{"--ics", "--days", "7"}, "\u201E--ics\u201C und \u201E--days\u201C schlie\u00DFen einander aus"},
        {{"--ics", "--caldav", "https://x/"}, "\u201E--caldav\u201C und \u201E--ics\u201C schlie\u00DFen einander aus"},
        {{"--ics", "--notify"}, "\u201E--ics\u201C und \u201E--notify\u201C schlie\u00DFen einander aus"},
        // An option of one mode only is refused without it, not ignored.
        {{"-q"}, "\u201E-q\u201C ist nur zusammen mit \u201E--caldav\u201C m\u00F6glich"},
        {{"--insecure-http", "--days", "3"},
         "\u201E--insecure-http\u201C ist nur zusammen mit \u201E--caldav\u201C m\u00F6glich"},
        {{"--ics=1"}, "die Option \u201E--ics\u201C nimmt keinen Wert"},
        {{"--da", "7"}, "die Option \u201E--da\u201C ist mehrdeutig: \u201E--date\u201C oder \u201E--days\u201C"},
        {{"--color=immer"}, "\u201E--color\u201C erwartet auto, always oder never, nicht \u201Eimmer\u201C"},
        {{"--days", "7", "--", "--help"},
         "unerwartetes Argument \u201E--help\u201C (das Verzeichnis der Datenbank mit -C angeben)"},
        // getopt_long's own English lines stay out.
        {{"--d"},
         "die Option \u201E--d\u201C ist mehrdeutig: \u201E--date\u201C, \u201E--days\u201C oder "
         "\u201E--directory\u201C"},
        // What was typed in a UTF-8 locale, a control character as '?'.
        {{"--days", "7\x1b[2J"}, "\u201E--days\u201C erwartet eine Zahl von 1 bis 366, nicht \u201E7?[2J\u201C"},
        {{"--t\u00E4ge"}, "unbekannte Option \u201E--t\u00E4ge\u201C"},
        // A bad -C is a usage error before the folder is looked at.
        {{"-C", "/gibt/es/nicht", "--days", "0"},
         "\u201E--days\u201C erwartet eine Zahl von 1 bis 366, nicht \u201E0\u201C"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv = {binary()};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        SCOPED_TRACE(c.message);
        std::vector<std::string> environment = fakeTimeEnvironment();
        // The locale is fixed for the cases that echo what was typed: the umlaut of --täge has to
        // come back as the same UTF-8 character, whatever locale the test itself runs under.
        environment.push_back("LC_ALL=C.UTF-8");
        const Finished run = runProgram(argv, dir.path(), {}, environment);
        EXPECT_EQ(run.exitCode, 64);
        EXPECT_EQ(run.out, "") << "nothing on standard output";
        // The whole of standard error is compared, so one additional line, such as getopt_long's
        // own diagnostic, fails the case as well.
        EXPECT_EQ(run.err, "zwrk-birthdays: " + c.message + seeHelp);
    }
}

// Turns text in the database's code page into what the program prints, one byte at a time. The
// cast is needed because char may be signed: the byte 0x81, an ü in CP850, would otherwise arrive
// as a negative number. The result can have more bytes than the input, so positions must be taken
// from the CP850 text.
std::string utf8(const std::string& cp850) {
    std::string text;
    for (const char c : cp850) text += glyphUtf8(static_cast<unsigned char>(c));
    return text;
}

// Pads with zeros to the fixed form that both --date and FAKETIME take here: day 5, month 1 of
// 2027 becomes 2027-01-05. The braces convert the fields to the unsigned type that %u reads and
// would not compile for a narrowing conversion.
std::string isoDate(const SystemDate& date) {
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u", unsigned{date.year}, unsigned{date.month}, unsigned{date.day});
    return text;
}

// The plain form of notices: each notice one line.
std::string plainForm(const std::vector<std::string>& lines) {
    std::string text;
    // The last notice gets its newline too, and no notices at all give an empty text, so the
    // result can be compared directly with the captured output.
    for (const std::string& line : lines) text += utf8(line) + "\n";
    return text;
}

// Environment for a run on another day. The @ lets the faked clock start at that moment and run on
// instead of standing still, and noon leaves hours until the date would change. The monotonic
// clock stays real, so waits measured with it keep their length. Call it only when
// fakeTimeLibrary() is not empty, as there is nothing to preload otherwise.
std::vector<std::string> withClock(const SystemDate& date) {
    return {"LD_PRELOAD=" + fakeTimeLibrary(), "FAKETIME=@" + isoDate(date) + " 12:00:00",
            "FAKETIME_DONT_FAKE_MONOTONIC=1"};
}

// Gives each test a fresh directory with the people that daysCases() is written for. The program
// is started inside that directory and so finds the database without -C. Unless an environment is
// handed to run(), nothing moves the clock, and the day has to come from --date.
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

// One day is reached in up to three ways, by the ISO date, by the German date and by the moved
// clock, and the outputs must agree. The first is compared with the table's lines, the others with
// the first, so a failure shows which way differs.
TEST_F(DaysAndDateEndToEnd, DaysInThePlainFormAndTheSameUnderTheMovedClock) {
    for (const testing::DaysCase& c : testing::daysCases()) {
        SCOPED_TRACE(c.what);
        const std::string days = std::to_string(c.days);
        const Finished dated = run({"--days", days, "--date", isoDate(c.today)});
        EXPECT_EQ(dated.exitCode, 0) << dated.err;
        EXPECT_EQ(dated.err, "");
        EXPECT_EQ(dated.out, plainForm(c.lines));
        // The German form of the date is the same day.
        const std::string german =
            std::to_string(c.today.day) + "." + std::to_string(c.today.month) + "." + std::to_string(c.today.year);
        // Day and month have no leading zeros here, so 5 January 2027 would be passed as 5.1.2027.
        // The options also stand in the opposite order, which must make no difference.
        EXPECT_EQ(run({"--date", german, "--days", days}).out, dated.out);
        // Without the library the loop still goes through the remaining cases with --date; the
        // skip is reported after the loop, when these checks have been made.
        if (fakeTimeLibrary().empty()) continue;
        // --date is the clock moved to that day, with and without --days.
        const Finished clocked = run({"--days", days}, withClock(c.today));
        EXPECT_EQ(clocked.exitCode, 0) << clocked.err;
        EXPECT_EQ(clocked.out, dated.out);
        // Without --days the table has no expected lines, so this run is compared with its --date
        // counterpart. The check for some output keeps two empty results from passing as equal.
        const Finished window = run({}, withClock(c.today));
        EXPECT_EQ(window.exitCode, 0) << window.err;
        EXPECT_NE(window.out, "");
        EXPECT_EQ(run({"--date", isoDate(c.today)}).out, window.out);
    }
    if (fakeTimeLibrary().empty()) GTEST_SKIP() << "faketime is not installed: --date checked without the clock";
}

TEST_F(DaysAndDateEndToEnd, DaysInATerminalInTheNoticesColours) {
    if (!onPath("tmux")) GTEST_SKIP() << "tmux is not installed";
    // The index ties this test to the order of daysCases(). The colours further down are written
    // by hand for this case's lines, so a case put in front of it means changing them too.
    const testing::DaysCase& c = testing::daysCases()[1];  // 28 December, January after December
    // The exit code is printed as soon as the program ends; the sleep then takes the shell's place
    // and keeps the pane's process alive for up to ten minutes.
    const std::string script = directCall() + " --days " + std::to_string(c.days) + " --date " + isoDate(c.today) +
                               "; echo \"rc=$?\"; exec sleep 600";
    TmuxPane pane(80, 25, "COLORTERM=truecolor " + script, dir.path());
    // The last notice is the one to wait for, as it stands lowest: once it is there, the rows
    // above can be read from a single copy of the screen.
    ASSERT_TRUE(pane.waitForText(utf8(c.lines.back()).substr(0, 20))) << pane.history();
    const testing::VtEmulator vt = pane.screen();
    // The pane runs with COLORTERM=truecolor, so the colours are expected as full RGB values from
    // the renderer's own palette and not as colour numbers.
    auto colour = [](int index) {
        const terminal::Rgb rgb = terminal::vgaColour(index);
        return testing::VtColour::rgb(rgb.red, rgb.green, rgb.blue);
    };
    const int headlineColours[] = {10, 11, 11, 9, 11};  // Heute, In 3 Tagen, In 4 Tagen, In einer Woche, In 10 Tagen
    // Must stop the test on a mismatch, because the loop below uses one index for both the lines
    // and the colours and would read past the shorter array.
    ASSERT_EQ(c.lines.size(), std::size(headlineColours));
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
        // Notices stand on every second row, starting with the second: the five lines are on rows
        // 2, 4, 6, 8 and 10.
        const int row = 2 + 2 * static_cast<int>(i);
        EXPECT_EQ(vt.rowText(row), utf8(c.lines[i])) << vt.dump();
        EXPECT_EQ(vt.at(row, 1).foreground, colour(headlineColours[i])) << c.lines[i];
        EXPECT_EQ(vt.at(row, 1).background, colour(0));
        // The column of the comma, where the headline's colour ends. It is searched in the CP850
        // line, in which one byte is one column; in the UTF-8 text an umlaut before it would shift
        // the result by one. The 1 is added because find counts from 0 and the screen's columns
        // from 1.
        const int grey = static_cast<int>(c.lines[i].find(", am")) + 1;
        EXPECT_EQ(vt.at(row, grey).foreground, colour(7)) << c.lines[i];
    }
    EXPECT_FALSE(pane.dead()) << "it waits for a key";
    pane.sendKeys({"Enter"});
    ASSERT_TRUE(pane.waitForExit()) << pane.history();
    EXPECT_EQ(pane.exitStatus(), 0);
}

// The columns a line takes on a terminal: one for each character.
std::size_t columnsOf(const std::string& line) {
    std::size_t columns = 0;
    // Skips UTF-8 continuation bytes, which have the form 10xxxxxx. The word für has the bytes 66
    // C3 BC 72; BC masked with C0 gives 80 and is not counted, which leaves 3 columns.
    for (const char c : line) columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return columns;
}

// Splits at newlines and leaves them out of the results. Text after the last newline is dropped,
// so "a\nb\nc" gives a and b, and an empty text gives no lines. The back() of the result is
// therefore the last line that was properly ended.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (std::size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1)
        lines.push_back(text.substr(from, end - from));
    return lines;
}

// The directory is left empty, so help has to come without a database. An option is looked for
// with two spaces in front and one behind: the indent and the gap before its description. A longer
// spelling that merely begins the same way does not match.
TEST(OptionsEndToEnd, TheHelpAsGnuProgramsGiveIt) {
    testing::TempDir dir;
    const Finished help = runProgram({binary(), "--help"}, dir.path(), {}, {"LC_ALL=C.UTF-8"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.err, "");
    // Every option on a line of its own, with what it does.
    for (const char* option : {"-C, --directory=VERZ", "--days=N", "--date=DATUM", "--color[=WANN]", "--ics",
                               "--notify", "--json", "--caldav=URL", "--alarm-time=HH:MM", "--alarm-days=LISTE",
                               "--insecure-http", "-q, --quiet", "-h, --help", "--version"})
        EXPECT_NE(help.out.find(std::string("  ") + option + " "), std::string::npos) << option << "\n" << help.out;
    EXPECT_NE(help.out.find("24.12.26"), std::string::npos) << "the short year is named";
    EXPECT_EQ(help.out.find("Ordner"), std::string::npos) << "Verzeichnis, as Debian's German tools say";
    const std::vector<std::string> lines = linesOf(help.out);
    // The next check indexes with size() - 2, which would wrap round to a huge number with fewer
    // than two lines, so the test must stop here.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_TRUE(lines[lines.size() - 2].starts_with("Fehler bitte melden an: <")) << lines[lines.size() - 2];
    EXPECT_EQ(lines.back(), "Mehr in: man zwrk-birthdays");
    // One column less than the usual 80, counted in characters, since the umlauts in the German
    // text take two bytes.
    for (const std::string& line : lines) EXPECT_LE(columnsOf(line), 79u) << line;
    // -h, an abbreviation and a --help among other options give the same.
    for (const std::vector<std::string>& argv : std::vector<std::vector<std::string>>{
             {binary(), "-h"}, {binary(), "--hel"}, {binary(), "--days", "3", "datei", "--help"}}) {
        // The last of these command lines holds the operand datei, a usage error by itself; with
        // --help behind it, the help and exit code 0 are still expected.
        const Finished same = runProgram(argv, dir.path(), {}, {"LC_ALL=C.UTF-8"});
        EXPECT_EQ(same.exitCode, 0) << argv[1];
        EXPECT_EQ(same.out, help.out) << argv[1];
    }
}

TEST(OptionsEndToEnd, TheVersionWithItsCopyrightAndLicence) {
    testing::TempDir dir;
    const Finished version = runProgram({binary(), "--version"}, dir.path());
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.err, "");
    const std::vector<std::string> lines = linesOf(version.out);
    ASSERT_GE(lines.size(), 3u) << version.out;
    // The match covers the whole line: the name, one space and three numbers joined by dots, so a
    // suffix behind the version would fail.
    EXPECT_TRUE(std::regex_match(lines[0], std::regex("zwrk-birthdays [0-9]+\\.[0-9]+\\.[0-9]+"))) << lines[0];
    // The copyright line of the licence file itself.
    std::ifstream licence(std::string(ZWRK_SOURCE_DIR) + "/LICENSE");
    std::string copyright;
    while (std::getline(licence, copyright) && !copyright.starts_with("Copyright")) {
    }
    EXPECT_EQ(lines[1], copyright);
    EXPECT_TRUE(lines[2].starts_with("Lizenz MIT")) << lines[2];
    // An abbreviation is enough, as no other option in the help begins with --vers.
    EXPECT_EQ(runProgram({binary(), "--vers"}, dir.path()).out, version.out);
}

// Each spelling getopt_long takes for one command line gives the same run.
TEST_F(DaysAndDateEndToEnd, EverySpellingOfOneCommandLineIsOneRun) {
    const std::vector<std::string> usual = {"--days", "30", "--date", "2026-12-24", "-C", "."};
    const Finished first = run(usual);
    ASSERT_EQ(first.exitCode, 0) << first.err;
    // The other spellings are compared with this output, and an empty one would let them agree
    // without showing anything.
    ASSERT_NE(first.out, "");
    // Between them the rows cover values joined with =, names cut short, -C with its value
    // attached, the three date forms and a closing --. The names can be cut to --day and --dat but
    // no further, as --da fits both. --color=auto must change nothing, being what a run without
    // the option does.
    const std::vector<std::vector<std::string>> spellings = {
        {"--days=30", "--date=24.12.2026", "--directory=."},
        {"--day", "30", "--dat", "24.12.26", "-C."},
        {"-C", ".", "--date=24.12.26", "--days=30", "--"},
        {"--color=auto", "--days=30", "--date", "2026-12-24", "-C", "."},
    };
    for (const std::vector<std::string>& arguments : spellings) {
        SCOPED_TRACE(arguments[0] + " " + arguments[1]);
        const Finished again = run(arguments);
        EXPECT_EQ(again.exitCode, 0) << again.err;
        EXPECT_EQ(again.out, first.out);
    }
}

TEST(IcsEndToEnd, TheCalendarOnStandardOutputAndAStoppedExportOnStandardError) {
    testing::TempDir dir;
    testing::writeDatabase(dir / "zwrk1_2.dat", weekOfBirthdays());
    const Finished exported = runProgram({binary(), "--ics"}, dir.path());
    EXPECT_EQ(exported.exitCode, 0) << exported.err;
    EXPECT_EQ(exported.err, "");
    EXPECT_TRUE(exported.out.starts_with("BEGIN:VCALENDAR\r\n")) << exported.out;
    EXPECT_TRUE(exported.out.ends_with("END:VCALENDAR\r\n"));
    // The name is stored in CP850 and must arrive as UTF-8, with the CR LF line end of the
    // calendar format.
    EXPECT_NE(exported.out.find("SUMMARY:Geburtstag: J\u00FCrgen M\u00FCller\r\n"), std::string::npos);
    EXPECT_EQ(exported.out.find("Stumm"), std::string::npos) << "no reminder wanted, no event";
    EXPECT_EQ(exported.out.find('\x1b'), std::string::npos) << "nothing of the screen";

    Streams full;
    // Writes to this device fail with "no space left", which makes the failure repeatable without
    // filling a disk.
    full.stdoutPath = "/dev/full";
    const Finished unwritten = runProgram({binary(), "--ics"}, dir.path(), full);
    EXPECT_EQ(unwritten.exitCode, 101);
    // Just the beginning and the newline are compared here; the wording of the reason is checked
    // in AFailedWriteSaysSoAndEndsWith101.
    EXPECT_TRUE(unwritten.err.starts_with("zwrk-birthdays: Schreibfehler auf der Standardausgabe: ")) << unwritten.err;
    EXPECT_TRUE(unwritten.err.ends_with("\n")) << unwritten.err;

    testing::TempDir empty;
    const Finished missing = runProgram({binary(), "--ics"}, empty.path());
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_EQ(missing.out, "");
    // canonical() resolves symbolic links in the temporary directory's path, so the comparison
    // expects the real path even where the temporary folder is reached through a link.
    EXPECT_EQ(missing.err,
              "FEHLER!\n\nZettelwerk-Datenbankdatei zwrk1_2.dat kann nicht gefunden werden.\n"
              "Um Problem zu beheben bitte Hilfe des Zettelwerk lesen!\n"
              "gesucht in: " +
                  std::filesystem::canonical(empty.path()).string() + "\n");
    // A record read that fails: the run-time error report and its number, no half calendar.
    const Finished failed =
        runProgram({binary(), "--ics"}, dir.path(), {},
                   {"LD_PRELOAD=" + testing::preloadable(ZWRK_READ_FAULT_PRELOAD), "ZWRK_FAIL_READ=3"});
    EXPECT_EQ(failed.exitCode, 161) << failed.err;
    // Not even BEGIN:VCALENDAR may have gone out when the read fails, so output must not start
    // before reading has succeeded.
    EXPECT_EQ(failed.out, "");
    // The two halves of the address are matched by their shape alone, four upper-case hexadecimal
    // digits each, because their values are not what this test is about.
    EXPECT_TRUE(std::regex_match(failed.err, std::regex("Runtime error 161 at [0-9A-F]{4}:[0-9A-F]{4}\\.\n")))
        << failed.err;
}

// Works with two directories: the program starts in one, while the database or the faulty folder
// is in the other. What is found in the second can then be due to -C alone. No clock is faked, so
// runs whose output depends on the day must bring --date.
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
    // Here folder is where the comparison run starts. In the last case the second -C is relative
    // and counts from the first, so -C there followed by -C leer has to end up in adressen/leer,
    // as two cd commands would.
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
        // Removes the directory options, since the comparison run already starts in the folder.
        // For a separate value the inner ++i skips the value and the loop's own step moves on; an
        // attached value goes with its option. So -C, there, --date, 2026-06-15 leaves --date,
        // 2026-06-15, and the last case leaves nothing.
        for (std::size_t i = 0; i < c.options.size(); ++i) {
            if (c.options[i] == "-C" || c.options[i] == "--directory")
                ++i;
            else if (!c.options[i].starts_with("-C") && !c.options[i].starts_with("--directory="))
                rest.push_back(c.options[i]);
        }
        const Finished cdFirst = runIn(c.folder, rest);
        EXPECT_EQ(withC.exitCode, cdFirst.exitCode);
        EXPECT_EQ(withC.out, cdFirst.out);
        EXPECT_EQ(withC.err, cdFirst.err);
        // Guards the three comparisons above: two runs that both stayed silent would count as
        // equal.
        EXPECT_NE(withC.out + withC.err, "");
    }
}

TEST_F(DirectoryEndToEnd, AFolderThatCannotBeEnteredIsNamedWithTheReason) {
    // An ordinary file under that name, for the case in which the path exists but is no directory.
    std::ofstream(adressen / "datei") << "kein Ordner";
    struct Case {
        std::string folder;
        std::string reason;
        int exitCode;
    };
    const Case cases[] = {
        {(adressen / "fehlt").string(), "Verzeichnis nicht vorhanden", 3},
        {(adressen / "fehlt" / "tiefer").string(), "Verzeichnis nicht vorhanden", 3},
        {(adressen / "datei").string(), "kein Verzeichnis", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        // The calendar export must refuse the folder with the same words and code as the notices,
        // and leave standard output empty.
        for (const bool ics : {false, true}) {
            const Finished run = runIn(elsewhere.path(), ics ? std::vector<std::string>{"-C", c.folder, "--ics"}
                                                             : std::vector<std::string>{"-C", c.folder});
            EXPECT_EQ(run.exitCode, c.exitCode);
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.err, "zwrk-birthdays: kann nicht in das Verzeichnis \u201E" + c.folder +
                                   "\u201C wechseln: " + c.reason + "\n");
        }
    }
}

TEST_F(DirectoryEndToEnd, AFolderWithoutPermissionToEnterIt) {
    const std::filesystem::path locked = adressen / "gesperrt";
    std::filesystem::create_directory(locked);
    // With a valid database inside, the missing permission is the one thing that can stop the run.
    testing::writeDatabase(locked / "zwrk1_2.dat", testing::daysAheadPeople);
    ::chmod(adressen.path().c_str(), 0755);
    ::chmod(locked.c_str(), 0600);  // readable by its owner, but not to be entered
    std::vector<std::string> argv = {binary(), "-C", locked.string()};
    if (::geteuid() == 0) {
        // Root enters any folder: run as nobody, as the permission bits mean it.
        if (!std::filesystem::exists("/usr/bin/setpriv")) GTEST_SKIP() << "setpriv is not installed";
        // setpriv takes on the given user and group and then runs the command behind it. Clearing
        // the supplementary groups keeps root's from granting access. The parent directory was
        // opened to 0755 above so that this user gets as far as the locked folder and fails there.
        argv.insert(argv.begin(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    }
    // Started in the root directory, which the other user can enter, so a failure belongs to -C.
    // The mode is set back to 0700 straight after the run, before the checks, because an ordinary
    // user could not empty the folder without the permission to enter it.
    const Finished run = runProgram(argv, "/", {}, {});
    ::chmod(locked.c_str(), 0700);
    EXPECT_EQ(run.exitCode, 5) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "zwrk-birthdays: kann nicht in das Verzeichnis \u201E" + locked.string() +
                           "\u201C wechseln: Zugriff verweigert\n");
}

// --color behind a pipe: always gives the stream form's coloured lines,
// NO_COLOR or not, with or without TERM; never and auto plain text.
TEST(ColourEndToEnd, BehindAPipeAlwaysGivesTheColouredLines) {
    testing::TempDir dir;
    testing::writeDatabase(dir / "zwrk1_2.dat", weekOfBirthdays());
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::vector<std::string> environment;
        bool coloured;
    };
    const Case cases[] = {
        {"always", {"--color=always"}, {"TERM=xterm"}, true},
        {"alone", {"--colour"}, {"TERM=xterm"}, true},
        {"always over NO_COLOR", {"--color=always"}, {"TERM=xterm", "NO_COLOR=1"}, true},
        {"always without TERM, as under cron", {"--color=always"}, {"TERM="}, true},
        {"auto", {"--color=auto"}, {"TERM=xterm"}, false},
        {"never", {"--color=never"}, {"TERM=xterm"}, false},
    };
    // Holds the first uncoloured output, that of auto. The later never run must match it byte for
    // byte.
    std::string plain;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> argv = {binary()};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        std::vector<std::string> environment = fakeTimeEnvironment();
        environment.insert(environment.end(), c.environment.begin(), c.environment.end());
        const Finished run = runProgram(argv, dir.path(), {}, environment);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, "");
        for (const Notice& notice : weekNotices()) {
            // The headline in its colour (16-colour SGR: 30-37 or 90-97), then the notice's text.
            const std::string headline = std::string(notice.headline);
            const std::size_t at = run.out.find(headline);
            ASSERT_NE(at, std::string::npos) << run.out;
            const std::string before = run.out.substr(0, at);
            // A colour sequence such as ESC [ 92 m ends in the letter m, so with colour that
            // letter stands directly before the headline. Looking at the end of the text before it
            // shows that the colour is set for this headline and not just somewhere earlier.
            EXPECT_EQ(before.ends_with("m"), c.coloured) << notice.headline << "\n" << run.out;
        }
        // Covers the rest of the output too: in plain text no escape byte may appear anywhere.
        EXPECT_EQ(run.out.find('\x1b') != std::string::npos, c.coloured) << run.out;
        if (!c.coloured) {
            if (plain.empty()) plain = run.out;
            EXPECT_EQ(run.out, plain) << "never and auto are the plain form";
        }
    }
}

// The skips come before the database is written, and a skip in SetUp keeps the test body from
// running, so the tests can rely on tmux and on the fixed day.
class ColourTerminalEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        if (!onPath("tmux")) GTEST_SKIP() << "tmux is not installed";
        if (fakeTimeLibrary().empty()) GTEST_SKIP() << "faketime is not installed (tools/ensure-test-deps.sh)";
        testing::writeDatabase(dir / "zwrk1_2.dat", weekOfBirthdays());
    }
    // Compares the terminal modes saved in the two stty files. A missing file could read as empty,
    // and two empty texts would look like restored modes, hence the check on the first.
    bool modesRestored() {
        const std::string before = readFile(dir / "stty.before");
        return !before.empty() && before == readFile(dir / "stty.after");
    }
    testing::TempDir dir;
};

// Every notice of the week on the screen, its headline in the colour that
// `shown` gives for its palette colour.
void expectHeadlines(const testing::VtEmulator& vt, const std::function<testing::VtColour(int)>& shown) {
    for (const Notice& notice : weekNotices()) {
        const int row = rowOf(vt, notice.text);
        // Row 0 means that the notice was not found, as rows count from 1. The assertion leaves
        // this helper but not the test that called it, which goes on with its next step.
        ASSERT_NE(row, 0) << vt.dump();
        EXPECT_EQ(vt.at(row, 1).foreground, shown(notice.colour)) << notice.headline;
        EXPECT_EQ(vt.at(row, 1).background, shown(0)) << notice.headline;
    }
}

// Uses the renderer's own mapping from the program's palette to the terminal's sixteen colours, so
// the expectation is a colour number here and not an RGB value.
testing::VtColour sixteenColours(int colour) { return testing::VtColour::indexed(terminal::terminalColourOf(colour)); }

TEST_F(ColourTerminalEndToEnd, NeverIsThePlainFormOnATerminalAndStillWaitsForTheKey) {
    TmuxPane pane(80, 25, framed(programCall("TERM=xterm COLORTERM=", "--color=never")), dir.path());
    ASSERT_TRUE(pane.waitForText(weekNotices().back().text)) << pane.history();
    // A default VtColour is expected for foreground and background alike, whatever colour the
    // notice names: the plain form leaves the terminal's own colours alone.
    expectHeadlines(pane.screen(), [](int) { return testing::VtColour{}; });
    EXPECT_FALSE(pane.dead()) << "a person can answer: the key is waited for";
    pane.sendKeys({"x"});
    ASSERT_TRUE(pane.waitForExit()) << pane.history();
    EXPECT_EQ(pane.exitStatus(), 0);
    EXPECT_TRUE(modesRestored());
}

TEST_F(ColourTerminalEndToEnd, AlwaysWinsOverNoColorOnATerminal) {
    TmuxPane pane(80, 25, framed(programCall("TERM=xterm COLORTERM= NO_COLOR=1", "--color=always")), dir.path());
    ASSERT_TRUE(pane.waitForText(weekNotices().back().text)) << pane.history();
    expectHeadlines(pane.screen(), sixteenColours);
    pane.sendKeys({"x"});
    ASSERT_TRUE(pane.waitForExit()) << pane.history();
    EXPECT_EQ(pane.exitStatus(), 0);
}

// Into a pager that holds the terminal: the coloured lines reach it, and
// the program leaves the terminal's modes to the pager. It starts after the
// pager has taken the terminal (its modes are no longer the shell's) and
// outlives it (more notices than the pipe holds), the order in which modes
// it had taken would outlast the pager's own restore.
TEST_F(ColourTerminalEndToEnd, AlwaysIntoAPagerLeavesTheTerminalToIt) {
    if (!onPath("less")) GTEST_SKIP() << "less is not installed";
    // A pipe holds 16 pages: 64 KiB with pages of 4 KiB, 1 MiB with pages
    // of 64 KiB. A notice takes more than 75 bytes.
    int pipe[2];
    // This pipe is opened just to ask for its capacity and is closed again at once; the pager's
    // pipe is made later by the shell.
    ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
    const int holds = ::fcntl(pipe[0], F_GETPIPE_SZ);
    ::close(pipe[0]);
    ::close(pipe[1]);
    // fcntl returns -1 on failure, which would give a meaningless crowd size below.
    ASSERT_GT(holds, 0);
    // Enough people for about twice what the pipe holds, at 75 bytes a notice. For 64 KiB, 2 *
    // 65536 / 75 is 1747 and is raised to 2000, still some 150000 bytes; for 1 MiB it is 27962.
    // The upper bound is the size of the largest database.
    testing::writeDatabase(dir / "zwrk1_2.dat", crowdToday(std::clamp(2 * holds / 75, 2000, 32767)));
    // The loop looks every 20 ms whether the modes still equal those saved in stty.before and lets
    // the program start once less has changed them. The empty LESS keeps a user's own pager
    // options out, and -R lets the colour sequences through to the screen.
    TmuxPane pane(80, 24,
                  framed("(while [ \"$(stty -g)\" = \"$(cat stty.before)\" ]; do sleep 0.02; done; " +
                         programCall("TERM=xterm COLORTERM=", "--color=always") + ") | LESS= less -R"),
                  dir.path());
    ASSERT_TRUE(pane.waitForText(crowdNotice(3))) << pane.history();
    const testing::VtEmulator vt = pane.screen();
    const int row = rowOf(vt, crowdNotice(3));
    ASSERT_NE(row, 0) << vt.dump();
    EXPECT_EQ(vt.at(row, 1).foreground, sixteenColours(10)) << vt.dump();
    // Quitting less closes the reading end while the program may still be writing. The shell takes
    // a pipeline's status from its last command, here less, so the program's own exit code is not
    // what the 0 below stands for.
    pane.sendKeys({"q"});
    ASSERT_TRUE(pane.waitForExit()) << pane.history();
    EXPECT_EQ(pane.exitStatus(), 0);
    EXPECT_TRUE(modesRestored());
}

// A write that fails is told on standard error in German, with the reason
// in the program's own words also in the C locale; a reader that closed the
// pipe went away on purpose and hears nothing.
TEST(OutputEndToEnd, AFailedWriteSaysSoAndEndsWith101) {
    testing::TempDir dir;
    testing::writeDatabase(dir / "zwrk1_2.dat", weekOfBirthdays());
    const std::string full =
        "zwrk-birthdays: Schreibfehler auf der Standardausgabe: kein Platz mehr auf dem Ger\u00E4t\n";
    Streams toFull;
    toFull.stdoutPath = "/dev/full";
    Streams closedPipe;
    closedPipe.closedPipe = true;
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        Streams streams;
        std::string err;
    };
    const Case cases[] = {
        {"notices", {}, toFull, full},
        {"--days", {"--days", "30"}, toFull, full},
        {"--ics", {"--ics"}, toFull, full},
        {"--help", {"--help"}, toFull, full},
        {"--version", {"--version"}, toFull, full},
        {"notices into a closed pipe", {}, closedPipe, ""},
        {"--help into a closed pipe", {"--help"}, closedPipe, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> argv = {binary()};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        std::vector<std::string> environment = fakeTimeEnvironment();
        // The C locale with no language set would give English system messages, so the expected
        // German reason has to come from the program itself.
        environment.insert(environment.end(), {"LC_ALL=C", "LANG=", "LANGUAGE="});
        const Finished run = runProgram(argv, dir.path(), c.streams, environment);
        // Writing to a pipe without a reader raises SIGPIPE, which ends a process by default.
        // Signal 0 together with 101 shows that the program saw the failed write and ended by
        // itself, also in the closed-pipe cases, where standard error must stay empty.
        EXPECT_EQ(run.signal, 0);
        EXPECT_EQ(run.exitCode, 101);
        EXPECT_EQ(run.err, c.err);
    }
}

}  // namespace
}  // namespace zwrk::e2e
