// SPDX-License-Identifier: MIT
#include "caldav/sync_run.hpp"

#include <optional>

#include "caldav/calendar_lock.hpp"
#include "caldav/curl_transport.hpp"
#include "caldav/state_file.hpp"
#include "caldav/sync.hpp"

namespace zwrk::caldav {

SyncOutcome syncCollection(const CollectionUrl& collection, const SyncSettings& settings, const EventSource& events,
                           const SyncOutput& output) {
    const bool quiet = settings.quiet;
    const auto about = [&](const std::string& reason) { return collection.shown + ": " + reason; };
    const std::string netrc = netrcPath();
    if (const auto problem = netrcProblem(netrc)) return {exitNoPermission, about(*problem)};
    const TimeLimits limits = timeLimits();
    const auto tell = [&](const std::string& line) {
        if (!quiet) output.news(line);
    };
    try {
        const CalendarLock lock(collection, limits.lockWait, [&] {
            // another sync of this calendar is running: waiting for it
            if (!quiet) output.problem(about("ein anderer Abgleich dieses Kalenders l\u00E4uft; warte auf sein Ende"));
        });
        // The database's UIDs before the first request: what it cannot
        // give stops the run before the server is asked anything.
        std::set<std::string, std::less<>> given;
        events.uids([&](const std::string& uid) { given.insert(uid); });
        CurlTransport transport(netrc, limits);
        // Read and written while the lock is held, so that no other run
        // of the calendar reads it half-way or writes it in between.
        const std::string statePath = stateFilePath(collection);
        CalendarSync sync(transport, collection,
                          {[&](Change change, std::string_view name) { tell(changeLine(change, name)); },
                           [&](Change change, std::string_view name, std::string_view why) {
                               output.problem(refusalLine(change, name, why));
                           }},
                          loadState(statePath));
        sync.look();
        // What the run saw and wrote, also when it stops half-way.
        const auto keep = [&] {
            if (const auto problem = saveState(statePath, sync.state())) output.problem(about(*problem));
        };
        try {
            sync.plan(given, settings.forceDelete);
            events.events([&](const LocalEvent& event) { sync.offer(event); });
            sync.finish();
        } catch (const SyncFailure&) {
            keep();
            throw;
        }
        keep();
        const SyncCounts& counts = sync.counts();
        if (counts.created + counts.updated + counts.removed + counts.refused > 0) tell(summaryLine(counts));
        return {sync.exitCode(), ""};
    } catch (const SyncFailure& failure) {
        return {failure.code, about(failure.what())};
    }
}

}  // namespace zwrk::caldav
