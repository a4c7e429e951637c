// SPDX-License-Identifier: MIT
// The modes that write the calendar of every reminded birthday: --ics on
// standard output, --caldav into a CalDAV collection.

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

namespace zwrk::app {

namespace {

// What the calendar is made with: the run's today, the alarms' time, the
// clock's moment as the stamp, and the alarms' days.
exporting::ExportSettings exportSettings(RunContext& context) {
    return {context.clock.today(), context.options.alarmMinutes, context.clock.now(), context.options.alarmDays};
}

// The stop of a sync that cannot go on: the collection, the reason, the code.
StoppedRun collectionFailure(const caldav::CollectionUrl& collection, std::string_view reason, ExitCode code) {
    return StoppedRun::saying("zwrk-birthdays: " + collection.shown + ": " + std::string(reason) + "\n", code);
}

}  // namespace

// The calendar on standard output, nothing of the screen, written as it is
// made, in pieces of about 64 KiB.
int icsMode(RunContext& context) {
    requireLibraries({&loader::requireIcal});
    const exporting::ExportSettings settings = exportSettings(context);
    constexpr std::size_t flushAt = 64 * 1024;
    std::string pending;
    // An iCalendar file is UTF-8 whatever the user's locale.
    const auto flush = [&] {
        if (const int error = writeOut(pending); error != 0) throw writeFailure(error);
        pending.clear();
    };
    exporting::writeCalendar(context.database, settings, [&](std::string_view piece) {
        pending += piece;
        if (pending.size() >= flushAt) flush();
    });
    flush();
    return exitNormal;
}

// The calendar collection made to hold one event for each person whose
// record asks for a reminder, and nothing else of ours. Each change is a
// line on standard output, then a summary; nothing when nothing changed.
int caldavMode(RunContext& context) {
    const Options& options = context.options;
    requireLibraries({&loader::requireCurl, &loader::requireXml2, &loader::requireIcal});
    const auto checked = caldav::checkCollectionUrl(*options.caldavUrl, options.insecureHttp);
    if (const auto* problem = std::get_if<caldav::UrlProblem>(&checked))
        throw usageStop({"--caldav: " + problem->message});
    const auto& collection = std::get<caldav::CollectionUrl>(checked);
    const std::string netrc = caldav::netrcPath();
    if (const auto problem = caldav::netrcProblem(netrc))
        throw collectionFailure(collection, *problem, exitNoPermission);
    // A line that cannot be written is told, and the sync goes on.
    bool unwritten = false;
    auto tell = [&](const std::string& line) {
        if (options.quiet) return;
        if (const int error = writeOut(inUserCodeset(line + "\n")); error != 0) {
            tellStopped(writeFailure(error));
            unwritten = true;
        }
    };
    caldav::CurlTransport transport(netrc);
    caldav::CalendarSync sync(transport, collection, [&](caldav::Change change, std::string_view name) {
        tell(caldav::changeLine(change, name));
    });
    const exporting::ExportSettings settings = exportSettings(context);
    try {
        sync.look();
        exporting::forEachCalendarEvent(context.database, settings, [&](const exporting::CalendarEvent& event) {
            sync.offer({event.uid, event.name, event.text});
        });
        sync.finish();
    } catch (const caldav::SyncFailure& failure) {
        throw collectionFailure(collection, failure.what(), failure.code);
    }
    const caldav::SyncCounts& counts = sync.counts();
    if (counts.created + counts.updated + counts.removed > 0) tell(caldav::summaryLine(counts));
    if (unwritten) throw StoppedRun({}, exitOutputFailed);
    return exitNormal;
}

}  // namespace zwrk::app
