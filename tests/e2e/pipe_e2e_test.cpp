// SPDX-License-Identifier: MIT
// The real binary with its output in a pipe or a file: one notice a line,
// reports on standard error, no wait.

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "harness.hpp"
#include "sample.hpp"
#include "support/preload.hpp"
#include "support/temp_dir.hpp"

namespace zwrk::e2e {
namespace {

// The error screen without the key that nobody waits for.
const std::string errorScreen =
    "FEHLER!\n"
    "\n"
    "Zettelwerk-Datenbankdatei zwrk1_2.dat kann nicht gefunden werden.\n"
    "Um Problem zu beheben bitte Hilfe des Zettelwerk lesen!\n";

// The line after it that names the folder searched, as getcwd gives it.
std::string searchedIn(const std::filesystem::path& folder) {
    return "gesucht in: " + std::filesystem::canonical(folder).string() + "\n";
}

// Runs with a moved clock throughout, as the expected texts name weekdays and ages. The folder
// starts empty, so a test that wants notices writes its database first and one that wants the
// error screen does not.
class PipeEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        if (fakeTimeLibrary().empty()) GTEST_SKIP() << "faketime is not installed (tools/ensure-test-deps.sh)";
    }
    // Streams come first, so a test that only adds options passes {} for them to keep the usual
    // capture.
    Finished run(const Streams& streams = {}, const std::vector<std::string>& arguments = {}) {
        std::vector<std::string> argv = {binary()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return runProgram(argv, dir.path(), streams, fakeTimeEnvironment());
    }
    testing::TempDir dir;
};

// Keeps a last line that has no newline, so callers who care check for it themselves. Empty lines
// are kept as empty strings and would show up in a comparison.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        // Without a further newline `end` is npos, and the huge length is cut by substr to what is
        // left.
        lines.push_back(text.substr(at, end - at));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

TEST_F(PipeEndToEnd, NoticesAsPlainText) {
    testing::writeDatabase(dir / "zwrk1_2.dat", weekOfBirthdays());
    // The variable has the same name as the method and hides it already in its own initialiser, so
    // the call needs this->.
    const Finished run = this->run();
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << "no control sequences";
    // Letters outside ASCII are bytes from 0x80 up and would compare as negative where char is
    // signed, hence the cast.
    for (const char c : run.out) EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << static_cast<int>(c);
    // One notice a line, in the screen's order, without empty lines.
    std::vector<std::string> expected;
    for (const Notice& notice : weekNotices()) expected.push_back(notice.text);
    // Stops the test on empty output, for which back() on the next line would be undefined.
    ASSERT_FALSE(run.out.empty());
    EXPECT_EQ(run.out.back(), '\n');
    EXPECT_EQ(linesOf(run.out), expected) << run.out;
}

// Lines that a screen would break: a long name, a control byte in a name
// (shown as its glyph, as every byte is), and the first line of all.
TEST_F(PipeEndToEnd, ANoticeIsOneLineWhateverItHolds) {
    testing::writeDatabase(dir / "zwrk1_2.dat",
                           std::vector<testing::Person>{
                               {"Gr\204fin Adelheid-Sophie von", "Hohenzollern-Sigmaringen", 15, 6, 1941, 1},
                               {"Zeilen\nUmbruch", "Wagen\rR\201cklauf\x08", 15, 6, 1999, 1},
                               {"\x99zlem", "Y\xD5lmaz", 22, 6, 1999, 1},
                           });
    const Finished run = this->run();
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(linesOf(run.out),
              (std::vector<std::string>{
                  "Heute, am Montag, hat Gr\u00E4fin Adelheid-Sophie von Hohenzollern-Sigmaringen Geburtstag und "
                  "wird 85 Jahre alt!",
                  "Heute, am Montag, hat Zeilen\u25D9Umbruch Wagen\u266AR\u00FCcklauf\u25D8 Geburtstag und wird 27 "
                  "Jahre alt!",
                  "In einer Woche, am Montag, hat \u00D6zlem Y\u0131lmaz Geburtstag und wird 27 Jahre alt!",
              }))
        << run.out;
}

TEST_F(PipeEndToEnd, RowsThatScrolledOffAreIncluded) {
    // Thirty notices are more than a 25-row screen can hold, so output taken from the final screen
    // would lack the first ones.
    testing::writeDatabase(dir / "zwrk1_2.dat", crowdToday(30));
    const Finished run = this->run();
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The newline is part of the search, so each notice must also end its line.
    for (int i = 1; i <= 30; ++i) EXPECT_NE(run.out.find(crowdNotice(i) + "\n"), std::string::npos) << i;
}

TEST_F(PipeEndToEnd, NothingToAnnouncePrintsNothing) {
    // One folder serves all the cases, each database replacing the one before. Nothing to tell is
    // a success: exit code 0 and no output, not even a newline.
    for (const QuietDatabase& c : quietDatabases()) {
        SCOPED_TRACE(c.name);
        testing::writeDatabase(dir / "zwrk1_2.dat", c.people);
        const Finished run = this->run();
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

TEST_F(PipeEndToEnd, ErrorsGoToStandardError) {
    const Finished missing = this->run();
    EXPECT_EQ(missing.exitCode, 2) << missing.err;
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err, errorScreen + searchedIn(dir.path()));

    // More than 32767 records: the message, nothing on standard output.
    std::ofstream(dir / "zwrk1_2.dat").put('\0');
    std::filesystem::resize_file(dir / "zwrk1_2.dat", 1221u * 32768u);
    const Finished large = this->run();
    EXPECT_EQ(large.exitCode, 1) << large.err;
    EXPECT_EQ(large.out, "");
    EXPECT_EQ(large.err,
              "Zettelwerk-Datenbankdatei zwrk1_2.dat hat mehr als 32767 Eintr\u00E4ge\n"
              "und kann nicht gelesen werden.\n");
}

TEST_F(PipeEndToEnd, HelpAndVersion) {
    const Finished help = this->run({}, {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    // rfind with position 0 can match only at the very start, so this asks whether the output
    // begins with the text.
    EXPECT_EQ(help.out.rfind("Aufruf: zwrk-birthdays", 0), 0u) << help.out;
    const Finished version = this->run({}, {"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out.rfind("zwrk-birthdays ", 0), 0u) << version.out;
    EXPECT_EQ(version.out.back(), '\n');
}

// A full disk is told on standard error; a closed pipe's reader went away
// on purpose and hears nothing.
TEST_F(PipeEndToEnd, OutputThatCannotBeWrittenEndsWithAnError) {
    struct Case {
        const char* name;
        bool database;
        Streams streams;
    };
    Streams full;
    full.stdoutPath = "/dev/full";
    Streams closed;
    closed.closedPipe = true;
    const Case cases[] = {
        {"notices to a full disk", true, full},
        {"notices to a closed pipe", true, closed},
        {"error screen to a full disk", false, full},
        {"error screen to a closed pipe", false, closed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir here;
        if (c.database) testing::writeDatabase(here / "zwrk1_2.dat", weekOfBirthdays());
        const Finished run = runProgram({binary()}, here.path(), c.streams, fakeTimeEnvironment());
        EXPECT_EQ(run.signal, 0) << "not killed by SIGPIPE";
        if (c.database) {
            EXPECT_NE(run.exitCode, 0);
            EXPECT_NE(run.exitCode, -1);
            EXPECT_EQ(
                run.err,
                c.streams.closedPipe
                    ? ""
                    : "zwrk-birthdays: Schreibfehler auf der Standardausgabe: kein Platz mehr auf dem Ger\u00E4t\n");
        } else {
            // The error screen never touches standard output.
            EXPECT_EQ(run.exitCode, 2);
            EXPECT_EQ(run.err, errorScreen + searchedIn(here.path()));
        }
    }
}

// The coloured lines into a pipe (--color=always) keep standard output for
// the notices: a stop is told on standard error, as the plain form tells it.
TEST(ColouredPipeEndToEnd, AStopIsToldOnStandardErrorAsThePlainFormTellsIt) {
    const std::string readFault = "LD_PRELOAD=" + testing::preloadable(ZWRK_READ_FAULT_PRELOAD);
    struct Case {
        const char* name;
        bool database;
        std::vector<std::string> environment;
        int exitCode;
        bool noticeBefore;  // today's notice is on standard output before the stop
    };
    // Reads 1-6 build the view, 7-12 are the notices' in birthday order: the
    // 10th, tomorrow's, comes after today's notice.
    const Case cases[] = {
        {"a read of the notices fails", true, {readFault, "ZWRK_FAIL_READ=10"}, 161, true},
        {"a read of the view fails", true, {readFault, "ZWRK_FAIL_READ=2"}, 161, false},
        {"no database: the error screen without its key", false, {}, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir here;
        if (c.database) testing::writeDatabase(here / "zwrk1_2.dat", weekOfBirthdays());
        std::vector<std::string> environment = c.environment;
        environment.push_back("TERM=xterm");
        const auto runAs = [&](const char* colour) {
            return runProgram({binary(), colour, "--date=2026-06-15"}, here.path(), {}, environment);
        };
        const Finished plain = runAs("--color=never");
        const Finished coloured = runAs("--color=always");
        EXPECT_EQ(plain.exitCode, c.exitCode) << plain.err;
        EXPECT_EQ(coloured.exitCode, c.exitCode) << coloured.err;
        EXPECT_FALSE(coloured.err.empty());
        EXPECT_EQ(coloured.err, plain.err);
        EXPECT_EQ(coloured.out.find("Runtime error"), std::string::npos) << coloured.out;
        EXPECT_EQ(coloured.out.find("FEHLER"), std::string::npos) << coloured.out;
        EXPECT_EQ(coloured.out.find("J\u00FCrgen M\u00FCller") != std::string::npos, c.noticeBefore) << coloured.out;
        EXPECT_EQ(coloured.out.find('\x1b') != std::string::npos, c.noticeBefore) << "the notices in colour";
    }
}

// Wherever the error screen is not before a person's eyes, the folder that
// was searched follows its lines: absolute whatever -C said, in the
// locale's codeset, a control character as '?'. Every form that writes
// them writes the same lines.
TEST(FolderLineEndToEnd, EveryFormWithoutTheScreenNamesTheFolderSearched) {
    testing::TempDir parent;
    const std::string nowhere = "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (parent / "kein-bus").string();
    struct Locale {
        const char* name;
        std::vector<std::string> environment;
        std::string folder;  // its name's bytes, in the locale's codeset
        std::string shown;   // as the line shows it, in the same codeset
    };
    std::vector<Locale> locales = {
        {"UTF-8", {"LC_ALL=C.UTF-8"}, "Adressen J\u00FCrgen \u00C4\x1B[2J\x07\t", "Adressen J\u00FCrgen \u00C4?[2J??"},
        // Cron's: plain ASCII, the name taken as UTF-8.
        {"C", {"LC_ALL=C"}, "Adressen J\u00FCrgen \u00C4\x1B[2J\x07\t", "Adressen J\u00FCrgen \u00C4?[2J??"},
    };
    const std::vector<std::string> latin9 = ownLocale(parent.path(), "de_DE", "ISO-8859-15");
    if (!latin9.empty())
        locales.push_back(
            {"ISO-8859-15", latin9, "Adressen J\xFCrgen \xC4\x1B[2J\x07\t", "Adressen J\xFCrgen \xC4?[2J??"});
    const std::vector<std::vector<std::string>> forms = {{}, {"--color=always"}, {"--ics"}, {"--notify"}, {"--json"}};
    for (const Locale& locale : locales) {
        std::filesystem::create_directory(parent / locale.folder);
        const std::string line =
            "gesucht in: " + std::filesystem::canonical(parent.path()).string() + "/" + locale.shown + "\n";
        for (const std::vector<std::string>& form : forms) {
            SCOPED_TRACE(std::string(locale.name) + " " + (form.empty() ? "plain" : form.front()));
            std::vector<std::string> argv = {binary(), "-C", locale.folder};
            argv.insert(argv.end(), form.begin(), form.end());
            std::vector<std::string> environment = locale.environment;
            environment.insert(environment.end(), {"TERM=xterm", nowhere});
            const Finished run = runProgram(argv, parent.path(), {}, environment);
            EXPECT_EQ(run.exitCode, 2) << run.err;
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.err, errorScreen + line);
        }
        std::filesystem::remove(parent / locale.folder);
    }
    if (latin9.empty()) GTEST_SKIP() << "localedef could not build de_DE.ISO-8859-15 (package locales)";
}

// A folder removed while the run is in it has no path any more: the line
// says so rather than naming none.
TEST(FolderLineEndToEnd, AFolderRemovedUnderTheRunIsSaidToBeGone) {
    testing::TempDir parent;
    const std::filesystem::path gone = parent / "weg";
    std::filesystem::create_directory(gone);
    const Finished run =
        runProgram({"sh", "-c", "cd \"$1\" && rmdir \"$1\" && exec \"$2\"", "sh", gone.string(), binary()},
                   parent.path(), {}, {"LC_ALL=C.UTF-8"});
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_EQ(run.err, errorScreen + "gesucht in: einem gel\u00F6schten Verzeichnis\n");
}

}  // namespace
}  // namespace zwrk::e2e
