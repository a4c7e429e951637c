// SPDX-License-Identifier: MIT
#include "caldav/sync_plan.hpp"

#include "caldav/event_content.hpp"

namespace zwrk::caldav {

namespace {

// Turns resource names into UIDs and back, picks the change for one UID, lists removals and words
// the refusal of a suspicious run. Nothing is kept between calls; each result depends on the
// arguments alone.
constexpr std::string_view resourceSuffix = ".ics";

}  // namespace

std::string ourUidOfName(std::string_view memberName) {
    // The size test turns away "zwrk-birthdays-.ics", which has nothing between prefix and suffix.
    if (!memberName.starts_with(uidPrefix) || !memberName.ends_with(resourceSuffix) ||
        memberName.size() <= uidPrefix.size() + resourceSuffix.size())
        return "";
    return std::string(memberName.substr(0, memberName.size() - resourceSuffix.size()));
}

std::string resourceNameOf(std::string_view uid) { return std::string(uid) + std::string(resourceSuffix); }

Change decide(const LocalEvent* local, const RemoteEvent* remote) {
    // With both sides missing the answer is none, not a removal.
    if (local == nullptr) return remote != nullptr ? Change::remove : Change::none;
    if (remote == nullptr) return Change::create;
    return sameContent(local->text, remote->data) ? Change::none : Change::update;
}

// Each entry not offered becomes a removal, so `remote` must hold only our resources; an empty
// `offered` removes them all.
std::vector<PlannedChange> leftovers(const RemoteEvents& remote, const std::set<std::string, std::less<>>& offered) {
    std::vector<PlannedChange> removals;
    for (const auto& [uid, event] : remote)
        if (!offered.contains(uid)) removals.push_back({Change::remove, uid});
    return removals;
}

std::optional<std::string> removalDoubt(std::size_t ours, std::size_t given, std::size_t removals) {
    const std::string goAhead =
        ours == 1 ? "--force-delete entfernt ihn" : "--force-delete entfernt sie";  // removes it / them
    // Checked first and at any size, so even a calendar of one is guarded; an empty one passes.
    if (given == 0 && ours > 0)
        // the database holds no one with a reminder, the calendar N birthdays; nothing changed
        return "die Datenbank enth\u00E4lt niemanden mit Erinnerung, der Kalender aber " + std::to_string(ours) +
               (ours == 1 ? " Geburtstag" : " Geburtstage") + "; nichts ge\u00E4ndert, " + goAhead;
    // Doubling avoids a rounded half: of 11, 5 may go (10 > 11 fails), 6 may not.
    if (ours >= fewestGuardedByHalf && removals * 2 > ours)
        // the sync would remove M of N birthdays; nothing changed
        return "der Abgleich w\u00FCrde " + std::to_string(removals) + " von " + std::to_string(ours) +
               " Geburtstagen entfernen; nichts ge\u00E4ndert, " + goAhead;
    return std::nullopt;
}

}  // namespace zwrk::caldav
