// SPDX-License-Identifier: MIT
#pragma once
// One sync of the calendar collection: look at what it holds, create or
// update each event the export offers, then remove ours that it no longer
// offers. Every change is one PUT or DELETE made only on the version that
// was looked at (If-None-Match: *, If-Match), so a run stopped anywhere
// leaves each event old or new, and the next run completes it.

#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "caldav/collection_url.hpp"
#include "caldav/sync_plan.hpp"
#include "caldav/transport.hpp"
#include "common/exit_codes.hpp"

namespace zwrk::caldav {

// A sync that cannot go on: what() is the reason in German, `code` the
// exit code (refused 77, unreachable or not a calendar 69, try again 75).
struct SyncFailure : std::runtime_error {
    SyncFailure(ExitCode code, const std::string& reason) : std::runtime_error(reason), code(code) {}
    ExitCode code;
};

struct SyncCounts {
    int created = 0;
    int updated = 0;
    int removed = 0;
    int unchanged = 0;
    int refused = 0;  // changes the server refused for good
    bool operator==(const SyncCounts&) const = default;
};

// Told of each change as soon as the server has taken it, and of each that
// it refused for good, with why ("403 Forbidden: ..."); in UTF-8.
struct SyncReport {
    std::function<void(Change, std::string_view name)> changed;
    std::function<void(Change, std::string_view name, std::string_view why)> refused;
};

// A Retry-After of at most this long is waited for, once for each
// request, before the run gives up.
inline constexpr std::chrono::seconds longestRetryAfter{60};

// Whether an ETag can go into a request's If-Match as it came: no control
// byte (below 0x20, or 0x7F) that would end the header line or begin
// another.
[[nodiscard]] bool isSafeEtag(std::string_view etag);

class CalendarSync {
public:
    CalendarSync(Transport& transport, CollectionUrl collection, SyncReport report);
    // Lists the collection and reads our events in it. Throws SyncFailure.
    void look();
    // After look(), before any write: `given`, the UIDs the database gives,
    // decides which of ours this run may remove: those the listing showed
    // that it does not give. A run that would empty the calendar of ours,
    // or remove more than half of ten or more (removalDoubt), is refused
    // with 65 and changes nothing, unless `forceDelete`. Throws SyncFailure.
    void plan(const std::set<std::string, std::less<>>& given, bool forceDelete);
    // One event of the export, created or updated when it differs; only
    // after plan(). A
    // change the server refuses for good (a 403 or 409 for this event, a
    // UID in use elsewhere, no room) is reported and the sync goes on with
    // the others. Throws SyncFailure for what stops the run.
    void offer(const LocalEvent& event);
    // Removes our events that were not offered and that plan() let go, so
    // that a database that lost people between the two readings removes
    // no more than the plan allowed. Only after every event of the database
    // was offered: a run that stopped on the database removes nothing.
    // Throws SyncFailure.
    void finish();
    [[nodiscard]] const SyncCounts& counts() const { return counts_; }
    // The run's end when nothing stopped it: 0, or 73 when the server
    // refused a change.
    [[nodiscard]] ExitCode exitCode() const { return counts_.refused > 0 ? exitCantCreate : exitNormal; }

private:
    struct WriteAnswer;
    HttpResponse send(const HttpRequest& request);
    [[nodiscard]] SyncFailure collectionFailure(long status) const;
    [[nodiscard]] WriteAnswer writeAnswer(const HttpResponse& answer) const;
    void remember(const std::string& uid, RemoteEvent event);
    void readEvents(const std::vector<std::string>& uids);
    void apply(Change change, const std::string& uid, const LocalEvent* event);
    bool tryChange(Change change, const std::string& uid, const LocalEvent* event);

    Transport& transport_;
    CollectionUrl collection_;
    SyncReport report_;
    RemoteEvents remote_;
    std::set<std::string, std::less<>> offered_;
    // What the plan lets finish() remove; nothing is written before it.
    std::optional<std::set<std::string, std::less<>>> removable_;
    SyncCounts counts_;
};

// The line for one change: "neu: Name", "geändert: Name", "entfernt: Name".
[[nodiscard]] std::string changeLine(Change change, std::string_view name);
// The line for a change refused: "nicht angenommen: Name (403 Forbidden)",
// "nicht entfernt: Name (...)" for a removal.
[[nodiscard]] std::string refusalLine(Change change, std::string_view name, std::string_view why);
// "Kalender abgeglichen: 1 neu, 2 geändert, 0 entfernt, 10 unverändert.",
// and ", 1 nicht angenommen" before the stop when the server refused one.
[[nodiscard]] std::string summaryLine(const SyncCounts& counts);

}  // namespace zwrk::caldav
