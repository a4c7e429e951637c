// SPDX-License-Identifier: MIT
#pragma once
// What a sync changes, decided from what the collection holds and what the
// database gives, without a network: the calendar's resources of our UID
// prefix against the events of the export, compared by content.

#include <map>
#include <set>
#include <span>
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

// The iCalendar text in a form where what does not change the event is
// gone: lines unfolded, property and parameter names in capitals,
// parameters, properties and components in one order, durations as
// seconds (a server writes -P1W as -P7D), and no DTSTAMP,
// CREATED, LAST-MODIFIED, SEQUENCE or PRODID (the server's or the
// moment's). `alsoIgnored` names more properties to leave out.
[[nodiscard]] std::string canonicalText(std::string_view text, const std::set<std::string, std::less<>>& alsoIgnored = {});

// Whether the server's copy says what the export says. X- properties that
// the server or a client added (and the export does not write) do not count.
[[nodiscard]] bool sameContent(std::string_view local, std::string_view remote);

// The person's name in the server's copy, for the line about its removal:
// the SUMMARY of the series' event (not a year's override), unescaped,
// without "Geburtstag: ".
[[nodiscard]] std::string nameOfRemote(std::string_view data);

enum class Change { none, create, update, remove };

// One UID: the export's event against the server's (either may be missing).
[[nodiscard]] Change decide(const LocalEvent* local, const RemoteEvent* remote);

struct PlannedChange {
    Change change = Change::none;
    std::string uid;
    bool operator==(const PlannedChange&) const = default;
};

// Our resources that the export no longer gives: removed, in UID order.
[[nodiscard]] std::vector<PlannedChange> leftovers(const RemoteEvents& remote, const std::set<std::string, std::less<>>& offered);

// The whole plan at once: each export event in its order, then the
// leftovers; unchanged events are left out.
[[nodiscard]] std::vector<PlannedChange> planSync(const RemoteEvents& remote, std::span<const LocalEvent> local);

}  // namespace zwrk::caldav
