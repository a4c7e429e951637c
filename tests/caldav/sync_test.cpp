// SPDX-License-Identifier: MIT
// A whole sync against a calendar server held in memory: which requests go
// out, what the calendar holds afterwards, and how each failure ends.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "caldav/multistatus.hpp"
#include "caldav/sync.hpp"

namespace zwrk::caldav {
namespace {

// Runs CalendarSync from start to finish against a calendar held in a map, so no network is
// needed. The sync helper makes the calls in order and collects what they report, while the
// requests land in FakeCalendar::send, which logs them, lets the before hook act and then answers
// from the stored items. A test plants events, runs sync and compares counts, report lines, log
// and stored data. Through the hook a test plays another client writing in between, or a server
// that fails.
constexpr std::string_view base = "http://127.0.0.1:5232/anna/geb/";

// The DTSTAMP is fixed, so equal arguments give texts that are equal byte for byte. The first test
// swaps the stamp to imitate a run at a later time.
std::string eventText(std::string_view uid, std::string_view summary) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:" + std::string(uid) +
           "\r\nDTSTAMP:20261224T000000Z\r\nSUMMARY:" + std::string(summary) + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

// The second field is the bare name while the SUMMARY adds "Geburtstag: " in front, so a report
// line shows which of the two it was built from.
LocalEvent local(std::string_view number, std::string_view name) {
    const std::string uid = "zwrk-birthdays-" + std::string(number) + "@x";
    return {uid, std::string(name), eventText(uid, "Geburtstag: " + std::string(name))};
}

// The resource name is the UID from local plus ".ics". The two patterns must stay in step: the
// tests plant events under this name and look for the sync's writes under it.
std::string nameOf(std::string_view number) { return "zwrk-birthdays-" + std::string(number) + "@x.ics"; }

// A CalDAV collection as a server keeps it, with ETags and conditional
// writes; `before` may change it, or answer in its place, before a request.
class FakeCalendar final : public Transport {
public:
    struct Item {
        std::string etag;
        std::string data;
    };
    std::map<std::string, Item> items;  // by resource name
    // When false, listing leaves out the calendar type and the collection is an ordinary one.
    bool calendar = true;
    // A request to the collection URL itself is logged with an empty name.
    std::vector<std::string> log;  // "PUT name", ...
    // An empty optional lets the request go on to the normal handling; a value becomes the answer.
    std::function<std::optional<HttpResult>(const HttpRequest&)> before;

    // The counter rises with each store, so even the same data written again gets a new ETag: "1",
    // then "2". An If-Match taken from an earlier read then fails.
    void put(const std::string& name, const std::string& data) { items[name] = {"\"" + std::to_string(++etags_) + "\"", data}; }

    // Refused requests count too, because send logs before it decides anything.
    int count(std::string_view method) const {
        int n = 0;
        for (const std::string& entry : log) n += entry.starts_with(std::string(method) + " ") ? 1 : 0;
        return n;
    }

    HttpResult send(const HttpRequest& request) override {
        // What follows the collection URL is the resource name. The min keeps substr from throwing
        // on a URL shorter than base, which then gives an empty name.
        const std::string name = request.url.substr(std::min(request.url.size(), base.size()));
        log.push_back(request.method + " " + name);
        // The hook must run before the lookup below. Later, an item it erased would leave the
        // iterator dangling, and an item it rewrote would already have passed the ETag check.
        if (before)
            if (auto answer = before(request)) return *answer;
        if (request.method == "PROPFIND") return listing();
        if (request.method == "REPORT") return multiget(request.body);
        const auto found = items.find(name);
        const std::string ifMatch = header(request, "If-Match");
        // If-Match fails when the item is gone or has another ETag, If-None-Match: * when it
        // exists. This comes before the DELETE branch, so a conditional DELETE of a missing item
        // gets 412 and not 404.
        if ((!ifMatch.empty() && (found == items.end() || found->second.etag != ifMatch)) ||
            (header(request, "If-None-Match") == "*" && found != items.end()))
            return HttpResponse{412, "", ""};
        if (request.method == "DELETE") {
            if (found == items.end()) return HttpResponse{404, "", ""};
            items.erase(found);
            return HttpResponse{204, "", ""};
        }
        put(name, request.body);
        // The lookup was made before the put, and inserting into a std::map keeps its iterators
        // valid, end included. So end still means that the item is new: 201 for a create, 204 for
        // an overwrite.
        return HttpResponse{found == items.end() ? 201 : 204, items[name].etag, ""};
    }

private:
    // Headers are whole "Name: value" lines, and the 2 skips the colon and the space. A missing
    // header gives an empty string, which send takes as no condition.
    static std::string header(const HttpRequest& request, std::string_view name) {
        for (const std::string& line : request.headers)
            if (line.starts_with(std::string(name) + ": ")) return line.substr(name.size() + 2);
        return "";
    }

    // The collection comes first with its resource type, then the items with their ETags but
    // without their data, which multiget delivers.
    HttpResult listing() const {
        std::string xml = "<d:multistatus xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\"><d:response><d:href>/anna/geb/</d:href>"
                          "<d:propstat><d:prop><d:resourcetype><d:collection/>" +
                          std::string(calendar ? "<c:calendar/>" : "") +
                          "</d:resourcetype></d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>";
        for (const auto& [name, item] : items)
            xml += "<d:response><d:href>/anna/geb/" + xmlEscaped(name) + "</d:href><d:propstat><d:prop><d:getetag>" +
                   xmlEscaped(item.etag) + "</d:getetag><d:resourcetype/></d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>";
        return HttpResponse{207, "", xml + "</d:multistatus>"};
    }

    // A plain text search for the href elements, not an XML parse: the request must write them
    // with the prefix D in upper case.
    HttpResult multiget(const std::string& body) const {
        std::string xml = "<d:multistatus xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\">";
        for (std::size_t at = body.find("<D:href>"); at != std::string::npos; at = body.find("<D:href>", at + 1)) {
            const std::size_t start = at + 8;
            const std::string path = body.substr(start, body.find("</D:href>", start) - start);
            // Items are keyed by the decoded name, so %40 in the path has to become @ before the
            // lookup. A path that cannot be decoded gives an empty name, which no test stores, and
            // ends as a 404 below.
            const std::string name = percentDecoded(path.substr(path.rfind('/') + 1)).value_or("");
            const auto found = items.find(name);
            xml += "<d:response><d:href>" + path + "</d:href>";
            // A missing item gets its own 404 inside the 207 answer, and the loop goes on to the
            // other hrefs.
            if (found == items.end()) {
                xml += "<d:status>HTTP/1.1 404 Not Found</d:status></d:response>";
                continue;
            }
            xml += "<d:propstat><d:prop><d:getetag>" + xmlEscaped(found->second.etag) + "</d:getetag><c:calendar-data>" +
                   xmlEscaped(found->second.data) + "</c:calendar-data></d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>";
        }
        return HttpResponse{207, "", xml + "</d:multistatus>"};
    }

    int etags_ = 0;
};

// If the check rejected base, std::get would throw std::bad_variant_access and the test would fail
// here.
CollectionUrl collection() { return std::get<CollectionUrl>(checkCollectionUrl(base, false)); }

struct SyncRun {
    SyncCounts counts;
    std::vector<std::string> lines;
    std::optional<SyncFailure> failure;
};

// The sequence is look, one offer per event, then finish; a SyncFailure skips whatever is left.
// The counts are read after the try block, so a failed run returns them too, along with the lines
// gathered before the throw.
SyncRun sync(FakeCalendar& server, const std::vector<LocalEvent>& events) {
    SyncRun run;
    CalendarSync sync(server, collection(), [&](Change change, std::string_view name) { run.lines.push_back(changeLine(change, name)); });
    try {
        sync.look();
        for (const LocalEvent& event : events) sync.offer(event);
        sync.finish();
    } catch (const SyncFailure& failure) {
        run.failure = failure;
    }
    run.counts = sync.counts();
    return run;
}

TEST(CalendarSync, FirstRunCreatesEverythingTheSecondSendsNothing) {
    FakeCalendar server;
    const std::string party = eventText("party-1", "Party");
    // Someone else's event, which must come through both runs unchanged.
    server.put("party.ics", party);
    const std::vector<LocalEvent> events = {local("1", "J\xC3\xBCrgen"), local("2", "Anna")};
    const SyncRun first = sync(server, events);
    ASSERT_FALSE(first.failure);
    // The four counts are new, changed, removed and unchanged, in the order of the summary line
    // checked at the end of this test.
    EXPECT_EQ(first.counts, (SyncCounts{2, 0, 0, 0}));
    EXPECT_EQ(first.lines, (std::vector<std::string>{"neu: J\xC3\xBCrgen", "neu: Anna"}));
    EXPECT_EQ(server.items.at(nameOf("1")).data, events[0].text);
    EXPECT_EQ(server.count("PUT"), 2);

    // Without this the two PUTs of the first run would be counted again below.
    server.log.clear();
    std::vector<LocalEvent> again = events;
    // Only the 16 characters of the DTSTAMP differ now. The run must still count both events as
    // unchanged, or each run would rewrite the whole calendar.
    for (LocalEvent& event : again) event.text.replace(event.text.find("20261224T000000Z"), 16, "20270101T080000Z");
    const SyncRun second = sync(server, again);
    ASSERT_FALSE(second.failure);
    EXPECT_EQ(second.counts, (SyncCounts{0, 0, 0, 2}));
    EXPECT_TRUE(second.lines.empty());
    EXPECT_EQ(server.count("PUT") + server.count("DELETE"), 0);
    EXPECT_EQ(server.items.at("party.ics").data, party);
    EXPECT_EQ(summaryLine(first.counts), "Kalender abgeglichen: 2 neu, 0 ge\xC3\xA4ndert, 0 entfernt, 0 unver\xC3\xA4ndert.");
}

// Ownership goes by the resource name. One foreign item has one of our UIDs under another name,
// and one has our prefix but the ending .txt; both must stay.
TEST(CalendarSync, ChangesAndRemovesOnlyItsOwnEvents) {
    FakeCalendar server;
    server.put(nameOf("1"), local("1", "Anna Old").text);
    server.put(nameOf("2"), local("2", "Gone").text);
    server.put(nameOf("3"), local("3", "Same").text);
    // Whatever the others contain, even our UIDs, they are not ours.
    const std::map<std::string, std::string> foreign = {
        {"party.ics", eventText("party-1", "Party")},
        {"copy-of-2.ics", local("2", "Gone").text},
        {"zwrk-birthdays-4@x.txt", local("4", "Not an event").text},
    };
    for (const auto& [name, data] : foreign) server.put(name, data);
    const SyncRun run = sync(server, {local("1", "Anna"), local("3", "Same")});
    ASSERT_FALSE(run.failure);
    EXPECT_EQ(run.counts, (SyncCounts{0, 1, 1, 1}));
    // "Gone" is not among the offered events, so the name in the removal line has to come from the
    // text stored on the server.
    EXPECT_EQ(run.lines, (std::vector<std::string>{"ge\xC3\xA4ndert: Anna", "entfernt: Gone"}));
    EXPECT_FALSE(server.items.contains(nameOf("2")));
    EXPECT_EQ(server.items.at(nameOf("1")).data, local("1", "Anna").text);
    for (const auto& [name, data] : foreign) EXPECT_EQ(server.items.at(name).data, data) << name;

    // An empty database removes all of ours and nothing else.
    ASSERT_FALSE(sync(server, {}).failure);
    EXPECT_EQ(server.items.size(), foreign.size());
}

// The hook changes the item after the sync has read it and just before its first write, so that
// write meets a 412. The sync must then read again and decide afresh from what it finds.
TEST(CalendarSync, AChangeMeanwhileIsLookedAtAgainNeverWrittenOverUnseen) {
    struct Row {
        const char* why;
        bool existsBefore;
        std::vector<LocalEvent> events;  // what the database gives
        std::optional<std::string> meanwhile;  // what someone writes at our first change; nothing: removed
        SyncCounts counts;
        int puts;
        int deletes;
        // Empty in all six rows: a single change in between must not fail the run.
        std::optional<ExitCode> failure;
    };
    const std::string foreignChange = eventText("zwrk-birthdays-1@x", "Phone edit");
    // In the first row the event is read with ETag "1" and the edit makes it "2", so the PUT gets
    // 412; a second PUT against "2" succeeds, giving two PUTs but one change counted. In the third
    // row the second look finds the same text, so one PUT is enough and the event counts as
    // unchanged.
    const Row rows[] = {
        {"an update after an edit on the phone", true, {local("1", "Anna")}, foreignChange, {0, 1, 0, 0}, 2, 0, {}},
        {"an update of what someone just removed", true, {local("1", "Anna")}, std::nullopt, {1, 0, 0, 0}, 2, 0, {}},
        {"a create where someone just wrote the same", false, {local("1", "Anna")}, local("1", "Anna").text, {0, 0, 0, 1}, 1, 0, {}},
        {"a create where someone just wrote another", false, {local("1", "Anna")}, foreignChange, {0, 1, 0, 0}, 2, 0, {}},
        {"a removal after an edit on the phone", true, {}, foreignChange, {0, 0, 1, 0}, 0, 2, {}},
        {"a removal of what someone just removed", true, {}, std::nullopt, {0, 0, 0, 0}, 0, 1, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        FakeCalendar server;
        if (row.existsBefore) server.put(nameOf("1"), local("1", "Anna Old").text);
        bool changed = false;
        server.before = [&](const HttpRequest& request) -> std::optional<HttpResult> {
            // The flag limits the interference to the first write, so the second attempt can
            // succeed.
            if ((request.method == "PUT" || request.method == "DELETE") && !changed) {
                changed = true;
                if (row.meanwhile) {
                    server.put(nameOf("1"), *row.meanwhile);
                } else {
                    server.items.erase(nameOf("1"));
                }
            }
            return std::nullopt;
        };
        const SyncRun run = sync(server, row.events);
        EXPECT_EQ(run.failure.has_value(), row.failure.has_value());
        EXPECT_EQ(run.counts, row.counts);
        EXPECT_EQ(server.count("PUT"), row.puts);
        EXPECT_EQ(server.count("DELETE"), row.deletes);
        // With an event offered, the database's text must win in the end; with none, the item must
        // be gone, whoever removed it.
        if (!row.events.empty()) {
            EXPECT_EQ(server.items.at(nameOf("1")).data, row.events[0].text);
        } else {
            EXPECT_FALSE(server.items.contains(nameOf("1")));
        }
    }
}

// Here the hook edits event 1 ahead of each PUT, so the second attempt fails like the first and
// the sync has to give up.
TEST(CalendarSync, AnEventThatKeepsChangingIsLeftToTheNextRun) {
    FakeCalendar server;
    server.put(nameOf("1"), local("1", "Anna Old").text);
    int edits = 0;
    server.before = [&](const HttpRequest& request) -> std::optional<HttpResult> {
        if (request.method == "PUT") server.put(nameOf("1"), eventText("zwrk-birthdays-1@x", "Edit " + std::to_string(++edits)));
        return std::nullopt;
    };
    const SyncRun run = sync(server, {local("1", "Anna"), local("2", "Bert")});
    ASSERT_TRUE(run.failure);
    EXPECT_EQ(run.failure->code, exitTemporaryFailure);
    // Both PUTs went to event 1, the first try and its repeat. None was sent for Bert, so the
    // failure ended the run, and the last foreign edit stays in place.
    EXPECT_EQ(server.count("PUT"), 2);
    EXPECT_EQ(server.items.at(nameOf("1")).data, eventText("zwrk-birthdays-1@x", "Edit 2"));
}

TEST(CalendarSync, EachFailureEndsWithItsCode) {
    struct Row {
        const char* why;
        std::string method;  // the request that fails
        HttpResult answer;
        ExitCode code;
    };
    // A valid multistatus whose resource type has the collection element but no calendar element.
    const std::string notCalendar = "<d:multistatus xmlns:d=\"DAV:\"><d:response><d:href>/anna/geb/</d:href><d:propstat><d:prop>"
                                    "<d:resourcetype><d:collection/></d:resourcetype></d:prop><d:status>HTTP/1.1 200 OK</d:status>"
                                    "</d:propstat></d:response></d:multistatus>";
    // 401 and 403 mean no permission. 429 and the 5xx answers are temporary, so a later run may
    // succeed. Other refusals and unusable answers are unavailable, and a TransportFailure keeps
    // the code it brings.
    const Row rows[] = {
        {"a wrong password", "PROPFIND", HttpResponse{401, "", ""}, exitNoPermission},
        {"no access", "PROPFIND", HttpResponse{403, "", ""}, exitNoPermission},
        {"no such collection", "PROPFIND", HttpResponse{404, "", ""}, exitUnavailable},
        {"a redirect", "PROPFIND", HttpResponse{301, "", ""}, exitUnavailable},
        {"a server error", "PROPFIND", HttpResponse{500, "", ""}, exitTemporaryFailure},
        {"an overloaded server", "PROPFIND", HttpResponse{503, "", ""}, exitTemporaryFailure},
        {"too many requests", "PROPFIND", HttpResponse{429, "", ""}, exitTemporaryFailure},
        {"a web page", "PROPFIND", HttpResponse{200, "", "<html></html>"}, exitUnavailable},
        {"a collection but no calendar", "PROPFIND", HttpResponse{207, "", notCalendar}, exitUnavailable},
        {"a multistatus that is no XML", "PROPFIND", HttpResponse{207, "", "<d:multistatus"}, exitUnavailable},
        {"no connection", "PROPFIND", TransportFailure{exitUnavailable, "refused"}, exitUnavailable},
        {"a timeout", "PROPFIND", TransportFailure{exitTemporaryFailure, "timeout"}, exitTemporaryFailure},
        {"a failed read of the events", "REPORT", HttpResponse{500, "", ""}, exitTemporaryFailure},
        {"a failed write", "PUT", HttpResponse{507, "", ""}, exitTemporaryFailure},
        {"a write refused", "PUT", HttpResponse{403, "", ""}, exitNoPermission},
        {"an event the server will not take", "PUT", HttpResponse{415, "", ""}, exitUnavailable},
        {"a failed removal", "DELETE", HttpResponse{502, "", ""}, exitTemporaryFailure},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        FakeCalendar server;
        server.put(nameOf("1"), local("1", "Anna Old").text);
        // Event 1 needs an update and event 9 a removal, so a run that gets that far sends both a
        // PUT and a DELETE, and each row's method comes up.
        server.put(nameOf("9"), local("9", "Gone").text);
        server.before = [&](const HttpRequest& request) -> std::optional<HttpResult> {
            if (request.method == row.method) return row.answer;
            return std::nullopt;
        };
        const SyncRun run = sync(server, {local("1", "Anna")});
        // An assertion rather than an expectation, because the next lines dereference the
        // optional.
        ASSERT_TRUE(run.failure);
        EXPECT_EQ(run.failure->code, row.code);
        EXPECT_FALSE(std::string(run.failure->what()).empty());
    }
}

}  // namespace
}  // namespace zwrk::caldav
