// SPDX-License-Identifier: MIT
#include "caldav/sync.hpp"

#include <algorithm>
#include <utility>

#include "caldav/event_content.hpp"
#include "caldav/multistatus.hpp"
#include "caldav/shown_text.hpp"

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

// The server took the write: it says so with one of these.
bool written(long status) { return status == 200 || status == 201 || status == 204; }

// A passing fault of the server, which a later run gets past.
bool isTemporary(long status) {
    return status == 408 || status == 429 || (status >= 500 && status <= 599 && status != 501 && status != 505 && status != 507);
}

// "403 Forbidden: no-uid-conflict": the status and what the server says of
// it, shown as a line may show the server's words.
std::string statusText(long status, std::string_view reason, std::string_view detail) {
    std::string text = std::to_string(status);
    if (!reason.empty()) text += " " + shownText(reason, 80);
    if (!detail.empty()) text += ": " + shownText(detail);
    return text;
}

SyncFailure temporaryFailure(const std::string& status) {
    // a passing fault of the server; a later run tries again
    return SyncFailure(exitTemporaryFailure,
                       "der Server meldet einen vor\u00FCbergehenden Fehler (" + status + "); ein sp\u00E4terer Lauf versucht es wieder");
}

SyncFailure unexpectedAnswer(const std::string& status) {
    return SyncFailure(exitUnavailable, "unerwartete Antwort des Servers (" + status + ")");  // unexpected answer
}

constexpr std::string_view xmlType = "Content-Type: application/xml; charset=utf-8";

}  // namespace

bool isSafeEtag(std::string_view etag) {
    for (const char c : etag)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    return true;
}

// What became of a write: the server took it, the resource changed since
// it was looked at (412, so it is looked at again), or the server refused
// it for good, `why` naming the status and what the server says of it.
struct CalendarSync::WriteAnswer {
    enum class Kind { written, changedMeanwhile, refused } kind;
    std::string why;
};

CalendarSync::CalendarSync(Transport& transport, CollectionUrl collection, SyncReport report)
    : transport_(transport), collection_(std::move(collection)), report_(std::move(report)) {}

HttpResponse CalendarSync::send(const HttpRequest& request) {
    const auto sent = [&] {
        HttpResult result = transport_.send(request);
        if (auto* failure = std::get_if<TransportFailure>(&result)) throw SyncFailure(failure->code, failure->reason);
        return std::get<HttpResponse>(std::move(result));
    };
    HttpResponse answer = sent();
    // A server that asks for a short pause (429, 503) gets it, once.
    if (isTemporary(answer.status) && answer.retryAfter && *answer.retryAfter <= longestRetryAfter &&
        transport_.pause(std::max(*answer.retryAfter, std::chrono::seconds(0))))
        answer = sent();
    return answer;
}

// The failure of a request to the collection itself (PROPFIND, REPORT):
// 401 and 403 refuse the login (77), a passing fault is worth another try
// (75), anything else makes the calendar unavailable (69).
SyncFailure CalendarSync::collectionFailure(long status) const {
    const std::string number = std::to_string(status);
    if (status == 401) {
        // the server refuses the login; user and password belong in ~/.netrc
        const std::optional<std::string> problem = transport_.loginProblem();
        return SyncFailure(exitNoPermission, "der Server lehnt die Anmeldung ab (401); " +
                                                 problem.value_or("Benutzer und Passwort stehen in ~/.netrc"));
    }
    if (status == 403) return SyncFailure(exitNoPermission, "der Server verweigert den Zugriff (403)");  // access refused
    if (status == 404) return SyncFailure(exitUnavailable, "diese Adresse gibt es auf dem Server nicht (404)");  // no such address
    if (status >= 300 && status <= 399)
        // redirected elsewhere: give the calendar's own address
        return SyncFailure(exitUnavailable, "der Server leitet auf eine andere Adresse um (" + number +
                                                "); bitte die Adresse des Kalenders selbst angeben");
    if (isTemporary(status)) return temporaryFailure(number);
    return unexpectedAnswer(number);
}

CalendarSync::WriteAnswer CalendarSync::writeAnswer(const HttpResponse& answer) const {
    long status = answer.status;
    std::string reason = answer.reason;
    std::string detail;
    if (status == 207) {
        // Read as the multistatus it is: done only when every response in
        // it says so. A 412 in it is no change meanwhile but a condition of
        // the server's own (a UID in use elsewhere), which a retry meets again.
        const auto inner = parseMultistatus(answer.body);
        const auto refused = inner ? std::find_if(inner->begin(), inner->end(), [](const DavResource& r) { return !written(r.status); })
                                   : std::vector<DavResource>::const_iterator{};
        if (inner && !inner->empty() && refused == inner->end()) return {WriteAnswer::Kind::written, ""};
        if (inner && !inner->empty()) {
            status = refused->status;
            reason = refused->reason;
            detail = refused->detail;
        }
    } else {
        if (written(status)) return {WriteAnswer::Kind::written, ""};
        if (status == 412) return {WriteAnswer::Kind::changedMeanwhile, ""};
        detail = errorDetail(answer.body);
    }
    const std::string text = statusText(status, reason, detail);
    if (status == 401) throw collectionFailure(status);
    if (isTemporary(status)) throw temporaryFailure(text);
    // The server cannot take any write.
    if (status == 501 || status == 505) throw unexpectedAnswer(text);
    return {WriteAnswer::Kind::refused, text};
}

void CalendarSync::remember(const std::string& uid, RemoteEvent event) {
    // The ETag goes into If-Match as it is.
    if (!isSafeEtag(event.etag))
        // the server names an invalid ETag for ...
        throw SyncFailure(exitUnavailable, "der Server nennt f\u00FCr " + shownText(resourceNameOf(uid)) + " ein ung\u00FCltiges ETag");
    remote_[uid] = std::move(event);
}

void CalendarSync::look() {
    const HttpResponse answer = send({"PROPFIND", collection_.url, {"Depth: 1", std::string(xmlType)}, std::string(listingBody)});
    if (answer.status < 200 || answer.status > 299) throw collectionFailure(answer.status);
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
        remember(uid, {resource.href, resource.etag, ""});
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
        if (answer.status < 200 || answer.status > 299) throw collectionFailure(answer.status);
        const auto resources = parseMultistatus(answer.body);
        if (answer.status != 207 || !resources) throw notACalendar();
        std::set<std::string, std::less<>> given;
        for (const DavResource& resource : *resources) {
            const HrefPlace place = placeOf(collection_, resource.href);
            std::string uid = place.member ? ourUidOfName(*place.member) : "";
            if (uid.empty() || resource.status != 200) continue;
            remember(uid, {resource.href, resource.etag, resource.calendarData});
            given.insert(std::move(uid));
        }
        // One that the listing showed but the server no longer gives (404,
        // or not answered at all) is gone as far as this run can tell:
        // made again, If-None-Match, or left alone.
        for (const std::string& uid : some)
            if (!given.contains(uid)) remote_.erase(uid);
    }
}

void CalendarSync::plan(const std::set<std::string, std::less<>>& given, bool forceDelete) {
    std::set<std::string, std::less<>> ours;
    for (const std::string& uid : given)
        if (uid.starts_with(uidPrefix)) ours.insert(uid);
    // Counted from what the listing showed, never from a memory of earlier runs.
    std::set<std::string, std::less<>> removable;
    for (const PlannedChange& removal : leftovers(remote_, ours)) removable.insert(removal.uid);
    if (const auto doubt = removalDoubt(remote_.size(), ours.size(), removable.size()); doubt && !forceDelete)
        throw SyncFailure(exitDataError, *doubt);
    removable_ = std::move(removable);
}

void CalendarSync::offer(const LocalEvent& event) {
    if (!removable_) throw std::logic_error("CalendarSync::offer before plan");
    // A UID without our prefix would make an event that no later run knows as ours.
    if (!event.uid.starts_with(uidPrefix) || !offered_.insert(event.uid).second) return;
    const auto found = remote_.find(event.uid);
    apply(decide(&event, found != remote_.end() ? &found->second : nullptr), event.uid, &event);
}

void CalendarSync::finish() {
    if (!removable_) return;
    for (const PlannedChange& removal : leftovers(remote_, offered_))
        if (removable_->contains(removal.uid)) apply(removal.change, removal.uid, nullptr);
}

void CalendarSync::apply(Change change, const std::string& uid, const LocalEvent* event) {
    if (change == Change::none) {
        ++counts_.unchanged;
        return;
    }
    if (tryChange(change, uid, event)) return;
    // 412: changed on the server since it was looked at. Looked at again
    // and decided once more, never written over unseen.
    readEvents({uid});
    const auto found = remote_.find(uid);
    const Change again = decide(event, found != remote_.end() ? &found->second : nullptr);
    if (again == Change::none) {
        if (event != nullptr) ++counts_.unchanged;
        return;
    }
    if (!tryChange(again, uid, event))
        // changed elsewhere during the sync; the next run takes it up
        throw SyncFailure(exitTemporaryFailure, shownText(resourceNameOf(uid)) +
                                                    " wurde w\u00E4hrend des Abgleichs anderswo ge\u00E4ndert; der n\u00E4chste Lauf gleicht es ab");
}

bool CalendarSync::tryChange(Change change, const std::string& uid, const LocalEvent* event) {
    const std::string url = memberUrl(collection_, resourceNameOf(uid));
    const auto found = remote_.find(uid);
    std::string etag = found != remote_.end() ? found->second.etag : "";
    if (change != Change::create && etag.empty())
        // without an ETag nothing can be changed without the risk of
        // writing over someone else's change
        throw SyncFailure(exitUnavailable, "der Server nennt f\u00FCr " + shownText(resourceNameOf(uid)) + " kein ETag");
    std::string name;
    std::string text;
    HttpResponse answer;
    if (change == Change::remove) {
        const std::string remoteName = nameOfRemote(found->second.data);
        name = shownText(remoteName.empty() ? uid : remoteName);
        answer = send({"DELETE", url, {"If-Match: " + etag}, ""});
        if (answer.status == 404 || answer.status == 410) {  // gone already
            remote_.erase(uid);
            return true;
        }
    } else {
        name = event->name;
        const std::string condition = change == Change::create ? "If-None-Match: *" : "If-Match: " + etag;
        // An update keeps what a client added to the server's copy.
        text = change == Change::update ? withClientAdditions(event->text, found->second.data) : event->text;
        answer = send({"PUT", url, {condition, "Content-Type: text/calendar; charset=utf-8"}, text});
    }
    const WriteAnswer written = writeAnswer(answer);
    if (written.kind == WriteAnswer::Kind::changedMeanwhile) return false;
    if (written.kind == WriteAnswer::Kind::refused) {
        // Left as the server has it; the next run asks again.
        ++counts_.refused;
        report_.refused(change, name, written.why);
        return true;
    }
    if (change == Change::remove) {
        remote_.erase(uid);
        ++counts_.removed;
    } else {
        // An ETag that could not go into a request is not kept.
        remote_[uid] = {url, isSafeEtag(answer.etag) ? answer.etag : "", std::move(text)};
        ++(change == Change::create ? counts_.created : counts_.updated);
    }
    report_.changed(change, name);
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

std::string refusalLine(Change change, std::string_view name, std::string_view why) {
    // not removed / not accepted: name (why)
    return std::string(change == Change::remove ? "nicht entfernt: " : "nicht angenommen: ") + std::string(name) + " (" +
           std::string(why) + ")";
}

std::string summaryLine(const SyncCounts& counts) {
    // calendar synced: new, changed, removed, unchanged, not accepted
    return "Kalender abgeglichen: " + std::to_string(counts.created) + " neu, " + std::to_string(counts.updated) +
           " ge\u00E4ndert, " + std::to_string(counts.removed) + " entfernt, " + std::to_string(counts.unchanged) +
           " unver\u00E4ndert" + (counts.refused > 0 ? ", " + std::to_string(counts.refused) + " nicht angenommen" : "") + ".";
}

}  // namespace zwrk::caldav
