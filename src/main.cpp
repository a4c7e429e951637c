// SPDX-License-Identifier: MIT
// zwrk-birthdays: lists the birthdays of today, tomorrow, in two days and
// in a week from the address book in the current folder.

#include <unistd.h>

#include <csignal>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "caldav/collection_url.hpp"
#include "caldav/curl_transport.hpp"
#include "caldav/events_adapter.hpp"
#include "caldav/sync.hpp"
#include "database/file_access.hpp"
#include "desktop/notification.hpp"
#include "export/calendar_export.hpp"
#include "reminder/directory.hpp"
#include "reminder/notices.hpp"
#include "reminder/options.hpp"
#include "reminder/run.hpp"
#include "terminal/cp850.hpp"
#include "terminal/output_charset.hpp"
#include "terminal/system_clock.hpp"
#include "terminal/terminal_session.hpp"
#include "terminal/tty.hpp"

namespace {

// German, as everything the program says.
constexpr std::string_view usage =
    "Aufruf: zwrk-birthdays [-C ORDNER] [--days N] [--date DATUM]\n"  // usage
    "        zwrk-birthdays [-C ORDNER] --ics\n"
    "        zwrk-birthdays [-C ORDNER] [--days N] [--date DATUM] --notify\n"
    "        zwrk-birthdays [-C ORDNER] [-q] [--insecure-http] --caldav URL\n"
    "        zwrk-birthdays --help | --version\n"
    "\n"
    "Zeigt, wer heute, morgen, in zwei Tagen und in einer Woche Geburtstag hat,\n"  // shows whose birthday is ...
    "aus der Zettelwerk-Datenbankdatei zwrk1_2.dat im aktuellen Ordner, und\n"      // from the database in this folder
    "wartet dann auf eine Taste.\n"                                                 // then waits for a key
    "\n"
    "Geht die Ausgabe nicht an ein Terminal, erscheinen die Meldungen als\n"  // not a terminal: plain text,
    "reiner Text, und es wird nicht auf eine Taste gewartet.\n"               // and no key is waited for
    "\n"
    "  -C, --directory ORDNER  die Datenbankdatei im ORDNER lesen\n"                    // read the file in FOLDER
    "      --days N            alle Geburtstage von heute bis in N Tagen (1 bis 366)\n"  // every birthday up to N days
    "      --date DATUM        so tun, als w\u00E4re heute DATUM (2026-12-24 oder 24.12.2026)\n"  // as if today were
    "      --ics               alle Geburtstage mit Erinnerung als iCalendar-Datei\n"   // every birthday as iCalendar
    "                          auf die Standardausgabe schreiben\n"                     // on standard output
    "      --notify            die f\u00E4lligen Geburtstage als Desktop-Benachrichtigung\n"  // as a desktop notification
    "      --caldav URL        den CalDAV-Kalender unter URL abgleichen: ein Termin\n"   // sync the CalDAV calendar:
    "                          je Person, Zugang aus ~/.netrc\n"                           // one event a person, login from netrc
    "      --insecure-http     mit --caldav auch http:// zu einem anderen Rechner\n"     // http:// to another machine too
    "  -q, --quiet             mit --caldav nur Fehler melden\n"                          // only errors
    "      --help              diese Hilfe zeigen\n"    // show this help
    "      --version           die Version zeigen\n";  // show the version

constexpr std::string_view version = "zwrk-birthdays " ZWRK_VERSION "\n";

int sayBytes(std::string_view bytes) {
    return zwrk::terminal::tty::writeAll(STDOUT_FILENO, bytes) ? 0 : zwrk::exitOutputFailed;
}

// UTF-8 text in the codeset of the user's locale.
std::string inUserCodeset(std::string_view text) {
    using zwrk::terminal::OutputCharset;
    OutputCharset charset = OutputCharset::ofUserLocale(OutputCharset::Fit::text);
    return charset.convert(text) + charset.finish();
}

int say(std::string_view text) { return sayBytes(inUserCodeset(text)); }

void complain(std::string_view line) { (void)zwrk::terminal::tty::writeAll(STDERR_FILENO, inUserCodeset(line)); }

// A run without a screen that stopped on its database: the report on
// standard error, and its exit code.
int reportStopped() {
    const zwrk::reminder::StoppedRun stopped = zwrk::reminder::stoppedRun(std::current_exception());
    std::string text;
    for (const std::string& line : stopped.lines) text += zwrk::terminal::textUtf8(line) + "\n";
    complain(text);
    return stopped.exitCode;
}

// --ics: the calendar on standard output, nothing of the screen.
int exportCalendar() {
    zwrk::database::SystemFiles files;
    std::string calendar;
    try {
        calendar = zwrk::exporting::calendarOf(files, std::time(nullptr));
    } catch (...) {
        return reportStopped();
    }
    // An iCalendar file is UTF-8 whatever the user's locale.
    return sayBytes(calendar);
}

// --notify: the due notices as one desktop notification. Nothing goes to
// a terminal and no key is waited for; with nothing due the desktop is not
// asked at all.
int notifyDesktop(const zwrk::reminder::Options& options) {
    zwrk::database::SystemFiles files;
    zwrk::terminal::SystemClock clock;
    std::vector<std::string> lines;
    try {
        for (const std::string& text : zwrk::reminder::dueNoticeTexts(options, files, clock))
            lines.push_back(zwrk::terminal::textUtf8(text));
    } catch (...) {
        return reportStopped();
    }
    if (lines.empty()) return zwrk::exitNormal;
    const zwrk::desktop::NotifyResult result = zwrk::desktop::notifyBirthdays("Geburtstage", lines);  // "birthdays"
    if (result.delivery == zwrk::desktop::Delivery::shown) return zwrk::exitNormal;
    complain(zwrk::desktop::failureLine(result));
    return zwrk::exitUnavailable;
}

// --caldav: the calendar collection made to hold one event for each person
// whose record asks for a reminder, and nothing else of ours. Each change is
// a line on standard output, then a summary; nothing when nothing changed.
int syncCalendar(const zwrk::reminder::Options& options) {
    namespace caldav = zwrk::caldav;
    const auto checked = caldav::checkCollectionUrl(*options.caldavUrl, options.insecureHttp);
    if (const auto* problem = std::get_if<caldav::UrlProblem>(&checked)) {
        complain(zwrk::reminder::usageErrorLine({"--caldav: " + problem->message}));
        return zwrk::exitUsage;
    }
    const auto& collection = std::get<caldav::CollectionUrl>(checked);
    auto fail = [&](std::string_view reason) { complain("zwrk-birthdays: " + collection.shown + ": " + std::string(reason) + "\n"); };
    const std::string netrc = caldav::netrcPath();
    if (const auto problem = caldav::netrcProblem(netrc)) {
        fail(*problem);
        return zwrk::exitNoPermission;
    }
    bool unwritten = false;
    auto tell = [&](const std::string& line) {
        if (!options.quiet && say(line + "\n") != zwrk::exitNormal) unwritten = true;
    };
    caldav::CurlTransport transport(netrc);
    caldav::CalendarSync sync(transport, collection,
                              [&](caldav::Change change, std::string_view name) { tell(caldav::changeLine(change, name)); });
    zwrk::database::SystemFiles files;
    zwrk::terminal::SystemClock clock;
    const zwrk::exporting::ExportSettings settings{options.today ? *options.today : clock.today(), options.alarmMinutes,
                                                   std::time(nullptr)};
    try {
        sync.look();
        zwrk::exporting::forEachCalendarEvent(files, settings, [&](const zwrk::exporting::CalendarEvent& event) {
            sync.offer({event.uid, event.name, event.text});
        });
        sync.finish();
    } catch (const caldav::SyncFailure& failure) {
        fail(failure.what());
        return failure.code;
    } catch (...) {
        return reportStopped();
    }
    const caldav::SyncCounts& counts = sync.counts();
    if (counts.created + counts.updated + counts.removed > 0) tell(caldav::summaryLine(counts));
    return unwritten ? zwrk::exitOutputFailed : zwrk::exitNormal;
}

// The options parsed from the arguments as a message names them. These
// differ from the typed ones only outside ASCII and in control characters,
// never in an option's name or a number, so they parse to the same options
// and errors.
zwrk::reminder::ParsedOptions asMessagesNameThem(const std::vector<std::string_view>& arguments) {
    using zwrk::terminal::OutputCharset;
    const OutputCharset charset = OutputCharset::ofUserLocale(OutputCharset::Fit::text);
    std::vector<std::string> typed;
    for (const std::string_view argument : arguments) typed.push_back(charset.typedText(argument));
    return zwrk::reminder::parseOptions(std::vector<std::string_view>(typed.begin(), typed.end()));
}

int screenRun(const zwrk::reminder::Options& options) {
    auto session = zwrk::terminal::openSession();
    zwrk::reminder::RunClock clock(session->clock(), options.today);
    zwrk::console::ConsoleServices console(session->display(), session->keyboard(), clock);
    session->watch(console.screen());
    zwrk::database::SystemFiles files;
    const int code = zwrk::reminder::runReminder(console, files, options);
    return session->finish(console.screen(), code);
}

}  // namespace

int main(int argc, char** argv) {
    // A closed pipe is a write error like any other, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);
    const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const zwrk::reminder::ParsedOptions parsed = zwrk::reminder::parseOptions(arguments);
    if (const auto* error = std::get_if<zwrk::reminder::UsageError>(&parsed)) {
        const zwrk::reminder::ParsedOptions shown = asMessagesNameThem(arguments);
        const auto* named = std::get_if<zwrk::reminder::UsageError>(&shown);
        complain(zwrk::reminder::usageErrorLine(named != nullptr ? *named : *error));
        return zwrk::exitUsage;
    }
    const auto& options = std::get<zwrk::reminder::Options>(parsed);
    if (options.mode == zwrk::reminder::Mode::help) return say(usage);
    if (options.mode == zwrk::reminder::Mode::version) return say(version);

    if (options.directory) {
        const zwrk::reminder::ParsedOptions shown = asMessagesNameThem(arguments);
        const auto* named = std::get_if<zwrk::reminder::Options>(&shown);
        const std::string& folder = named != nullptr && named->directory ? *named->directory : *options.directory;
        if (const auto failure = zwrk::reminder::enterDirectory(*options.directory, folder)) {
            complain(failure->message);
            return failure->exitCode;
        }
    }
    switch (options.mode) {
        case zwrk::reminder::Mode::ics:
            return exportCalendar();
        case zwrk::reminder::Mode::notify:
            return notifyDesktop(options);
        case zwrk::reminder::Mode::caldav:
            return syncCalendar(options);
        default:
            return screenRun(options);
    }
}
