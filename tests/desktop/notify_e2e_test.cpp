// SPDX-License-Identifier: MIT
// The real binary with --notify, against a stand-in for the desktop's
// notification service on a private session bus (dbus-run-session and
// python3-dbusmock's notification daemon template).

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "harness.hpp"
#include "sample.hpp"
#include "support/preload.hpp"
#include "support/temp_dir.hpp"

namespace zwrk::e2e {
namespace {

// Debian's Python, which has python3-dbusmock; the one on PATH may not.
constexpr const char* debianPython = "/usr/bin/python3";

struct NotifyCall {
    std::string appName;
    std::string icon;
    std::string summary;
    std::vector<std::string> body;
    std::string replacesId;
    std::string expireTimeout;
};

struct NotifyRun {
    Finished finished;
    std::string err;  // the program's own standard error, without the bus daemon's
    std::vector<NotifyCall> calls;
};

std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The calls file of notification_service.py.
std::vector<NotifyCall> parseCalls(const std::string& text) {
    std::vector<NotifyCall> calls;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line == "call") {
            calls.emplace_back();
            continue;
        }
        if (calls.empty()) continue;
        const std::size_t space = line.find(' ');
        const std::string name = line.substr(0, space);
        const std::string value = space == std::string::npos ? std::string() : line.substr(space + 1);
        NotifyCall& call = calls.back();
        if (name == "app_name") call.appName = value;
        if (name == "icon") call.icon = value;
        if (name == "summary") call.summary = value;
        if (name == "body") call.body.push_back(value);
        if (name == "replaces_id") call.replacesId = value;
        if (name == "expire_timeout") call.expireTimeout = value;
    }
    return calls;
}

// The notices of a plain-form run, one line each.
std::vector<std::string> noticeLines(const std::string& plain) {
    std::vector<std::string> lines;
    std::istringstream in(plain);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty()) lines.push_back(line);
    return lines;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

bool debianPythonHasDbusmock() {
    const Finished probe = runProgram({debianPython, "-c", "import dbusmock"}, std::filesystem::temp_directory_path());
    return probe.exitCode == 0;
}

struct Service {
    bool running = true;               // false: a bus, but nothing answers on it
    std::string capabilities;          // empty: the template's own
};

class NotifyEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        if (fakeTimeLibrary().empty()) GTEST_SKIP() << "faketime is not installed (tools/ensure-test-deps.sh)";
    }
    void needBus() {
        if (!onPath("dbus-run-session")) GTEST_SKIP() << "dbus-run-session is not installed (package dbus)";
        static const bool dbusmock = debianPythonHasDbusmock();
        if (!dbusmock) GTEST_SKIP() << "python3-dbusmock is not installed for " << debianPython;
    }

    // The binary on the harness's clock, with the faketime variables for it
    // alone: the bus daemon and the service keep the real clock.
    std::vector<std::string> programArgv(const std::vector<std::string>& arguments,
                                         const std::vector<std::string>& environment = {}) const {
        std::vector<std::string> argv = {"env"};
        for (const std::string& variable : fakeTimeEnvironment()) argv.push_back(variable);
        argv.insert(argv.end(), environment.begin(), environment.end());
        argv.push_back(binary());
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return argv;
    }

    NotifyRun runWithService(const std::vector<std::string>& arguments, const Service& service = {},
                             const std::vector<std::string>& environment = {}) {
        const std::filesystem::path calls = scratch / "calls";
        const std::filesystem::path err = scratch / "err";
        std::filesystem::remove(calls);
        std::vector<std::string> argv = {"dbus-run-session", "--", debianPython, ZWRK_NOTIFICATION_SERVICE,
                                         "--calls", calls.string(), "--stderr", err.string()};
        if (!service.running) argv.push_back("--no-service");
        if (!service.capabilities.empty()) argv.insert(argv.end(), {"--capabilities", service.capabilities});
        argv.push_back("--");
        for (std::string& a : programArgv(arguments, environment)) argv.push_back(std::move(a));
        NotifyRun run;
        run.finished = runProgram(argv, dir.path());
        run.err = readFile(err);
        run.calls = parseCalls(readFile(calls));
        return run;
    }

    // The plain form of the same day: what a pipe receives.
    Finished runPlain(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {}) {
        return runProgram(programArgv(arguments, environment), dir.path());
    }

    void writePeople(const std::vector<testing::Person>& people) {
        testing::writeDatabase(dir / "zwrk1_2.dat", people);
    }

    testing::TempDir dir;
    testing::TempDir scratch;
};

#define EXPECT_SERVICE_RUN(run)                                                                      \
    ASSERT_NE((run).finished.exitCode, -1) << (run).finished.err;                                    \
    EXPECT_EQ((run).finished.out, "") << "nothing on standard output"

TEST_F(NotifyEndToEnd, OneNotificationWithEveryNoticeOfTheDay) {
    needBus();
    writePeople(weekOfBirthdays());
    const NotifyRun run = runWithService({"--notify"});
    EXPECT_SERVICE_RUN(run);
    EXPECT_EQ(run.finished.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    ASSERT_EQ(run.calls.size(), 1u);
    const NotifyCall& call = run.calls.front();
    EXPECT_EQ(call.appName, "zwrk-birthdays");
    EXPECT_EQ(call.summary, "Geburtstage");
    EXPECT_EQ(call.icon, "x-office-calendar");
    EXPECT_EQ(call.replacesId, "0") << "a new notification, not an update";
    EXPECT_EQ(call.expireTimeout, "-1") << "the desktop decides how long it stays";
    std::vector<std::string> expected;
    for (const Notice& notice : weekNotices()) expected.push_back(notice.text);
    EXPECT_EQ(joined(call.body), joined(expected));
    // In the words of the plain form, line for line.
    const Finished plain = runPlain({});
    EXPECT_EQ(joined(call.body), joined(noticeLines(plain.out)));
}

TEST_F(NotifyEndToEnd, NothingDueSendsNothing) {
    needBus();
    for (const QuietDatabase& c : quietDatabases()) {
        SCOPED_TRACE(c.name);
        writePeople(c.people);
        const NotifyRun run = runWithService({"--notify"});
        EXPECT_SERVICE_RUN(run);
        EXPECT_EQ(run.finished.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_TRUE(run.calls.empty());
    }
}

// Other days and longer windows: the body is always the plain form's
// notices, and every due person is in it.
TEST_F(NotifyEndToEnd, TheBodyFollowsDaysAndDate) {
    needBus();
    std::vector<testing::Person> people = weekOfBirthdays();
    people.push_back({"Zehn", "Tage", 25, 6, 1990, 1});
    people.push_back({"Drei\xE1ig", "Tage", 15, 7, 0, 1});
    people.push_back({"Einunddrei\xE1ig", "Tage", 16, 7, 1990, 1});
    people.push_back({"Christ", "Kind", 24, 12, 2000, 1});
    people.push_back({"Neu", "Jahr", 1, 1, 2001, 1});
    writePeople(people);
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> named;      // UTF-8
        std::vector<std::string> notNamed;
    };
    const Case cases[] = {
        {{"--days", "30"}, {"Zehn Tage", "Drei\u00DFig Tage", "J\u00FCrgen M\u00FCller"}, {"Einunddrei\u00DFig"}},
        {{"--date", "24.12.2026"}, {"Christ Kind"}, {"Neu Jahr", "Zehn Tage"}},
        {{"--date", "2026-12-24", "--days", "8"}, {"Christ Kind", "Neu Jahr"}, {"Zehn Tage"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(joined(c.arguments));
        std::vector<std::string> arguments = c.arguments;
        arguments.push_back("--notify");
        const NotifyRun run = runWithService(arguments);
        EXPECT_SERVICE_RUN(run);
        EXPECT_EQ(run.finished.exitCode, 0) << run.err;
        ASSERT_EQ(run.calls.size(), 1u) << run.err;
        const Finished plain = runPlain(c.arguments);
        ASSERT_EQ(plain.exitCode, 0) << plain.err;
        const std::string body = joined(run.calls.front().body);
        EXPECT_EQ(body, joined(noticeLines(plain.out)));
        for (const std::string& name : c.named) EXPECT_NE(body.find(name), std::string::npos) << name;
        for (const std::string& name : c.notNamed) EXPECT_EQ(body.find(name), std::string::npos) << name;
    }
}

// A service that reads markup would take "<" and "&" in a name for markup,
// and one that does not would show the escapes.
TEST_F(NotifyEndToEnd, NamesReachTheUserAsWritten) {
    needBus();
    writePeople({{"<Anna>", "M\x81ller & S\x94hne", 15, 6, 0, 1}});
    const std::string plain = "Heute, am Montag, hat <Anna> M\u00FCller & S\u00F6hne Geburtstag!";
    const std::string marked = "Heute, am Montag, hat &lt;Anna&gt; M\u00FCller &amp; S\u00F6hne Geburtstag!";
    struct Case {
        const char* capabilities;
        std::string body;
    };
    const Case cases[] = {
        {"body body-markup icon-static", marked},
        {"body icon-static", plain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.capabilities);
        const NotifyRun run = runWithService({"--notify"}, {true, c.capabilities});
        EXPECT_SERVICE_RUN(run);
        EXPECT_EQ(run.finished.exitCode, 0) << run.err;
        ASSERT_EQ(run.calls.size(), 1u) << run.err;
        EXPECT_EQ(joined(run.calls.front().body), c.body + "\n");
    }
}

TEST_F(NotifyEndToEnd, NoBusOrNoServiceIsOneGermanLineAnd69) {
    writePeople(weekOfBirthdays());
    const std::string noBus = "zwrk-birthdays: keine Verbindung zum Sitzungsbus (D-Bus): ";
    // A bus address where nothing listens.
    const Finished run = runPlain({"--notify"}, {"DBUS_SESSION_BUS_ADDRESS=unix:path=" + (scratch / "nobus").string()});
    EXPECT_EQ(run.exitCode, 69) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind(noBus, 0), 0u) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;

    needBus();
    const NotifyRun quiet = runWithService({"--notify"}, {false, {}});
    EXPECT_SERVICE_RUN(quiet);
    EXPECT_EQ(quiet.finished.exitCode, 69) << quiet.err;
    EXPECT_EQ(quiet.err.rfind("zwrk-birthdays: auf dem Sitzungsbus (D-Bus) antwortet kein Benachrichtigungsdienst", 0),
              0u)
        << quiet.err;
    EXPECT_EQ(quiet.err.find('\n'), quiet.err.size() - 1) << "one line: " << quiet.err;
}

// Nothing due needs no desktop: the run ends as a quiet one anywhere.
TEST_F(NotifyEndToEnd, NothingDueNeedsNoBus) {
    writePeople({{"Karl", "Kein", 1, 1, 1950, 1}});
    const Finished run = runPlain({"--notify"}, {"DBUS_SESSION_BUS_ADDRESS=unix:path=" + (scratch / "nobus").string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
}

// A failed file step: the plain form's report and exit code, on standard
// error instead of standard output, and no notification.
TEST_F(NotifyEndToEnd, AFailedFileStepReportsAsThePlainFormOnStandardError) {
    needBus();
    struct Case {
        const char* name;
        bool database;
        std::vector<std::string> environment;
        const char* reportStart;
    };
    const std::string readFault = std::string("LD_PRELOAD=") + fakeTimeLibrary() + ":" + testing::preloadable(ZWRK_READ_FAULT_PRELOAD);
    const Case cases[] = {
        {"no database", false, {}, "FEHLER!\n"},
        // Six reads build the view; the eighth is the notice loop's second.
        {"a record read fails", true, {readFault, "ZWRK_FAIL_READ=8"}, "Runtime error 161 at "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(dir / "zwrk1_2.dat");
        if (c.database) writePeople(weekOfBirthdays());
        const Finished plain = runPlain({}, c.environment);
        ASSERT_NE(plain.exitCode, 0);
        ASSERT_NE(plain.exitCode, -1);
        const NotifyRun run = runWithService({"--notify"}, {}, c.environment);
        EXPECT_SERVICE_RUN(run);
        EXPECT_EQ(run.finished.exitCode, plain.exitCode) << run.err;
        EXPECT_TRUE(run.calls.empty());
        // The report is the plain form's own, on standard error too.
        ASSERT_FALSE(run.err.empty());
        EXPECT_EQ(run.err, plain.err);
        EXPECT_TRUE(run.err.starts_with(c.reportStart)) << run.err;
        EXPECT_EQ(run.err.find("Beliebige Taste"), std::string::npos);
        EXPECT_EQ(run.err.find("Geburtstag"), std::string::npos) << "no notices on standard error";
    }
}

// -C's folder is entered before anything else, for every form alike.
TEST_F(NotifyEndToEnd, AMissingFolderIsReportedAsForThePlainForm) {
    needBus();
    const std::string missing = (scratch / "gibt-es-nicht").string();
    const Finished plain = runPlain({"-C", missing});
    ASSERT_NE(plain.exitCode, 0);
    const NotifyRun run = runWithService({"-C", missing, "--notify"});
    EXPECT_SERVICE_RUN(run);
    EXPECT_EQ(run.finished.exitCode, plain.exitCode);
    EXPECT_EQ(run.err, plain.err);
    EXPECT_NE(run.err.find(missing), std::string::npos) << run.err;
    EXPECT_TRUE(run.calls.empty());
}

// Started from a terminal, --notify leaves it alone: nothing cleared,
// nothing written, no key waited for.
TEST_F(NotifyEndToEnd, LeavesATerminalAlone) {
    needBus();
    if (!onPath("tmux")) GTEST_SKIP() << "tmux is not installed";
    writePeople(weekOfBirthdays());
    std::string call = "dbus-run-session -- " + shellQuoted(debianPython) + " " + shellQuoted(ZWRK_NOTIFICATION_SERVICE) +
                       " --calls " + shellQuoted((scratch / "calls").string()) + " --stderr " +
                       shellQuoted((scratch / "err").string()) + " -- env " + programCall({}, "--notify");
    // The bus daemon's own remarks are not the program's.
    call += " 2>/dev/null";
    TmuxPane pane(80, 25, "printf '$ vorher\\n'; " + call + "; echo \"rc=$?\"; exec sleep 600", dir.path());
    ASSERT_TRUE(pane.waitForExit()) << pane.history();
    EXPECT_EQ(pane.exitStatus(), 0) << readFile(scratch / "err");
    const testing::VtEmulator after = pane.finalScreen();
    EXPECT_EQ(after.rowText(1), "$ vorher") << after.dump();
    EXPECT_EQ(after.rowText(2), "rc=0") << after.dump();
    EXPECT_EQ(readFile(scratch / "err"), "");
    EXPECT_EQ(parseCalls(readFile(scratch / "calls")).size(), 1u);
}

}  // namespace
}  // namespace zwrk::e2e
