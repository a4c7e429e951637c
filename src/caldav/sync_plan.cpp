// SPDX-License-Identifier: MIT
#include "caldav/sync_plan.hpp"

#include "caldav/event_content.hpp"

namespace zwrk::caldav {

namespace {

constexpr std::string_view resourceSuffix = ".ics";

}  // namespace

std::string ourUidOfName(std::string_view memberName) {
    if (!memberName.starts_with(uidPrefix) || !memberName.ends_with(resourceSuffix) ||
        memberName.size() <= uidPrefix.size() + resourceSuffix.size())
        return "";
    return std::string(memberName.substr(0, memberName.size() - resourceSuffix.size()));
}

std::string resourceNameOf(std::string_view uid) { return std::string(uid) + std::string(resourceSuffix); }

Change decide(const LocalEvent* local, const RemoteEvent* remote) {
    if (local == nullptr) return remote != nullptr ? Change::remove : Change::none;
    if (remote == nullptr) return Change::create;
    return sameContent(local->text, remote->data) ? Change::none : Change::update;
}

std::vector<PlannedChange> leftovers(const RemoteEvents& remote, const std::set<std::string, std::less<>>& offered) {
    std::vector<PlannedChange> removals;
    for (const auto& [uid, event] : remote)
        if (!offered.contains(uid)) removals.push_back({Change::remove, uid});
    return removals;
}

}  // namespace zwrk::caldav
