// SPDX-License-Identifier: MIT
#pragma once
// One whole --caldav run: the checks of ~/.netrc, the calendar's lock, the
// sync over libcurl within its time limits with what the last run left
// (state_file.hpp), and what the run says.

#include <functional>
#include <set>
#include <string>

#include "caldav/collection_url.hpp"
#include "caldav/sync_plan.hpp"
#include "common/exit_codes.hpp"

namespace zwrk::caldav {

// Where the run's lines go, in UTF-8, one line each without its end.
struct SyncOutput {
    // Standard output: each change and the summary (none at all quiet).
    std::function<void(const std::string&)> news;
    // Standard error: each event the server refused, the wait for another
    // run; neither stops the run.
    std::function<void(const std::string&)> problem;
};

// The database's side of a run, read twice: first the UIDs alone, before
// the first request, for the plan (what may be removed), then the events,
// each handed over as it is made.
struct EventSource {
    // Hands each UID of the database's events to `each`, in the file's order.
    std::function<void(const std::function<void(const std::string& uid)>& each)> uids;
    // Hands each event of the database to `offer`, in the file's order.
    std::function<void(const std::function<void(const LocalEvent&)>& offer)> events;
};

struct SyncSettings {
    bool quiet = false;        // -q: nothing on standard output
    bool forceDelete = false;  // --force-delete: no removal is held back as doubtful
};

// How the run ended: 0, 73 when the server refused an event (each named
// by a problem line of its own), or the code of the failure that stopped
// it, with its line ("URL: reason").
struct SyncOutcome {
    ExitCode code = exitNormal;
    std::string failure;  // "" when nothing stopped the run
};

// Syncs `collection` with the events of `events`. What `events` throws
// (the database's StoppedRun) goes through, before any event of ours was
// removed; from its UIDs, before any write. A run that would empty the
// calendar of ours or remove more than half of it (CalendarSync::plan)
// changes nothing and ends 65, unless `settings.forceDelete`.
[[nodiscard]] SyncOutcome syncCollection(const CollectionUrl& collection, const SyncSettings& settings,
                                         const EventSource& events, const SyncOutput& output);

}  // namespace zwrk::caldav
