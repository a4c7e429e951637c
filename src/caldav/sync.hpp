// SPDX-License-Identifier: MIT
#pragma once
// One sync of the calendar collection: look at what it holds, create or
// update each event the export offers, then remove ours that it no longer
// offers. Every change is one PUT or DELETE made only on the version that
// was looked at (If-None-Match: *, If-Match), so a run stopped anywhere
// leaves each event old or new, and the next run completes it. What the
// last run left (sync_state.hpp) spares the download of each event whose
// version and text of ours are as they were.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "caldav/collection_url.hpp"
#include "caldav/multistatus.hpp"
#include "caldav/sync_plan.hpp"
#include "caldav/sync_state.hpp"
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
    // `known`: what the last run left, or nothing; one of another calendar
    // or of a server whose ETags stay across a change is not used.
    CalendarSync(Transport& transport, CollectionUrl collection, SyncReport report,
                 std::optional<SyncState> known = std::nullopt);
    // Lists the collection the way that took less the last time (see
    // ListingTimes). Our events in it are read as they are offered, but
    // for those whose version `known` vouches for: each of them is read
    // only when the export's text for it is no longer the one known.
    // Throws SyncFailure.
    void look();
    // After look(), before any write: `given`, the UIDs the database gives,
    // decides which of ours this run may remove: those the listing showed
    // that it does not give. A run that would empty the calendar of ours,
    // or remove more than half of ten or more (removalDoubt), is refused
    // with 65 and changes nothing, unless `forceDelete`. Throws SyncFailure.
    void plan(const std::set<std::string, std::less<>>& given, bool forceDelete);
    // One event of the export, created or updated when it differs (those
    // to be read first wait, up to a request's worth, and are read
    // together; those behind them wait too); only after plan(). A change the server refuses for good
    // (a 403 or 409 for this event, a UID in use elsewhere, no room) is
    // reported and the sync goes on with the others. Throws SyncFailure
    // for what stops the run.
    void offer(const LocalEvent& event);
    // Decides on the events that wait, then removes our events that were
    // not offered and that plan() let go, so that a database that lost
    // people between the two readings removes no more than the plan
    // allowed. Only after every event of the database was offered: a run
    // that stopped on the database removes nothing. Throws SyncFailure.
    void finish();
    // What this run leaves for the next, wherever it stopped: for each of
    // our events on the server, the version seen or written with our text,
    // else what `known` said of it, while that version is the one listed.
    [[nodiscard]] SyncState state() const;
    [[nodiscard]] const SyncCounts& counts() const { return counts_; }
    // The run's end when nothing stopped it: 0, or 73 when the server
    // refused a change.
    [[nodiscard]] ExitCode exitCode() const { return counts_.refused > 0 ? exitCantCreate : exitNormal; }

private:
    struct WriteAnswer;
    HttpResponse send(const HttpRequest& request);
    [[nodiscard]] SyncFailure collectionFailure(long status) const;
    [[nodiscard]] WriteAnswer writeAnswer(const HttpResponse& answer) const;
    std::vector<DavResource> askCollection(std::string_view method, std::string_view depth, std::string_view body,
                                           std::chrono::milliseconds* took);
    [[nodiscard]] Listing cheaperListing() const;
    void remember(const std::string& uid, RemoteEvent event);
    void readEvents(const std::vector<std::string>& uids);
    [[nodiscard]] bool waitsForRead(const LocalEvent& event) const;
    void decideNow(const LocalEvent& event);
    void decideWaiting(std::vector<std::string> alsoRead);
    void apply(Change change, const std::string& uid, const LocalEvent* event);
    bool tryChange(Change change, const std::string& uid, const LocalEvent* event);

    Transport& transport_;
    CollectionUrl collection_;
    SyncReport report_;
    std::optional<SyncState> known_;
    ListingTimes listingTook_;
    RemoteEvents remote_;
    // Listed, and not read yet.
    std::set<std::string, std::less<>> unread_;
    // Listed in the version `known` says our text of.
    std::set<std::string, std::less<>> vouched_;
    std::vector<LocalEvent> waiting_;
    std::set<std::string, std::less<>> offered_;
    std::map<std::string, std::uint64_t, std::less<>> ours_;  // ourTextHash of each offered event
    // What this run saw or wrote of each event, for the next.
    std::map<std::string, KnownEvent, std::less<>> seen_;
    bool etagsFollowChanges_ = true;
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
