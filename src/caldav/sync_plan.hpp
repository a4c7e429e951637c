// SPDX-License-Identifier: MIT
#pragma once
// What a sync changes, decided from what the collection holds and what the
// database gives, without a network: the calendar's resources of our UID
// prefix against the events of the export, compared by content
// (event_content.hpp).

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zwrk::caldav {

// Every UID the export gives starts so; a resource of the collection is
// ours when its name is such a UID and ".ics", and only ours are ever
// changed or removed.
inline constexpr std::string_view uidPrefix = "zwrk-birthdays-";

// One person's event as the export makes it.
struct LocalEvent {
    std::string uid;
    std::string name;  // UTF-8, for the lines that name a change
    std::string text;  // one VCALENDAR with this UID's events, the body of <uid>.ics
};

// One of our resources on the server.
struct RemoteEvent {
    std::string href;
    std::string etag;
    std::string data;  // its calendar-data
};
// By UID.
using RemoteEvents = std::map<std::string, RemoteEvent, std::less<>>;

// "<uid>.ics" for a UID of ours; "" for any other name.
[[nodiscard]] std::string ourUidOfName(std::string_view memberName);
[[nodiscard]] std::string resourceNameOf(std::string_view uid);

enum class Change { none, create, update, remove };

// One UID: the export's event against the server's (either may be missing).
[[nodiscard]] Change decide(const LocalEvent* local, const RemoteEvent* remote);

struct PlannedChange {
    Change change = Change::none;
    std::string uid;
    bool operator==(const PlannedChange&) const = default;
};

// Our resources that the export no longer gives: removed, in UID order.
[[nodiscard]] std::vector<PlannedChange> leftovers(const RemoteEvents& remote,
                                                   const std::set<std::string, std::less<>>& offered);

// A calendar that holds at least this many of ours loses at most half of
// them in one run unless told otherwise; a smaller one may lose any share,
// as one or two people gone from a few are no sign of damage.
inline constexpr std::size_t fewestGuardedByHalf = 10;

// Why a run should change nothing unless told to go ahead (--force-delete),
// in German, or nothing when it may: the database gives no event (`given`
// 0) while the calendar holds `ours`, or the run would remove `removals`
// of `ours`, more than half of ten or more. Both look like a database that
// lost its people rather than an address book whose user removed them.
[[nodiscard]] std::optional<std::string> removalDoubt(std::size_t ours, std::size_t given, std::size_t removals);

}  // namespace zwrk::caldav
