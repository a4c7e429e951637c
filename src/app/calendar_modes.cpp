// SPDX-License-Identifier: MIT
// The modes that write the calendar of every reminded birthday: --ics on
// standard output, --caldav into a CalDAV collection.

#include <functional>
#include <string>
#include <string_view>
#include <variant>

#include "app/libraries.hpp"
#include "app/modes.hpp"
#include "app/user_output.hpp"
#include "caldav/collection_url.hpp"
#include "caldav/sync_run.hpp"
#include "database/database_file.hpp"
#include "database/database_missing.hpp"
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

// The line for a database that ends inside a record: the sync would take
// the people after the cut for removed.
std::string cutRecordLine(const database::FileEnd& end) {
    // "zwrk1_2.dat ends at byte N inside record K; nothing changed, --force-delete syncs anyway"
    return std::string(database::databaseName.view()) + " endet bei Byte " + std::to_string(end.bytes) + " mitten im " +
           std::to_string(end.bytes / database::recordSize + 1) +
           ". Eintrag; nichts ge\u00E4ndert, --force-delete gleicht trotzdem ab";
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
// record asks for a reminder, and nothing else of ours (caldav/sync_run.hpp).
// Each change is a line on standard output, then a summary; nothing when
// nothing changed. Each event the server refused is a line on standard
// error, and the run ends 73.
int caldavMode(RunContext& context) {
    const Options& options = context.options;
    requireLibraries({&loader::requireCurl, &loader::requireXml2, &loader::requireIcal});
    const auto checked = caldav::checkCollectionUrl(*options.caldavUrl, options.insecureHttp);
    if (const auto* problem = std::get_if<caldav::UrlProblem>(&checked))
        throw usageStop({"--caldav: " + problem->message});
    // The database before any request: a missing one stops the run as
    // always; one cut inside a record changes nothing unless told to.
    database::requireDatabase(context.database);
    if (const database::FileEnd end = context.database.fileEnd(); end.cutRecord && !options.forceDelete)
        throw StoppedRun::saying("zwrk-birthdays: " + cutRecordLine(end) + "\n", exitDataError);
    // A line that cannot be written is told, and the sync goes on.
    bool unwritten = false;
    const caldav::SyncOutput output{
        [&](const std::string& line) {
            if (const int error = writeOut(inUserCodeset(line + "\n")); error != 0) {
                tellStopped(writeFailure(error));
                unwritten = true;
            }
        },
        [&](const std::string& line) { tellStopped(StoppedRun::saying("zwrk-birthdays: " + line + "\n", exitNormal)); },
    };
    const exporting::ExportSettings settings = exportSettings(context);
    const caldav::EventSource events{
        [&](const std::function<void(const std::string&)>& each) {
            exporting::forEachCalendarUid(context.database, each);
        },
        [&](const std::function<void(const caldav::LocalEvent&)>& offer) {
            exporting::forEachCalendarEvent(context.database, settings, [&](const exporting::CalendarEvent& event) {
                offer({event.uid, event.name, event.text});
            });
        },
    };
    const caldav::SyncOutcome outcome = caldav::syncCollection(std::get<caldav::CollectionUrl>(checked),
                                                               {options.quiet, options.forceDelete}, events, output);
    if (!outcome.failure.empty()) throw StoppedRun::saying("zwrk-birthdays: " + outcome.failure + "\n", outcome.code);
    if (outcome.code == exitNormal && unwritten) throw StoppedRun({}, exitOutputFailed);
    return outcome.code;
}

}  // namespace zwrk::app
