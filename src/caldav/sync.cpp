// SPDX-License-Identifier: MIT
#include "caldav/sync.hpp"

#include <utility>

#include "caldav/event_content.hpp"
#include "caldav/multistatus.hpp"

namespace zwrk::caldav {

namespace {

// Requests for this many events at a time, so that no answer grows without
// bound.
constexpr std::size_t eventsPerReport = 100;

constexpr std::string_view listingBody =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<D:propfind xmlns:D=\"DAV:\"><D:prop><D:resourcetype/><D:getetag/></D:prop></D:propfind>\n";

std::string multigetBody(const CollectionUrl& collection, std::span<const std::string> uids) {
    std::string body =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<C:calendar-multiget xmlns:D=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:caldav\">"
        "<D:prop><D:getetag/><C:calendar-data/></D:prop>";
    for (const std::string& uid : uids)
        body += "<D:href>" + xmlEscaped(memberPath(collection, resourceNameOf(uid))) + "</D:href>";
    return body + "</C:calendar-multiget>\n";
}

SyncFailure notACalendar() {
    return SyncFailure(exitUnavailable, "die Adresse ist keine Kalendersammlung (CalDAV)");  // not a calendar collection
}

bool succeeded(long status) { return status >= 200 && status <= 299; }

constexpr std::string_view xmlType = "Content-Type: application/xml; charset=utf-8";

}  // namespace

std::optional<SyncFailure> failureOfStatus(long status) {
    const std::string number = std::to_string(status);
    if (succeeded(status)) return std::nullopt;
    if (status == 401)
        // the server refuses the login; user and password belong in ~/.netrc
        return SyncFailure(exitNoPermission, "der Server lehnt die Anmeldung ab (401); Benutzer und Passwort stehen in ~/.netrc");
    if (status == 403) return SyncFailure(exitNoPermission, "der Server verweigert den Zugriff (403)");  // access refused
    if (status == 404) return SyncFailure(exitUnavailable, "diese Adresse gibt es auf dem Server nicht (404)");  // no such address
    if (status >= 300 && status <= 399)
        // redirected elsewhere: give the calendar's own address
        return SyncFailure(exitUnavailable, "der Server leitet auf eine andere Adresse um (" + number +
                                                "); bitte die Adresse des Kalenders selbst angeben");
    if (status == 408 || status == 429 || (status >= 500 && status <= 599))
        // a passing fault of the server; a later run tries again
        return SyncFailure(exitTemporaryFailure,
                           "der Server meldet einen vor\u00FCbergehenden Fehler (" + number + "); ein sp\u00E4terer Lauf versucht es wieder");
    return SyncFailure(exitUnavailable, "unerwartete Antwort des Servers (" + number + ")");  // unexpected answer
}

CalendarSync::CalendarSync(Transport& transport, CollectionUrl collection, ChangeReport report)
    : transport_(transport), collection_(std::move(collection)), report_(std::move(report)) {}

HttpResponse CalendarSync::send(HttpRequest request) {
    HttpResult result = transport_.send(request);
    if (auto* failure = std::get_if<TransportFailure>(&result)) throw SyncFailure(failure->code, failure->reason);
    return std::get<HttpResponse>(std::move(result));
}

void CalendarSync::look() {
    const HttpResponse answer = send({"PROPFIND", collection_.url, {"Depth: 1", std::string(xmlType)}, std::string(listingBody)});
    if (auto failure = failureOfStatus(answer.status)) throw *failure;
    const auto resources = parseMultistatus(answer.body);
    if (answer.status != 207 || !resources) throw notACalendar();
    bool calendar = false;
    std::vector<std::string> ours;
    for (const DavResource& resource : *resources) {
        const HrefPlace place = placeOf(collection_, resource.href);
        if (place.collectionItself) calendar = calendar || (resource.status == 200 && resource.calendar);
        if (!place.member || resource.status != 200 || resource.collection) continue;
        std::string uid = ourUidOfName(*place.member);
        if (uid.empty()) continue;
        remote_[uid] = {resource.href, resource.etag, ""};
        ours.push_back(std::move(uid));
    }
    if (!calendar) throw notACalendar();
    readEvents(ours);
}

void CalendarSync::readEvents(const std::vector<std::string>& uids) {
    for (std::size_t first = 0; first < uids.size(); first += eventsPerReport) {
        const std::span<const std::string> some =
            std::span(uids).subspan(first, std::min(eventsPerReport, uids.size() - first));
        const HttpResponse answer =
            send({"REPORT", collection_.url, {"Depth: 1", std::string(xmlType)}, multigetBody(collection_, some)});
        if (auto failure = failureOfStatus(answer.status)) throw *failure;
        const auto resources = parseMultistatus(answer.body);
        if (answer.status != 207 || !resources) throw notACalendar();
        for (const DavResource& resource : *resources) {
            const HrefPlace place = placeOf(collection_, resource.href);
            const std::string uid = place.member ? ourUidOfName(*place.member) : "";
            if (uid.empty()) continue;
            if (resource.status == 200) {
                remote_[uid] = {resource.href, resource.etag, resource.calendarData};
            } else if (resource.status == 404) {
                remote_.erase(uid);
            }
        }
    }
}

void CalendarSync::offer(const LocalEvent& event) {
    // A UID without our prefix would make an event that no later run knows as ours.
    if (!event.uid.starts_with(uidPrefix) || !offered_.insert(event.uid).second) return;
    const auto found = remote_.find(event.uid);
    apply(decide(&event, found != remote_.end() ? &found->second : nullptr), event.uid, &event);
}

void CalendarSync::finish() {
    for (const PlannedChange& removal : leftovers(remote_, offered_)) apply(removal.change, removal.uid, nullptr);
}

void CalendarSync::apply(Change change, const std::string& uid, const LocalEvent* event) {
    if (change == Change::none) {
        ++counts_.unchanged;
        return;
    }
    if (tryChange(change, uid, event)) return;
    // 412: changed on the server since it was looked at. Looked at again
    // and decided once more, never written over unseen.
    remote_.erase(uid);
    readEvents({uid});
    const auto found = remote_.find(uid);
    const Change again = decide(event, found != remote_.end() ? &found->second : nullptr);
    if (again == Change::none) {
        if (event != nullptr) ++counts_.unchanged;
        return;
    }
    if (!tryChange(again, uid, event))
        // changed elsewhere during the sync; the next run takes it up
        throw SyncFailure(exitTemporaryFailure,
                          resourceNameOf(uid) + " wurde w\u00E4hrend des Abgleichs anderswo ge\u00E4ndert; der n\u00E4chste Lauf gleicht es ab");
}

bool CalendarSync::tryChange(Change change, const std::string& uid, const LocalEvent* event) {
    const std::string url = memberUrl(collection_, resourceNameOf(uid));
    const auto found = remote_.find(uid);
    std::string etag = found != remote_.end() ? found->second.etag : "";
    if (change != Change::create && etag.empty())
        // without an ETag nothing can be changed without the risk of
        // writing over someone else's change
        throw SyncFailure(exitUnavailable, "der Server nennt f\u00FCr " + resourceNameOf(uid) + " kein ETag");
    if (change == Change::remove) {
        const std::string name = nameOfRemote(found->second.data);
        const HttpResponse answer = send({"DELETE", url, {"If-Match: " + etag}, ""});
        if (answer.status == 412) return false;
        remote_.erase(uid);
        if (answer.status == 404 || answer.status == 410) return true;  // gone already
        if (auto failure = failureOfStatus(answer.status)) throw *failure;
        ++counts_.removed;
        report_(Change::remove, name.empty() ? uid : name);
        return true;
    }
    const std::string condition = change == Change::create ? "If-None-Match: *" : "If-Match: " + etag;
    // An update keeps what a client added to the server's copy.
    std::string text = change == Change::update ? withClientAdditions(event->text, found->second.data) : event->text;
    const HttpResponse answer = send({"PUT", url, {condition, "Content-Type: text/calendar; charset=utf-8"}, text});
    if (answer.status == 412) return false;
    if (auto failure = failureOfStatus(answer.status)) throw *failure;
    remote_[uid] = {url, answer.etag, std::move(text)};
    ++(change == Change::create ? counts_.created : counts_.updated);
    report_(change, event->name);
    return true;
}

std::string changeLine(Change change, std::string_view name) {
    switch (change) {
        case Change::create: return "neu: " + std::string(name);                   // new
        case Change::update: return "ge\u00E4ndert: " + std::string(name);          // changed
        case Change::remove: return "entfernt: " + std::string(name);              // removed
        case Change::none: break;
    }
    return "";
}

std::string summaryLine(const SyncCounts& counts) {
    // calendar synced: new, changed, removed, unchanged
    return "Kalender abgeglichen: " + std::to_string(counts.created) + " neu, " + std::to_string(counts.updated) +
           " ge\u00E4ndert, " + std::to_string(counts.removed) + " entfernt, " + std::to_string(counts.unchanged) +
           " unver\u00E4ndert.";
}

}  // namespace zwrk::caldav
