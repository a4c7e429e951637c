// SPDX-License-Identifier: MIT
// The real binary with --notify, against a stand-in for the desktop's
// notification service on a private session bus (dbus-run-session and
// python3-dbusmock's notification daemon template).

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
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
    std::string urgency;             // empty: no urgency hint
    std::vector<std::string> hints;  // "NAME VALUE" for each hint whose value is a string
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
        if (name == "urgency") call.urgency = value;
        if (name == "hint") call.hints.push_back(value);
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
    bool running = true;       // false: a bus, but nothing answers on it
    std::string capabilities;  // empty: the template's own
    bool stopped = false;      // holds the service's name, never answers
    std::string refusal;       // not empty: every Notify fails with this text
    std::string busConfig;     // empty: session.conf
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
        // A bus of the tests' own that starts no notification server of
        // the machine's where a test wants none.
        const std::string config = service.busConfig.empty() ? ZWRK_SESSION_BUS_CONFIG : service.busConfig;
        std::vector<std::string> argv = {"dbus-run-session",
                                         "--config-file=" + config,
                                         "--",
                                         debianPython,
                                         ZWRK_NOTIFICATION_SERVICE,
                                         "--calls",
                                         calls.string(),
                                         "--stderr",
                                         err.string()};
        if (!service.running) argv.push_back("--no-service");
        if (service.stopped) argv.push_back("--stopped");
        if (!service.refusal.empty()) argv.insert(argv.end(), {"--refuse", service.refusal});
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

#define EXPECT_SERVICE_RUN(run)                                   \
    ASSERT_NE((run).finished.exitCode, -1) << (run).finished.err; \
    EXPECT_EQ((run).finished.out, "") << "nothing on standard output"

// The body lines of weekOfBirthdays() on the harness's Monday.
const std::vector<std::string>& weekBody() {
    static const std::vector<std::string> lines = {
        "Heute: J\u00FCrgen M\u00FCller (40)",
        "Morgen, Di.: Ren\u00E9 Wei\u00DF (1)",
        "In 2 Tagen, Mi.: \u00C4nne K\u00F6hler (33)",
        "In einer Woche, Mo.: Ute M\u00F6ller (2)",
    };
    return lines;
}

TEST_F(NotifyEndToEnd, OneNotificationWithALinePerDay) {
    needBus();
    std::vector<testing::Person> people = weekOfBirthdays();
    people.push_back({"Oma", "K\x84the", 15, 6, 0, 1});
    writePeople(people);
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
    EXPECT_EQ(call.expireTimeout, "0") << "kept until dismissed";
    EXPECT_EQ(call.urgency, "1") << "normal urgency";
    EXPECT_EQ(joined(call.hints), "desktop-entry zwrk-birthdays\n") << "a history keeps it";
    std::vector<std::string> expected = weekBody();
    expected[0] += ", Oma K\u00E4the";
    EXPECT_EQ(joined(call.body), joined(expected));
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

// Other days and longer windows: every person the plain form announces is
// in the body, on the line of their day.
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
        std::vector<std::string> named;  // UTF-8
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
        const std::vector<std::string>& lines = run.calls.front().body;
        const std::string body = joined(lines);
        for (const std::string& notice : noticeLines(plain.out)) {
            // "Morgen, am Dienstag, hat René Weiß Geburtstag ..." is on the line "Morgen, Di.: ... René Weiß ...".
            const std::size_t comma = notice.find(", am ");
            const std::size_t hat = notice.find(" hat ");
            const std::size_t end = notice.find(" Geburtstag");
            ASSERT_NE(end, std::string::npos) << notice;
            const std::string day = notice.substr(0, comma);
            const std::string name = notice.substr(hat + 5, end - hat - 5);
            const auto line = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
                return l.starts_with(day + (day == "Heute" ? ":" : ", ")) && l.find(name) != std::string::npos;
            });
            EXPECT_NE(line, lines.end()) << notice << "\n" << body;
        }
        for (const std::string& name : c.named) EXPECT_NE(body.find(name), std::string::npos) << name;
        for (const std::string& name : c.notNamed) EXPECT_EQ(body.find(name), std::string::npos) << name;
    }
}

// A service that reads markup would take "<" and "&" in a name for markup,
// and one that does not would show the escapes.
TEST_F(NotifyEndToEnd, NamesReachTheUserAsWritten) {
    needBus();
    writePeople({{"<Anna>", "M\x81ller & S\x94hne", 15, 6, 0, 1}});
    const std::string plain = "Heute: <Anna> M\u00FCller & S\u00F6hne";
    const std::string marked = "Heute: &lt;Anna&gt; M\u00FCller &amp; S\u00F6hne";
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
        const NotifyRun run = runWithService({"--notify"}, {true, c.capabilities, false, {}, {}});
        EXPECT_SERVICE_RUN(run);
        EXPECT_EQ(run.finished.exitCode, 0) << run.err;
        ASSERT_EQ(run.calls.size(), 1u) << run.err;
        EXPECT_EQ(joined(run.calls.front().body), c.body + "\n");
    }
}

// Our own words, not the bus library's English; what is quoted from the
// bus address or the service reaches the terminal without a control
// character.
TEST_F(NotifyEndToEnd, NoBusOrNoServiceIsOneGermanLineAnd69) {
    writePeople(weekOfBirthdays());
    // Bus addresses where nothing listens, one with a terminal's title
    // sequence in it.
    const std::string nowhere = "unix:path=" + (scratch / "nobus").string();
    struct Case {
        std::string address;
        std::string shown;
    };
    const Case cases[] = {
        {nowhere, nowhere},
        {nowhere + "\x1B]0;hallo\x07", nowhere + "?]0;hallo?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        const Finished run = runPlain({"--notify"}, {"DBUS_SESSION_BUS_ADDRESS=" + c.address});
        EXPECT_EQ(run.exitCode, 69) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "zwrk-birthdays: keine Verbindung zum Sitzungsbus (D-Bus) unter " + c.shown + "\n");
    }

    needBus();
    // A server the bus knows of but cannot start, as dunst without a display.
    const std::filesystem::path services = scratch / "services";
    std::filesystem::create_directory(services);
    std::ofstream(services / "org.freedesktop.Notifications.service")
        << "[D-BUS Service]\nName=org.freedesktop.Notifications\nExec=/bin/false\n";
    std::string config = readFile(ZWRK_SESSION_BUS_CONFIG);
    config.replace(config.find("</busconfig>"), std::string::npos,
                   "  <servicedir>" + services.string() + "</servicedir>\n</busconfig>\n");
    const std::filesystem::path starting = scratch / "starting.conf";
    std::ofstream(starting) << config;

    const std::string noService =
        "zwrk-birthdays: auf dem Sitzungsbus (D-Bus) antwortet kein Benachrichtigungsdienst\n";
    struct ServiceCase {
        const char* what;
        Service service;
        std::string line;
    };
    const ServiceCase serviceCases[] = {
        {"no service", {false, {}, false, {}, {}}, noService},
        {"a service that cannot be started", {false, {}, false, {}, starting.string()}, noService},
        {"a service that refuses",
         {true, {}, false, "Heute nicht\x1B[2J\x07", {}},
         "zwrk-birthdays: der Benachrichtigungsdienst hat die Benachrichtigung abgelehnt: Heute nicht?[2J?\n"},
    };
    for (const ServiceCase& c : serviceCases) {
        SCOPED_TRACE(c.what);
        const NotifyRun run = runWithService({"--notify"}, c.service);
        EXPECT_SERVICE_RUN(run);
        EXPECT_EQ(run.finished.exitCode, 69) << run.err;
        EXPECT_EQ(run.err, c.line);
    }
}

// A service that holds its name on the bus and never answers would keep
// the program in the bus library's calls for 25 s each; the hand-over has
// one deadline of 5 s (the harness gives a run far longer).
TEST_F(NotifyEndToEnd, AServiceThatNeverAnswersEndsAtTheDeadline) {
    needBus();
    writePeople(weekOfBirthdays());
    const NotifyRun run = runWithService({"--notify"}, {true, {}, true, {}, {}});
    EXPECT_SERVICE_RUN(run);
    EXPECT_EQ(run.finished.exitCode, 69) << run.err;
    EXPECT_EQ(run.err, "zwrk-birthdays: der Benachrichtigungsdienst hat nicht binnen 5 Sekunden geantwortet\n");
}

// With more days than a bubble shows whole, the sixth line counts the
// people left out.
TEST_F(NotifyEndToEnd, MoreDaysThanLinesEndWithTheRestCounted) {
    needBus();
    std::vector<testing::Person> people = weekOfBirthdays();
    people.push_back({"Acht", "Tage", 23, 6, 0, 1});
    people.push_back({"Neun", "Tage", 24, 6, 0, 1});
    people.push_back({"Auch", "Neun", 24, 6, 0, 1});
    people.push_back({"Zehn", "Tage", 25, 6, 0, 1});
    writePeople(people);
    const NotifyRun run = runWithService({"--days", "10", "--notify"});
    EXPECT_SERVICE_RUN(run);
    EXPECT_EQ(run.finished.exitCode, 0) << run.err;
    ASSERT_EQ(run.calls.size(), 1u) << run.err;
    std::vector<std::string> expected = weekBody();
    expected.push_back("In 8 Tagen, Di.: Acht Tage");
    expected.push_back("\u2026 und 3 weitere");  // the ninth day's two, the tenth's one
    EXPECT_EQ(joined(run.calls.front().body), joined(expected));
}

// Nothing due needs no desktop: the run ends as a quiet one anywhere.
TEST_F(NotifyEndToEnd, NothingDueNeedsNoBus) {
    writePeople({{"Karl", "Kein", 1, 1, 1950, 1}});
    const Finished run = runPlain({"--notify"}, {"DBUS_SESSION_BUS_ADDRESS=unix:path=" + (scratch / "nobus").string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
}

// A run that cannot work tells the desktop, since at login nobody reads
// standard error: one notification of critical urgency that says why and
// where, besides the plain form's report and exit code on standard error.
TEST_F(NotifyEndToEnd, ARunThatCannotWorkIsOneCriticalNotification) {
    needBus();
    const std::string readFault =
        std::string("LD_PRELOAD=") + fakeTimeLibrary() + ":" + testing::preloadable(ZWRK_READ_FAULT_PRELOAD);
    // A folder of the user's: a letter beyond ASCII and a control character in its name.
    const std::filesystem::path adressen = dir / "Adressen J\u00FCrgen\x1B[2J";
    const std::string shown = std::filesystem::canonical(dir.path()).string() + "/Adressen J\u00FCrgen?[2J";
    struct Case {
        const char* name;
        std::function<void()> make;  // the database's folder as the case wants it
        std::vector<std::string> arguments;
        std::vector<std::string> environment;
        std::vector<std::string> body;
    };
    const Case cases[] = {
        {"no database", [] {}, {}, {}, {"zwrk1_2.dat nicht gefunden in " + shown}},
        {"two spellings",
         [&] {
             testing::writeDatabase(adressen / "ZWRK1_2.DAT", weekOfBirthdays());
             testing::writeDatabase(adressen / "Zwrk1_2.dat", weekOfBirthdays());
         },
         {},
         {},
         {"zwrk1_2.dat nicht gefunden in " + shown, "Mehrere Schreibweisen im Verzeichnis: ZWRK1_2.DAT, Zwrk1_2.dat"}},
        {"a folder of that name",
         [&] { std::filesystem::create_directory(adressen / "zwrk1_2.dat"); },
         {},
         {},
         {"zwrk1_2.dat in " + shown + " ist nicht lesbar (keine Leseberechtigung oder keine gew\u00F6hnliche Datei)"}},
        // Six reads build the view; the eighth is the notice loop's second.
        {"a record read fails",
         [&] { testing::writeDatabase(adressen / "zwrk1_2.dat", weekOfBirthdays()); },
         {},
         {readFault, "ZWRK_FAIL_READ=8"},
         {}},
        {"-C leads nowhere",
         [] {},
         {"-C", "gibt-es-nicht"},
         {},
         {"kann nicht in das Verzeichnis \u201Egibt-es-nicht\u201C wechseln: Verzeichnis nicht vorhanden"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(adressen);
        std::filesystem::create_directory(adressen);
        c.make();
        std::vector<std::string> arguments = {"-C", adressen.string()};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const Finished plain = runPlain(arguments, c.environment);
        ASSERT_NE(plain.exitCode, 0);
        ASSERT_NE(plain.exitCode, -1);
        arguments.push_back("--notify");
        const NotifyRun run = runWithService(arguments, {}, c.environment);
        EXPECT_SERVICE_RUN(run);
        EXPECT_EQ(run.finished.exitCode, plain.exitCode) << run.err;
        // The report is the plain form's own, on standard error too.
        ASSERT_FALSE(run.err.empty());
        EXPECT_EQ(run.err, plain.err);
        EXPECT_EQ(run.err.find("Geburtstag"), std::string::npos) << "no notices on standard error";
        ASSERT_EQ(run.calls.size(), 1u) << run.err;
        const NotifyCall& call = run.calls.front();
        EXPECT_EQ(call.summary, "Geburtstage: Fehler");
        // A run-time error's body is its report, which the preload words alike at any step.
        const std::vector<std::string> body =
            c.body.empty() ? std::vector<std::string>{plain.err.substr(0, plain.err.find('\n'))} : c.body;
        EXPECT_EQ(joined(call.body), joined(body));
        EXPECT_EQ(call.urgency, "2") << "critical: the reminder does not work";
        EXPECT_EQ(call.expireTimeout, "0") << "kept until dismissed";
        EXPECT_EQ(call.appName, "zwrk-birthdays");
        EXPECT_EQ(call.icon, "x-office-calendar");
        EXPECT_EQ(joined(call.hints), "desktop-entry zwrk-birthdays\n");
    }
}

// Where the desktop cannot be told (no libnotify, no bus, no service, one
// that never answers) the failure stays the plain form's report on standard
// error with its exit code, and the run ends within the hand-over's deadline.
TEST_F(NotifyEndToEnd, AFailureTheDesktopCannotHearStaysOnStandardError) {
    needBus();
    const testing::TempDir noLibraries;
    const Finished plain = runPlain({});
    ASSERT_EQ(plain.exitCode, 2) << plain.err;
    ASSERT_TRUE(plain.err.starts_with("FEHLER!\n")) << plain.err;
    struct Case {
        const char* name;
        Service service;
        std::vector<std::string> arguments;
        std::vector<std::string> environment;
    };
    const Case cases[] = {
        {"no service", {false, {}, false, {}, {}}, {}, {}},
        {"a service that never answers", {true, {}, true, {}, {}}, {}, {}},
        {"a service that refuses", {true, {}, false, "Heute nicht", {}}, {}, {}},
        {"no bus", {}, {}, {"DBUS_SESSION_BUS_ADDRESS=unix:path=" + (scratch / "nobus").string()}},
        // The folder stops the run before the library is asked for.
        {"no libnotify", {}, {"-C", "gibt-es-nicht"}, {"ZWRK_LIBRARY_DIR=" + noLibraries.path().string()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Finished expected = c.arguments.empty() ? plain : runPlain(c.arguments);
        std::vector<std::string> arguments = c.arguments;
        arguments.push_back("--notify");
        const NotifyRun run = runWithService(arguments, c.service, c.environment);
        EXPECT_SERVICE_RUN(run);
        EXPECT_EQ(run.finished.exitCode, expected.exitCode) << run.err;
        EXPECT_EQ(run.err, expected.err);
        if (c.service.refusal.empty()) {
            EXPECT_TRUE(run.calls.empty());
        }
    }
}

// Started from a terminal, --notify leaves it alone: nothing cleared,
// nothing written, no key waited for.
TEST_F(NotifyEndToEnd, LeavesATerminalAlone) {
    needBus();
    if (!onPath("tmux")) GTEST_SKIP() << "tmux is not installed";
    writePeople(weekOfBirthdays());
    std::string call = "dbus-run-session -- " + shellQuoted(debianPython) + " " +
                       shellQuoted(ZWRK_NOTIFICATION_SERVICE) + " --calls " +
                       shellQuoted((scratch / "calls").string()) + " --stderr " +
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
