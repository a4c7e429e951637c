// SPDX-License-Identifier: MIT
// The modes that write the calendar of every reminded birthday: --ics on
// standard output, --caldav into a CalDAV collection.

#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <variant>

#include "app/libraries.hpp"
#include "app/modes.hpp"
#include "app/user_output.hpp"
#include "caldav/collection_url.hpp"
#include "caldav/curl_transport.hpp"
#include "caldav/sync.hpp"
#include "export/calendar_export.hpp"
#include "loader/curl.hpp"
#include "loader/ical.hpp"
#include "loader/xml2.hpp"
#include "terminal/tty.hpp"

namespace zwrk::app {

namespace {

// What the calendar is made with: the run's today, the alarms' time, and
// the clock's moment as the stamp.
exporting::ExportSettings exportSettings(RunContext& context) {
    return {context.clock.today(), context.options.alarmMinutes, context.clock.now()};
}

// Standard output could not take the calendar: errno says why.
struct OutputFailed {
    int error;
};

}  // namespace

// The calendar on standard output, nothing of the screen, written as it is
// made, in pieces of about 64 KiB.
int icsMode(RunContext& context) {
    if (!librariesThere({&loader::requireIcal})) return exitUnavailable;
    const exporting::ExportSettings settings = exportSettings(context);
    constexpr std::size_t flushAt = 64 * 1024;
    std::string pending;
    // An iCalendar file is UTF-8 whatever the user's locale.
    const auto flush = [&] {
        errno = 0;
        if (!terminal::tty::writeAll(STDOUT_FILENO, pending)) throw OutputFailed{errno != 0 ? errno : EIO};
        pending.clear();
    };
    try {
        exporting::writeCalendar(context.database, settings, [&](std::string_view piece) {
            pending += piece;
            if (pending.size() >= flushAt) flush();
        });
        flush();
    } catch (const OutputFailed& failed) {
        tellWriteFailure(failed.error);
        return exitOutputFailed;
    } catch (const StoppedRun& stopped) {
        return reportStopped(stopped);
    }
    return exitNormal;
}

// The calendar collection made to hold one event for each person whose
// record asks for a reminder, and nothing else of ours. Each change is a
// line on standard output, then a summary; nothing when nothing changed.
int caldavMode(RunContext& context) {
    const Options& options = context.options;
    if (!librariesThere({&loader::requireCurl, &loader::requireXml2, &loader::requireIcal})) return exitUnavailable;
    const auto checked = caldav::checkCollectionUrl(*options.caldavUrl, options.insecureHttp);
    if (const auto* problem = std::get_if<caldav::UrlProblem>(&checked)) {
        complain(usageErrorLine({"--caldav: " + problem->message}));
        return exitUsage;
    }
    const auto& collection = std::get<caldav::CollectionUrl>(checked);
    auto fail = [&](std::string_view reason) {
        complain("zwrk-birthdays: " + collection.shown + ": " + std::string(reason) + "\n");
    };
    const std::string netrc = caldav::netrcPath();
    if (const auto problem = caldav::netrcProblem(netrc)) {
        fail(*problem);
        return exitNoPermission;
    }
    bool unwritten = false;
    auto tell = [&](const std::string& line) {
        if (!options.quiet && say(line + "\n") != exitNormal) unwritten = true;
    };
    caldav::CurlTransport transport(netrc);
    caldav::CalendarSync sync(transport, collection,
                              [&](caldav::Change change, std::string_view name) { tell(caldav::changeLine(change, name)); });
    const exporting::ExportSettings settings = exportSettings(context);
    try {
        sync.look();
        exporting::forEachCalendarEvent(context.database, settings, [&](const exporting::CalendarEvent& event) {
            sync.offer({event.uid, event.name, event.text});
        });
        sync.finish();
    } catch (const caldav::SyncFailure& failure) {
        fail(failure.what());
        return failure.code;
    } catch (const StoppedRun& stopped) {
        return reportStopped(stopped);
    }
    const caldav::SyncCounts& counts = sync.counts();
    if (counts.created + counts.updated + counts.removed > 0) tell(caldav::summaryLine(counts));
    return unwritten ? exitOutputFailed : exitNormal;
}

}  // namespace zwrk::app
