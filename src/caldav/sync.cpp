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

// The two ways of listing the events with their ETags. Each server is
// quick at one of them: for 5000 events Radicale answers the query in
// 0.5 s and the PROPFIND in 8 s, Xandikos the PROPFIND in 0.3 s and the
// query in 36 s (BENCHMARKS.md).
//  - A PROPFIND of depth 1: the collection's kind and its members' ETags.
constexpr std::string_view propfindBody =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<D:propfind xmlns:D=\"DAV:\"><D:prop><D:resourcetype/><D:getetag/></D:prop></D:propfind>\n";
//  - A PROPFIND of depth 0 for the kind, then a calendar-query for the ETags.
constexpr std::string_view kindBody =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<D:propfind xmlns:D=\"DAV:\"><D:prop><D:resourcetype/></D:prop></D:propfind>\n";
// What a listing that failed counts as: slower than the other ever is.
constexpr std::chrono::microseconds neverQuick = std::chrono::hours(24);
constexpr std::string_view queryBody =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<C:calendar-query xmlns:D=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:caldav\">"
    "<D:prop><D:getetag/></D:prop><C:filter><C:comp-filter name=\"VCALENDAR\"/></C:filter></C:calendar-query>\n";

// Asks for the ETag and the text of each UID's resource in one request. The path is escaped last,
// after memberPath has built it, since an & in it would break the XML.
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
    return SyncFailure(exitUnavailable,
                       "die Adresse ist keine Kalendersammlung (CalDAV)");  // not a calendar collection
}

// The server took the write: it says so with one of these.
bool written(long status) { return status == 200 || status == 201 || status == 204; }

// A passing fault of the server, which a later run gets past.
bool isTemporary(long status) {
    return status == 408 || status == 429 ||
           (status >= 500 && status <= 599 && status != 501 && status != 505 && status != 507);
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
    return SyncFailure(exitTemporaryFailure, "der Server meldet einen vor\u00FCbergehenden Fehler (" + status +
                                                 "); ein sp\u00E4terer Lauf versucht es wieder");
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

CalendarSync::CalendarSync(Transport& transport, CollectionUrl collection, SyncReport report,
                           std::optional<SyncState> known)
    : transport_(transport), collection_(std::move(collection)), report_(std::move(report)) {
    if (!known || known->calendar != calendarOf(collection_)) return;
    listingTook_ = known->listingTook;
    etagsFollowChanges_ = known->etagsFollowChanges;
    if (etagsFollowChanges_) known_ = std::move(known);
}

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
    if (status == 403)
        return SyncFailure(exitNoPermission, "der Server verweigert den Zugriff (403)");  // access refused
    if (status == 404)
        return SyncFailure(exitUnavailable, "diese Adresse gibt es auf dem Server nicht (404)");  // no such address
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
        const auto refused =
            inner ? std::find_if(inner->begin(), inner->end(), [](const DavResource& r) { return !written(r.status); })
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
        throw SyncFailure(exitUnavailable,
                          "der Server nennt f\u00FCr " + shownText(resourceNameOf(uid)) + " ein ung\u00FCltiges ETag");
    remote_[uid] = std::move(event);
}

// The multistatus answer to a request to the collection itself; how long
// it took is added to `took`.
std::vector<DavResource> CalendarSync::askCollection(std::string_view method, std::string_view depth,
                                                     std::string_view body, std::chrono::milliseconds* took) {
    const HttpResponse answer = send({std::string(method),
                                      collection_.url,
                                      {"Depth: " + std::string(depth), std::string(xmlType)},
                                      std::string(body)});
    if (answer.status < 200 || answer.status > 299) throw collectionFailure(answer.status);
    auto resources = parseMultistatus(answer.body);
    if (answer.status != 207 || !resources) throw notACalendar();
    if (took != nullptr) *took += answer.took;
    return std::move(*resources);
}

// The way that took less for each resource it listed when each was last
// used; the one not yet tried after the first run's PROPFIND, so that each
// is tried once.
Listing CalendarSync::cheaperListing() const {
    if (!listingTook_.query) return listingTook_.propfind ? Listing::query : Listing::propfind;
    if (!listingTook_.propfind) return Listing::propfind;
    return *listingTook_.query < *listingTook_.propfind ? Listing::query : Listing::propfind;
}

void CalendarSync::look() {
    const auto itself = [&](const DavResource& resource) {
        return placeOf(collection_, resource.href).collectionItself && resource.status == 200 && resource.calendar;
    };
    std::chrono::milliseconds took{0};
    std::optional<std::vector<DavResource>> members;
    if (cheaperListing() == Listing::query) {
        const std::vector<DavResource> kind = askCollection("PROPFIND", "0", kindBody, &took);
        if (std::none_of(kind.begin(), kind.end(), itself)) throw notACalendar();
        const HttpResponse answer =
            send({"REPORT", collection_.url, {"Depth: 1", std::string(xmlType)}, std::string(queryBody)});
        if (answer.status == 401 || isTemporary(answer.status)) throw collectionFailure(answer.status);
        if (answer.status == 207) members = parseMultistatus(answer.body);
        // A server that does not take the query (it must, but some may
        // not) is listed with PROPFIND, from now on.
        took += answer.took;
        if (!members) listingTook_.query = neverQuick;
    }
    std::optional<std::chrono::microseconds>* timed = &listingTook_.query;
    if (!members) {
        took = std::chrono::milliseconds(0);
        members = askCollection("PROPFIND", "1", propfindBody, &took);
        if (std::none_of(members->begin(), members->end(), itself)) throw notACalendar();
        timed = &listingTook_.propfind;
    }
    std::vector<std::string> ours;
    long long listed = 0;
    for (const DavResource& resource : *members) {
        const HrefPlace place = placeOf(collection_, resource.href);
        listed += place.member ? 1 : 0;
        if (!place.member || resource.status != 200 || resource.collection) continue;
        std::string uid = ourUidOfName(*place.member);
        if (uid.empty() || remote_.contains(uid)) continue;
        remember(uid, {resource.href, resource.etag, ""});
        ours.push_back(std::move(uid));
    }
    *timed = std::chrono::duration_cast<std::chrono::microseconds>(took) / std::max(1LL, listed);
    const auto knownOf = [&](const std::string& uid) -> const KnownEvent* {
        if (!known_) return nullptr;
        const auto found = known_->events.find(uid);
        return found != known_->events.end() ? &found->second : nullptr;
    };
    // The version our last write replaced is still listed: this server
    // keeps an ETag across a change, and no ETag of it is a shortcut.
    for (const std::string& uid : ours)
        if (const KnownEvent* known = knownOf(uid);
            known && known->etag.empty() && !known->replaced.empty() && known->replaced == remote_[uid].etag)
            etagsFollowChanges_ = false;
    // Read as they are offered, a request's worth at a time, so that no
    // more copies than that are held at once.
    for (std::string& uid : ours) {
        const KnownEvent* known = etagsFollowChanges_ ? knownOf(uid) : nullptr;
        if (known && isStrongEtag(known->etag) && known->etag == remote_[uid].etag) vouched_.insert(uid);
        unread_.insert(std::move(uid));
    }
}

void CalendarSync::readEvents(const std::vector<std::string>& uids) {
    for (std::size_t first = 0; first < uids.size(); first += eventsPerReport) {
        const std::span<const std::string> some =
            std::span(uids).subspan(first, std::min(eventsPerReport, uids.size() - first));
        std::set<std::string, std::less<>> given;
        for (const DavResource& resource : askCollection("REPORT", "1", multigetBody(collection_, some), nullptr)) {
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
    ours_[event.uid] = ourTextHash(event.text);
    // In the database's order: behind one that waits, every event waits.
    if (waiting_.empty() && !waitsForRead(event)) return decideNow(event);
    waiting_.push_back(event);
    if (waiting_.size() >= eventsPerReport) decideWaiting({});
}

// On the server and not read, and not a version known to say what our
// text says: its copy is needed, to compare and to keep what a client added.
bool CalendarSync::waitsForRead(const LocalEvent& event) const {
    return unread_.contains(event.uid) &&
           !(vouched_.contains(event.uid) && known_->events.at(event.uid).ours == ours_.at(event.uid));
}

void CalendarSync::decideNow(const LocalEvent& event) {
    if (unread_.contains(event.uid)) {
        // The version that says what our text says.
        ++counts_.unchanged;
        seen_[event.uid] = known_->events.at(event.uid);
        return;
    }
    const auto found = remote_.find(event.uid);
    apply(decide(&event, found != remote_.end() ? &found->second : nullptr), event.uid, &event);
    // Decided: the server's copy is not read again (a full comparison of
    // 5000 would hold 38 MB of them to its end).
    if (const auto decided = remote_.find(event.uid); decided != remote_.end())
        std::string().swap(decided->second.data);
}

// The events that wait, read with `alsoRead` and decided in their order.
void CalendarSync::decideWaiting(std::vector<std::string> alsoRead) {
    for (const LocalEvent& event : waiting_)
        if (waitsForRead(event)) alsoRead.push_back(event.uid);
    readEvents(alsoRead);
    for (const std::string& uid : alsoRead) unread_.erase(uid);
    for (const LocalEvent& event : waiting_) decideNow(event);
    waiting_.clear();
}

void CalendarSync::finish() {
    // What goes is read with the last that wait: its line names the person
    // as the server's copy does.
    std::vector<std::string> removals;
    if (removable_)
        for (const PlannedChange& removal : leftovers(remote_, offered_))
            if (removable_->contains(removal.uid) && unread_.contains(removal.uid)) removals.push_back(removal.uid);
    decideWaiting(std::move(removals));
    if (!removable_) return;
    for (const PlannedChange& removal : leftovers(remote_, offered_))
        if (removable_->contains(removal.uid)) apply(removal.change, removal.uid, nullptr);
}

SyncState CalendarSync::state() const {
    SyncState state{calendarOf(collection_), etagsFollowChanges_, listingTook_, {}};
    if (!etagsFollowChanges_) return state;
    for (const auto& [uid, remote] : remote_) {
        if (const auto seen = seen_.find(uid); seen != seen_.end()) {
            state.events.emplace(uid, seen->second);
            continue;
        }
        // Not reached by this run: what the last one knew, while it holds.
        const auto known =
            known_ ? known_->events.find(uid) : std::map<std::string, KnownEvent, std::less<>>::const_iterator{};
        if (known_ && known != known_->events.end() &&
            (known->second.etag.empty() || known->second.etag == remote.etag))
            state.events.emplace(uid, known->second);
    }
    return state;
}

void CalendarSync::apply(Change change, const std::string& uid, const LocalEvent* event) {
    if (change == Change::none) {
        ++counts_.unchanged;
        if (event != nullptr) seen_[uid] = {remote_.at(uid).etag, ours_.at(uid), ""};
        return;
    }
    if (tryChange(change, uid, event)) return;
    // 412: changed on the server since it was looked at. Looked at again
    // and decided once more, never written over unseen.
    readEvents({uid});
    const auto found = remote_.find(uid);
    const Change again = decide(event, found != remote_.end() ? &found->second : nullptr);
    if (again == Change::none) {
        if (event != nullptr) {
            ++counts_.unchanged;
            seen_[uid] = {found->second.etag, ours_.at(uid), ""};
        }
        return;
    }
    if (!tryChange(again, uid, event))
        // changed elsewhere during the sync; the next run takes it up
        throw SyncFailure(
            exitTemporaryFailure,
            shownText(resourceNameOf(uid)) +
                " wurde w\u00E4hrend des Abgleichs anderswo ge\u00E4ndert; der n\u00E4chste Lauf gleicht es ab");
}

bool CalendarSync::tryChange(Change change, const std::string& uid, const LocalEvent* event) {
    const std::string url = memberUrl(collection_, resourceNameOf(uid));
    const auto found = remote_.find(uid);
    std::string etag = found != remote_.end() ? found->second.etag : "";
    if (change != Change::create && etag.empty())
        // without an ETag nothing can be changed without the risk of
        // writing over someone else's change
        throw SyncFailure(exitUnavailable,
                          "der Server nennt f\u00FCr " + shownText(resourceNameOf(uid)) + " kein ETag");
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
        seen_.erase(uid);
        report_.refused(change, name, written.why);
        return true;
    }
    if (change == Change::remove) {
        remote_.erase(uid);
        seen_.erase(uid);
        ++counts_.removed;
    } else {
        // An ETag that could not go into a request is not kept.
        std::string version = isSafeEtag(answer.etag) ? answer.etag : "";
        // A server that names the version we replaced for the one we
        // wrote keeps its ETags across a change.
        if (!etag.empty() && version == etag) etagsFollowChanges_ = false;
        // The version the server names in its answer is the one it keeps
        // of our text, as a later listing names it; without one (or with a
        // weak one) the next run reads what was written.
        seen_[uid] = isStrongEtag(version) ? KnownEvent{version, ours_.at(uid), ""}
                                           : KnownEvent{"", ours_.at(uid), change == Change::update ? etag : ""};
        remote_[uid] = {url, std::move(version), ""};
        ++(change == Change::create ? counts_.created : counts_.updated);
    }
    report_.changed(change, name);
    return true;
}

std::string changeLine(Change change, std::string_view name) {
    switch (change) {
        case Change::create:
            return "neu: " + std::string(name);  // new
        case Change::update:
            return "ge\u00E4ndert: " + std::string(name);  // changed
        case Change::remove:
            return "entfernt: " + std::string(name);  // removed
        case Change::none:
            break;
    }
    return "";
}

std::string refusalLine(Change change, std::string_view name, std::string_view why) {
    // not removed / not accepted: name (why)
    return std::string(change == Change::remove ? "nicht entfernt: " : "nicht angenommen: ") + std::string(name) +
           " (" + std::string(why) + ")";
}

std::string summaryLine(const SyncCounts& counts) {
    // calendar synced: new, changed, removed, unchanged, not accepted
    return "Kalender abgeglichen: " + std::to_string(counts.created) + " neu, " + std::to_string(counts.updated) +
           " ge\u00E4ndert, " + std::to_string(counts.removed) + " entfernt, " + std::to_string(counts.unchanged) +
           " unver\u00E4ndert" +
           (counts.refused > 0 ? ", " + std::to_string(counts.refused) + " nicht angenommen" : "") + ".";
}

}  // namespace zwrk::caldav
