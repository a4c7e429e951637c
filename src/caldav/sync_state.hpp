// SPDX-License-Identifier: MIT
#pragma once
// What a sync leaves for the next one of the same calendar, so that an
// event whose version on the server and whose text of ours are both as
// they were is not downloaded again: for each of our events, the ETag of
// the server's version that was last seen to say what our text says, and
// a hash of that text. A shortcut only: without it (or with one that does
// not fit) a run compares everything, and it never decides a removal.

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "caldav/collection_url.hpp"

namespace zwrk::caldav {

// FNV-1a, 64 bits: names a calendar's files, and tells whether our text
// changed (a change of a single byte always changes it).
[[nodiscard]] std::uint64_t textHash(std::string_view text);
// The calendar's name in its files' names: 16 hex digits of the hash of
// its origin and path, the same for every spelling of its URL that names it.
[[nodiscard]] std::string calendarHash(const CollectionUrl& collection);
// The calendar as its state names it: its origin and path, as a URL.
[[nodiscard]] std::string calendarOf(const CollectionUrl& collection);
// The hash of an event's text as the export makes it, without its DTSTAMP
// lines (the moment of the export, different in every run).
[[nodiscard]] std::uint64_t ourTextHash(std::string_view text);

// One of our events as the last run left it.
struct KnownEvent {
    // The server's version that says what our text says (compared with it,
    // or written by us, the server naming it in its answer); "" when no
    // version is known to, so that the next run reads it.
    std::string etag;
    std::uint64_t ours = 0;  // ourTextHash of our text
    // The version our write replaced, while the written one is unknown: a
    // listing that still shows it says that this server's ETags do not
    // follow a change.
    std::string replaced;
    bool operator==(const KnownEvent&) const = default;
};

// The ways of listing a calendar's events with their ETags: a PROPFIND of
// depth 1, or a PROPFIND of depth 0 (the calendar's kind) and a
// calendar-query REPORT. A server answers one of them far quicker than the
// other, and which one depends on the server.
enum class Listing { propfind, query };

// How long each way took for each resource it listed (its whole time over
// the number of members, at least one) when it was last used, so that the
// listing of an empty calendar at the first run says little of one of
// 5000; nothing for a way not yet used.
struct ListingTimes {
    std::optional<std::chrono::microseconds> propfind;
    std::optional<std::chrono::microseconds> query;
    bool operator==(const ListingTimes&) const = default;
};

struct SyncState {
    std::string calendar;  // calendarOf the collection
    // False once the server was seen to keep an ETag across a change: its
    // ETags are then no shortcut, and every run compares everything.
    bool etagsFollowChanges = true;
    ListingTimes listingTook;
    std::map<std::string, KnownEvent, std::less<>> events;  // by UID
    bool operator==(const SyncState&) const = default;
};

// Whether an ETag names one version: a weak one (W/"...") may stay across
// a change the server deems small, and is no shortcut.
[[nodiscard]] bool isStrongEtag(std::string_view etag);

// The state as its file holds it: a line of the format's version, the
// calendar, its ETags, the listings' times, then one line for each event,
// and a last line with their number and the hash of all before it.
[[nodiscard]] std::string stateText(const SyncState& state);
// The state of that text; nothing when it is not one whole state of this
// version (cut, changed, another program's).
[[nodiscard]] std::optional<SyncState> parseState(std::string_view text);

}  // namespace zwrk::caldav
