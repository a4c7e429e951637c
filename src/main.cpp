// SPDX-License-Identifier: MIT
// zwrk-birthdays: lists the birthdays of today, tomorrow, in two days and
// in a week from the address book in the current directory.

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <new>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "common/cp850.hpp"
#include "common/exit_codes.hpp"
#include "common/stopped_run.hpp"
#include "common/system_error_text.hpp"
#include "caldav/collection_url.hpp"
#include "caldav/sync_run.hpp"
#include "console/system_clock.hpp"
#include "database/file_access.hpp"
#include "desktop/notification.hpp"
#include "desktop/notification_body.hpp"
#include "export/calendar_export.hpp"
#include "loader/curl.hpp"
#include "loader/ical.hpp"
#include "loader/notify.hpp"
#include "loader/xml2.hpp"
#include "reminder/directory.hpp"
#include "reminder/line_run.hpp"
#include "reminder/notices.hpp"
#include "reminder/options.hpp"
#include "reminder/run.hpp"
#include "terminal/output_charset.hpp"
#include "terminal/terminal_session.hpp"
#include "terminal/tty.hpp"

namespace {

// German, as everything the program says. No line is wider than 79 columns.
constexpr std::string_view usage =
    "Aufruf: zwrk-birthdays [-C VERZ] [--days=N] [--date=DATUM] [--color[=WANN]]\n"  // usage
    "        zwrk-birthdays [-C VERZ] [--date=DATUM] [--alarm-time=HH:MM] --ics\n"
    "        zwrk-birthdays [-C VERZ] [--days=N] [--date=DATUM] --notify\n"
    "        zwrk-birthdays [-C VERZ] [--alarm-time=HH:MM] [-q] --caldav=URL\n"
    "        zwrk-birthdays --help | --version\n"
    "\n"
    "Zeigt, wer heute, morgen, in zwei Tagen und in einer Woche Geburtstag hat,\n"  // shows whose birthday is ...
    "aus der Zettelwerk-Datenbankdatei zwrk1_2.dat im aktuellen Verzeichnis,\n"    // from the database here
    "und wartet dann auf einem Terminal auf eine Taste. Geht die Ausgabe nicht\n"   // then waits for a key; not
    "an ein Terminal, erscheinen die Meldungen als reiner Text.\n"                  // a terminal: plain text
    "\n"
    "Optionen:\n"  // options
    "  -C, --directory=VERZ    die Datenbankdatei im Verzeichnis VERZ lesen\n"  // read the file in DIR
    "      --days=N            alle Geburtstage von heute bis in N Tagen zeigen\n"  // show every birthday up to
    "                          (N von 1 bis 366)\n"                                 // N days ahead
    "      --date=DATUM        so tun, als w\u00E4re heute DATUM: 2026-12-24,\n"  // act as if today were DATE
    "                          24.12.2026 oder 24.12.26 (zwei Ziffern: 20JJ)\n"   // two digits: 20YY
    "      --color[=WANN]      Farben zeigen: always (immer, auch in einer Pipe),\n"  // show colours: always,
    "                          never (nie, reiner Text) oder auto (die Vorgabe:\n"   // never, auto (the default:
    "                          auf einem Terminal, wenn NO_COLOR nicht gesetzt\n"   // on a terminal, unless
    "                          ist); --color allein hei\u00DFt always\n"            // NO_COLOR); alone: always
    "      --ics               alle Geburtstage mit Erinnerung als iCalendar-Datei\n"  // write every birthday as
    "                          auf die Standardausgabe schreiben\n"                    // iCalendar on stdout
    "      --notify            die f\u00E4lligen Geburtstage als\n"  // send the due birthdays as a
    "                          Desktop-Benachrichtigung senden\n"    // desktop notification
    "      --caldav=URL        alle Geburtstage mit Erinnerung mit dem\n"  // keep every birthday in step
    "                          CalDAV-Kalender unter URL abgleichen\n"     // with the CalDAV calendar at URL
    "      --alarm-time=HH:MM  die Erinnerungen von --ics und --caldav um HH:MM\n"  // ring the alarms at HH:MM
    "                          ausl\u00F6sen (sonst um 09:00)\n"                   // (else at 09:00)
    "      --insecure-http     --caldav auch \u00FCber unverschl\u00FCsseltes HTTP\n"  // allow --caldav over
    "                          zu einem anderen Rechner erlauben\n"                    // plain HTTP elsewhere
    "  -q, --quiet             nur Fehler melden\n"                     // report errors only
    "  -h, --help              diese Hilfe zeigen und beenden\n"       // show this help and exit
    "      --version           die Versionsangabe zeigen und beenden\n"  // show the version and exit
    "\n"
    "Eine Option mit Wert nimmt ihn auch als n\u00E4chstes Argument (--days 30,\n"  // a value may also be the
    "-C VERZ); eindeutige Abk\u00FCrzungen gen\u00FCgen (--day 30, --hel).\n"    // next argument; unambiguous
    "\n"                                                                          // abbreviations will do
    "Fehler bitte melden an: <" ZWRK_BUG_ADDRESS ">\n";  // report bugs to

// As GNU's programs say it: the version, the copyright, the licence.
constexpr std::string_view version =
    "zwrk-birthdays " ZWRK_VERSION "\n"
    "Copyright (c) 2026 the zwrk-birthdays authors\n"
    "Lizenz MIT: <https://opensource.org/licenses/MIT>\n"                    // licence
    "Dies ist freie Software: Sie d\u00FCrfen sie \u00E4ndern und weitergeben.\n"  // free software: change and
    "Es gibt KEINE GARANTIE, soweit gesetzlich zul\u00E4ssig.\n";              // pass it on; NO WARRANTY

// UTF-8 text in the codeset of the user's locale.
std::string inUserCodeset(std::string_view text) {
    using zwrk::terminal::OutputCharset;
    OutputCharset charset = OutputCharset::ofUserLocale(OutputCharset::Fit::text);
    return charset.convert(text) + charset.finish();
}

void complain(std::string_view line) { (void)zwrk::terminal::tty::writeAll(STDERR_FILENO, inUserCodeset(line)); }

// What the user typed (an argument, in the locale's codeset), as a message
// shows it: UTF-8, every control character as '?'.
std::string typedForMessage(std::string_view typed) {
    return zwrk::terminal::typedText(typed);
}

// A write to standard output failed with `systemError`: the line that says
// so. A reader that closed the pipe (head, a pager left early) went away on
// purpose, as a SIGPIPE death would tell nobody.
void tellWriteFailure(int systemError) {
    if (systemError == 0 || systemError == EPIPE) return;
    // "write error on standard output: reason"
    complain("zwrk-birthdays: Schreibfehler auf der Standardausgabe: " + zwrk::systemErrorText(systemError) + "\n");
}

int sayBytes(std::string_view bytes) {
    errno = 0;
    if (zwrk::terminal::tty::writeAll(STDOUT_FILENO, bytes)) return zwrk::exitNormal;
    tellWriteFailure(errno != 0 ? errno : EIO);
    return zwrk::exitOutputFailed;
}

int say(std::string_view text) { return sayBytes(inUserCodeset(text)); }

// A run without a screen that stopped: its lines on standard error, and
// its exit code.
int reportStopped(const zwrk::StoppedRun& stopped) {
    std::string text;
    for (const std::string& line : stopped.lines) text += zwrk::textUtf8(line) + "\n";
    complain(text);
    return stopped.exitCode;
}

// What the calendar of --ics and --caldav is made with: the run's today
// (--date's or the clock's), the alarms' time, and the clock's moment as the
// stamp.
zwrk::exporting::ExportSettings exportSettings(const zwrk::reminder::Options& options,
                                               zwrk::console::SystemClock& clock) {
    zwrk::reminder::RunClock today(clock, options.today);
    return {today.today(), options.alarmMinutes, clock.now()};
}

// A mode's libraries, asked for before it does anything: false, after the
// line that names the package to install, when one is missing.
using Require = const std::optional<std::string>& (*)();
bool librariesThere(std::initializer_list<Require> libraries) {
    for (const Require require : libraries)
        if (const auto& missing = require()) {
            complain(*missing);
            return false;
        }
    return true;
}

// Standard output could not take the calendar: errno says why.
struct OutputFailed {
    int error;
};

// --ics: the calendar on standard output, nothing of the screen, written
// as it is made, in pieces of about 64 KiB.
int exportCalendar(const zwrk::reminder::Options& options, zwrk::console::SystemClock& clock) {
    if (!librariesThere({&zwrk::loader::requireIcal})) return zwrk::exitUnavailable;
    zwrk::database::SystemFiles files;
    const zwrk::exporting::ExportSettings settings = exportSettings(options, clock);
    constexpr std::size_t flushAt = 64 * 1024;
    std::string pending;
    // An iCalendar file is UTF-8 whatever the user's locale.
    const auto flush = [&] {
        errno = 0;
        if (!zwrk::terminal::tty::writeAll(STDOUT_FILENO, pending)) throw OutputFailed{errno != 0 ? errno : EIO};
        pending.clear();
    };
    try {
        zwrk::exporting::writeCalendar(files, settings, [&](std::string_view piece) {
            pending += piece;
            if (pending.size() >= flushAt) flush();
        });
        flush();
    } catch (const OutputFailed& failed) {
        tellWriteFailure(failed.error);
        return zwrk::exitOutputFailed;
    } catch (const zwrk::StoppedRun& stopped) {
        return reportStopped(stopped);
    }
    return zwrk::exitNormal;
}

// --notify: the due notices as one desktop notification. Nothing goes to
// a terminal and no key is waited for; with nothing due the desktop is not
// asked at all. A missing libnotify is told on any day, not only on one
// with news.
int notifyDesktop(const zwrk::reminder::Options& options, zwrk::console::Clock& clock) {
    if (!librariesThere({&zwrk::loader::requireNotify})) return zwrk::exitUnavailable;
    zwrk::database::SystemFiles files;
    std::vector<std::string> lines;
    try {
        lines = zwrk::desktop::notificationBody(zwrk::reminder::dueNotices(options, files, clock));
    } catch (const zwrk::StoppedRun& stopped) {
        return reportStopped(stopped);
    }
    if (lines.empty()) return zwrk::exitNormal;
    const zwrk::desktop::NotifyResult result = zwrk::desktop::notifyBirthdays("Geburtstage", lines);  // "birthdays"
    if (result.delivery == zwrk::desktop::Delivery::shown) return zwrk::exitNormal;
    complain(zwrk::desktop::failureLine(result));
    return zwrk::exitUnavailable;
}

// The plain form: the notices as lines, the reports on standard error.
int lineRun(const zwrk::reminder::Options& options, const zwrk::terminal::Surroundings& surroundings,
            zwrk::console::Clock& clock) {
    auto output = zwrk::terminal::openLineOutput(surroundings);
    zwrk::database::SystemFiles files;
    const zwrk::reminder::LineSink sink{
        [&](const std::string& text) { output->line(text); },
        [&](const zwrk::StoppedRun& stopped) { output->report(stopped.lines); },
        output->keyAnswered(),
    };
    const int code = output->finish(zwrk::reminder::runLines(options, files, output->keyboard(), clock, sink));
    tellWriteFailure(output->outputError());
    return code;
}

// --caldav: the calendar collection made to hold one event for each person
// whose record asks for a reminder, and nothing else of ours. Each change is
// a line on standard output, then a summary; nothing when nothing changed.
int syncCalendar(const zwrk::reminder::Options& options, zwrk::console::SystemClock& clock) {
    namespace caldav = zwrk::caldav;
    if (!librariesThere({&zwrk::loader::requireCurl, &zwrk::loader::requireXml2, &zwrk::loader::requireIcal}))
        return zwrk::exitUnavailable;
    const auto checked = caldav::checkCollectionUrl(*options.caldavUrl, options.insecureHttp);
    if (const auto* problem = std::get_if<caldav::UrlProblem>(&checked)) {
        complain(zwrk::reminder::usageErrorLine({"--caldav: " + problem->message}));
        return zwrk::exitUsage;
    }
    bool unwritten = false;
    const caldav::SyncOutput output{
        [&](const std::string& line) {
            if (say(line + "\n") != zwrk::exitNormal) unwritten = true;
        },
        [&](const std::string& line) { complain("zwrk-birthdays: " + line + "\n"); },
    };
    zwrk::database::SystemFiles files;
    const zwrk::exporting::ExportSettings settings = exportSettings(options, clock);
    const auto events = [&](const std::function<void(const caldav::LocalEvent&)>& offer) {
        zwrk::exporting::forEachCalendarEvent(files, settings, [&](const zwrk::exporting::CalendarEvent& event) {
            offer({event.uid, event.name, event.text});
        });
    };
    try {
        const zwrk::ExitCode code = caldav::syncCollection(std::get<caldav::CollectionUrl>(checked), options.quiet, events, output);
        return code == zwrk::exitNormal && unwritten ? zwrk::exitOutputFailed : code;
    } catch (const zwrk::StoppedRun& stopped) {
        return reportStopped(stopped);
    }
}

int screenRun(const zwrk::reminder::Options& options, zwrk::console::Clock& systemClock) {
    const zwrk::terminal::Surroundings surroundings = zwrk::terminal::surroundingsOfProcess(options.colour);
    if (zwrk::terminal::chooseForm(surroundings) == zwrk::terminal::Form::plain)
        return lineRun(options, surroundings, systemClock);
    auto session = zwrk::terminal::openSession(surroundings);
    zwrk::reminder::RunClock clock(systemClock, options.today);
    zwrk::console::ConsoleServices console(session->display(), session->keyboard(), clock);
    session->watch(console.screen());
    zwrk::database::SystemFiles files;
    const int code = session->finish(console.screen(), zwrk::reminder::runReminder(console, files, options));
    tellWriteFailure(session->outputError());
    return code;
}

// Whatever the run had no answer for (memory running short, say) ends here,
// never in std::terminate: by then the unwinding has given the terminal
// back. The line is plain ASCII, written without converting or allocating.
int internalFailure(std::string_view line) {
    (void)zwrk::terminal::tty::writeAll(STDERR_FILENO, line);
    return zwrk::exitInternalError;
}

int run(int argc, char** argv) {
    const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const zwrk::reminder::ParsedOptions parsed = zwrk::reminder::parseOptions(arguments, typedForMessage);
    if (const auto* error = std::get_if<zwrk::reminder::UsageError>(&parsed)) {
        complain(zwrk::reminder::usageErrorLine(*error));
        return zwrk::exitUsage;
    }
    const auto& options = std::get<zwrk::reminder::Options>(parsed);
    if (options.mode == zwrk::reminder::Mode::help) return say(usage);
    if (options.mode == zwrk::reminder::Mode::version) return say(version);

    if (const auto failure = zwrk::reminder::enterDirectories(options.directories, typedForMessage)) {
        complain(failure->message);
        return failure->exitCode;
    }
    // The one clock of every run: today for the notices, the moment for the calendar's stamp.
    zwrk::console::SystemClock clock;
    switch (options.mode) {
        case zwrk::reminder::Mode::ics:
            return exportCalendar(options, clock);
        case zwrk::reminder::Mode::notify:
            return notifyDesktop(options, clock);
        case zwrk::reminder::Mode::caldav:
            return syncCalendar(options, clock);
        default:
            return screenRun(options, clock);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // A closed pipe is a write error like any other, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        return internalFailure("zwrk-birthdays: Der Arbeitsspeicher reicht nicht aus.\n");  // out of memory
    } catch (...) {
        return internalFailure("zwrk-birthdays: Interner Fehler, der Lauf wurde abgebrochen.\n");  // internal error, run broken off
    }
}
