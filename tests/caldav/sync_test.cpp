// SPDX-License-Identifier: MIT
// A whole sync against a calendar server held in memory: which requests go
// out, what the calendar holds afterwards, and how each failure ends.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "caldav/multistatus.hpp"
#include "caldav/sync.hpp"
#include "caldav/sync_state.hpp"

namespace zwrk::caldav {
namespace {

// Runs CalendarSync against FakeCalendar, a Transport that answers each request from a map of
// items. The sync helper takes a run through its order, look, plan, an offer for each event and
// finish, and gathers counts, lines, refusals, the failure and the state left behind. A test fills
// the items, may set the before hook to step in ahead of a request, and then checks the requests
// as well as the items. The later tests hand the state of one run to the next and check which
// events are still read and how the calendar is listed.
constexpr std::string_view base = "http://127.0.0.1:5232/anna/geb/";

// The DTSTAMP is fixed because tests look for exactly this value and replace it to stand for an
// export at a later moment.
std::string eventText(std::string_view uid, std::string_view summary) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:" + std::string(uid) +
           "\r\nDTSTAMP:20261224T000000Z\r\nSUMMARY:" + std::string(summary) + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

// The UID gets the prefix that marks an event as ours. The title is the name after "Geburtstag: ",
// and a line about a removal later takes the name back out of such a title.
LocalEvent local(std::string_view number, std::string_view name) {
    const std::string uid = "zwrk-birthdays-" + std::string(number) + "@x";
    return {uid, std::string(name), eventText(uid, "Geburtstag: " + std::string(name))};
}

// The name is not percent-encoded, because FakeCalendar keys its items by the decoded name. A test
// that compares it with a URL has to encode it first, as the @ does not stay as it is there.
std::string nameOf(std::string_view number) { return "zwrk-birthdays-" + std::string(number) + "@x.ics"; }

// Leaves the reason phrase and the Retry-After time empty; a test that needs one sets it on the
// result.
HttpResponse answer(long status, std::string body = "", std::string etag = "") {
    return HttpResponse{status, std::move(etag), std::move(body), "", std::nullopt};
}

// Text for an XML element, line ends and other control bytes as character
// references (as they reach the parser from a server that sends them so).
std::string xmlText(std::string_view text) {
    std::string escaped;
    // Markup is escaped first, so that the ampersands added in this loop are not escaped again. A
    // carriage return has to go out as a reference because an XML parser turns a bare one into a
    // line feed.
    for (const char c : xmlEscaped(text)) {
        // Without the cast, a byte of a UTF-8 letter such as 0xC3 would be negative where char is
        // signed, and would wrongly count as a control byte.
        if (static_cast<unsigned char>(c) < 0x20)
            escaped += "&#" + std::to_string(static_cast<unsigned char>(c)) + ";";
        else
            escaped += c;
    }
    return escaped;
}

// A CalDAV collection as a server keeps it, with ETags and conditional
// writes; `before` may change it, or answer in its place, before a request.
class FakeCalendar final : public Transport {
public:
    struct Item {
        std::string etag;
        std::string data;
    };
    std::map<std::string, Item> items;  // by resource name
    bool calendar = true;
    // The name is the decoded one and is empty for the collection itself, so a listing is logged
    // as "PROPFIND " with a blank at its end.
    std::vector<std::string> log;  // "PUT name", ...
    std::vector<HttpRequest> requests;
    std::function<std::optional<HttpResult>(const HttpRequest&)> before;
    // Holds only the waits that were granted; one refused for lack of time leaves no entry.
    std::vector<std::chrono::seconds> pauses;
    bool timeLeft = true;  // whether the run may still pause
    // How long each way of listing the events takes.
    std::chrono::milliseconds propfindTakes{0};
    // Both times are only stamped on the answer to a listing; no time really passes in a test.
    std::chrono::milliseconds queryTakes{0};
    std::optional<std::string> login;

    // Every call gives a new ETag from a counter that is never set back. Writing the same text
    // again therefore still makes a new version, as "1" and then "2". A test that wants a change
    // without a new version has to write to the item directly.
    void put(const std::string& name, const std::string& data) {
        items[name] = {"\"" + std::to_string(++etags_) + "\"", data};
    }

    int count(std::string_view method) const {
        int n = 0;
        for (const std::string& entry : log) n += entry.starts_with(std::string(method) + " ") ? 1 : 0;
        return n;
    }

    // The order of the steps matters. The request is recorded first, so one that the hook answers
    // still counts. The hook runs before the item is looked up, so a change made in it is what
    // If-Match is then held against, as if another client had been a moment quicker.
    HttpResult send(const HttpRequest& request) override {
        // The min keeps substr from throwing on a URL shorter than base. The collection's own URL
        // leaves an empty name.
        const std::string name =
            percentDecoded(request.url.substr(std::min(request.url.size(), base.size()))).value_or("");
        log.push_back(request.method + " " + name);
        requests.push_back(request);
        if (before)
            if (auto replaced = before(request)) return *replaced;
        // Depth 0 gives the collection alone, any other depth its members as well. The query below
        // gives the members without the collection, so only a PROPFIND can show whether this is a
        // calendar.
        if (request.method == "PROPFIND") return listing(header(request, "Depth") == "0", true, propfindTakes);
        if (request.method == "REPORT" && isListing(request)) return listing(false, false, queryTakes);
        if (request.method == "REPORT") return multiget(request.body);
        const auto found = items.find(name);
        const std::string ifMatch = header(request, "If-Match");
        // If-Match fails on a missing item as well as on another ETag, and If-None-Match with a
        // star fails as soon as the item exists. So an update under If-Match makes no new item,
        // and a create under the star writes over none.
        if ((!ifMatch.empty() && (found == items.end() || found->second.etag != ifMatch)) ||
            (header(request, "If-None-Match") == "*" && found != items.end()))
            return answer(412);
        if (request.method == "DELETE") {
            if (found == items.end()) return answer(404);
            items.erase(found);
            return answer(204);
        }
        // Decides between 201 and 204. Both answers carry the ETag of the new version, which lets
        // the sync know what it wrote without reading it back.
        const bool created = found == items.end();
        put(name, request.body);
        return answer(created ? 201 : 204, "", items[name].etag);
    }

    // Returns at once in either case. False says that the wait no longer fits into the run, and
    // the caller then has to do without it.
    bool pause(std::chrono::seconds wait) override {
        if (timeLeft) pauses.push_back(wait);
        return timeLeft;
    }

    std::optional<std::string> loginProblem() const override { return login; }

    // Matches the name exactly as written, with its capitals. A missing header and one without a
    // value both give the empty string.
    static std::string header(const HttpRequest& request, std::string_view name) {
        for (const std::string& line : request.headers)
            if (line.starts_with(std::string(name) + ": ")) return line.substr(name.size() + 2);
        return "";
    }

    // The calendar-query that lists the events, not a multiget that reads some.
    static bool isListing(const HttpRequest& request) {
        return request.body.find("calendar-query") != std::string::npos;
    }

private:
    // The collection itself (a PROPFIND), its members (a PROPFIND of depth
    // 1 or a calendar-query), or both.
    HttpResult listing(bool itselfOnly, bool itself, std::chrono::milliseconds takes) const {
        std::string xml = "<d:multistatus xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\">";
        if (itself)
            xml += "<d:response><d:href>/anna/geb/</d:href><d:propstat><d:prop><d:resourcetype><d:collection/>" +
                   std::string(calendar ? "<c:calendar/>" : "") +
                   "</d:resourcetype></d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>";
        // The conditional gives a map by value, either an empty one or a copy of the items, and
        // the loop keeps that temporary alive while it runs.
        for (const auto& [name, item] : itselfOnly ? std::map<std::string, Item>{} : items)
            xml +=
                "<d:response><d:href>/anna/geb/" + xmlText(percentEncoded(name)) +
                "</d:href><d:propstat><d:prop><d:getetag>" + xmlText(item.etag) +
                "</d:getetag><d:resourcetype/></d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>";
        HttpResponse listed = answer(207, xml + "</d:multistatus>");
        // A request for the collection itself gets no time, as it lists no events and would say
        // nothing about how quick a listing is.
        if (!itselfOnly) listed.took = takes;
        return listed;
    }

    HttpResult multiget(const std::string& body) const {
        std::string xml = "<d:multistatus xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\">";
        // Finds the hrefs by plain text search, so the request has to use exactly the prefix D:.
        // The 8 is the length of the opening tag, and each path goes back as it was asked.
        for (std::size_t at = body.find("<D:href>"); at != std::string::npos; at = body.find("<D:href>", at + 1)) {
            const std::size_t start = at + 8;
            const std::string path = body.substr(start, body.find("</D:href>", start) - start);
            const std::string name = percentDecoded(path.substr(path.rfind('/') + 1)).value_or("");
            const auto found = items.find(name);
            xml += "<d:response><d:href>" + path + "</d:href>";
            // A missing item gets its own 404 inside the 207, and the loop goes on, so the other
            // items are still answered.
            if (found == items.end()) {
                xml += "<d:status>HTTP/1.1 404 Not Found</d:status></d:response>";
                continue;
            }
            xml += "<d:propstat><d:prop><d:getetag>" + xmlText(found->second.etag) + "</d:getetag><c:calendar-data>" +
                   xmlText(found->second.data) +
                   "</c:calendar-data></d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>";
        }
        return answer(207, xml + "</d:multistatus>");
    }

    int etags_ = 0;
};

// std::get throws when the check gave something other than a URL, so a mistake in base shows at
// once.
CollectionUrl collection() { return std::get<CollectionUrl>(checkCollectionUrl(base, false)); }

struct SyncRun {
    SyncCounts counts;
    std::vector<std::string> lines;    // the changes
    std::vector<std::string> refused;  // the refusals
    std::optional<SyncFailure> failure;
    ExitCode code = exitNormal;
    // Stays empty when look fails, as the run then learned nothing of the calendar to pass on.
    SyncState state;  // what it leaves for the next run
};

// A whole run: the database gives `events`, and first their UIDs for the
// plan, as a run reads it twice; `known`, what the last run left.
SyncRun sync(FakeCalendar& server, const std::vector<LocalEvent>& events, std::optional<SyncState> known,
             bool forceDelete = false) {
    SyncRun run;
    // The callbacks write into run by reference, so run is declared first and outlives the object
    // that calls them.
    CalendarSync sync(server, collection(),
                      {[&](Change change, std::string_view name) { run.lines.push_back(changeLine(change, name)); },
                       [&](Change change, std::string_view name, std::string_view why) {
                           run.refused.push_back(refusalLine(change, name, why));
                       }},
                      std::move(known));
    // Set only once look has returned. After a failure in a later step the state is still asked
    // for, because what was written up to then must reach the next run; after a failed look it is
    // not.
    bool looked = false;
    try {
        sync.look();
        looked = true;
        // The set merges a UID that is given twice, while the offers below still pass on both
        // events.
        std::set<std::string, std::less<>> given;
        for (const LocalEvent& event : events) given.insert(event.uid);
        // All UIDs go to the plan before the first offer, so a refusal to remove too many comes
        // before anything is written.
        sync.plan(given, forceDelete);
        for (const LocalEvent& event : events) sync.offer(event);
        sync.finish();
        run.code = sync.exitCode();
    } catch (const SyncFailure& failure) {
        run.failure = failure;
        run.code = failure.code;
    }
    // Asked for after a failure too, since the events written before it still count.
    run.counts = sync.counts();
    if (looked) run.state = sync.state();
    return run;
}

SyncRun sync(FakeCalendar& server, const std::vector<LocalEvent>& events, bool forceDelete = false) {
    return sync(server, events, std::nullopt, forceDelete);
}

// What the failure says, or "" when the run had none.
std::string reason(const SyncRun& run) { return run.failure ? run.failure->what() : ""; }

TEST(CalendarSync, FirstRunCreatesEverythingTheSecondSendsNothing) {
    FakeCalendar server;
    const std::string party = eventText("party-1", "Party");
    server.put("party.ics", party);
    const std::vector<LocalEvent> events = {local("1", "J\xC3\xBCrgen"), local("2", "Anna")};
    const SyncRun first = sync(server, events);
    ASSERT_FALSE(first.failure);
    // The counts stand in the order created, updated, removed and unchanged, with refused as a
    // fifth where a test gives it.
    EXPECT_EQ(first.counts, (SyncCounts{2, 0, 0, 0}));
    EXPECT_EQ(first.lines, (std::vector<std::string>{"neu: J\xC3\xBCrgen", "neu: Anna"}));
    EXPECT_EQ(server.items.at(nameOf("1")).data, events[0].text);
    EXPECT_EQ(server.count("PUT"), 2);
    for (const HttpRequest& put : server.requests)
        if (put.method == "PUT") {
            // With the star, a create fails if someone else has made the same resource since the
            // listing.
            EXPECT_EQ(FakeCalendar::header(put, "If-None-Match"), "*");
        }

    server.log.clear();
    std::vector<LocalEvent> again = events;
    // Only the moment of the export changes. The second run gets no state, so it has to read both
    // events and find them equal by comparing their content.
    for (LocalEvent& event : again) event.text.replace(event.text.find("20261224T000000Z"), 16, "20270101T080000Z");
    const SyncRun second = sync(server, again);
    ASSERT_FALSE(second.failure);
    EXPECT_EQ(second.counts, (SyncCounts{0, 0, 0, 2}));
    EXPECT_TRUE(second.lines.empty());
    EXPECT_EQ(server.count("PUT") + server.count("DELETE"), 0);
    EXPECT_EQ(server.items.at("party.ics").data, party);
    EXPECT_EQ(summaryLine(first.counts),
              "Kalender abgeglichen: 2 neu, 0 ge\xC3\xA4ndert, 0 entfernt, 0 unver\xC3\xA4ndert.");
}

TEST(CalendarSync, EachUidOfOursOnceAndNoOtherUid) {
    FakeCalendar server;
    // A UID the database gives twice is offered once; one without our
    // prefix would make an event that no later run knows as its own.
    const LocalEvent foreign{"birthday-3@x", "Fremd", eventText("birthday-3@x", "Geburtstag: Fremd")};
    // Both events called 1 have the same UID and the first one wins, as the stored text shows. The
    // foreign one is passed over without a count or a refusal.
    const SyncRun run = sync(server, {local("1", "Anna"), local("1", "Anna zweimal"), foreign});
    ASSERT_FALSE(run.failure);
    EXPECT_EQ(run.counts, (SyncCounts{1, 0, 0, 0}));
    // There is no REPORT in the log: the listing showed an empty calendar, so there was nothing to
    // read.
    EXPECT_EQ(server.log, (std::vector<std::string>{"PROPFIND ", "PUT " + nameOf("1")}));
    EXPECT_EQ(server.items.at(nameOf("1")).data, local("1", "Anna").text);
}

TEST(CalendarSync, ChangesAndRemovesOnlyItsOwnEvents) {
    FakeCalendar server;
    server.put(nameOf("1"), local("1", "Anna Old").text);
    server.put(nameOf("2"), local("2", "Gone").text);
    server.put(nameOf("3"), local("3", "Same").text);
    // Whatever the others contain, even our UIDs, they are not ours; real
    // clients name theirs with a UUID, as long as our names or longer.
    const std::map<std::string, std::string> foreign = {
        {"party.ics", eventText("party-1", "Party")},
        {"copy-of-2.ics", local("2", "Gone").text},
        {"zwrk-birthdays-4@x.txt", local("4", "Not an event").text},
        {"6f1c2d3e-4b5a-4c7d-8e9f-0a1b2c3d4e5f.ics", eventText("6f1c2d3e-4b5a-4c7d-8e9f-0a1b2c3d4e5f", "Termin")},
        {"040000008200E00074C5B7101A82E00800000000D0C9C5A4D6A1DB01000000000000000010000000.ics",
         local("2", "Gone").text},
    };
    for (const auto& [name, data] : foreign) server.put(name, data);
    const SyncRun run = sync(server, {local("1", "Anna"), local("3", "Same")});
    ASSERT_FALSE(run.failure);
    EXPECT_EQ(run.counts, (SyncCounts{0, 1, 1, 1}));
    // "Gone" is in no event the database gave, so the name in the second line comes from the title
    // of the server's copy.
    EXPECT_EQ(run.lines, (std::vector<std::string>{"ge\xC3\xA4ndert: Anna", "entfernt: Gone"}));
    EXPECT_FALSE(server.items.contains(nameOf("2")));
    EXPECT_EQ(server.items.at(nameOf("1")).data, local("1", "Anna").text);
    for (const auto& [name, data] : foreign) EXPECT_EQ(server.items.at(name).data, data) << name;

    // An empty database, told to go ahead, removes all of ours and nothing else.
    ASSERT_FALSE(sync(server, {}, true).failure);
    EXPECT_EQ(server.items.size(), foreign.size());
}

// The people 1 to n, as the database gives them.
std::vector<LocalEvent> people(int first, int last) {
    std::vector<LocalEvent> events;
    // Both ends are included. With last below first the result is empty, and the row with none of
    // ours relies on this when it calls people(1, 0).
    for (int n = first; n <= last; ++n) events.push_back(local(std::to_string(n), "Person " + std::to_string(n)));
    return events;
}

TEST(CalendarSync, WhatLooksLikeALostDatabaseChangesNothingUnlessToldToGoAhead) {
    struct Row {
        const char* why;
        int ours;                        // the calendar holds people 1 to ours
        std::vector<LocalEvent> events;  // what the database gives
        std::string refusal;             // "": the run goes ahead
        SyncCounts counts;               // of the run that goes ahead, by itself or told to
    };
    const std::string noOne = "die Datenbank enth\xC3\xA4lt niemanden mit Erinnerung, der Kalender aber ";
    const std::string nothingChanged = "; nichts ge\xC3\xA4ndert, --force-delete entfernt ";
    const std::string wouldRemove = "der Abgleich w\xC3\xBCrde ";
    // People 1 to 4 stay and 11 to 13 are new. Of the ten in the calendar six would go, and the
    // three new ones do not make up for them.
    std::vector<LocalEvent> fourAndThreeNew = people(1, 4);
    for (const LocalEvent& event : people(11, 13)) fourAndThreeNew.push_back(event);
    // From ten events of ours on, a run that would remove more than half of them is refused: 6 of
    // 10 and 7 of 12 are, 5 of 10 and 6 of 12 are not. Below ten this rule does not apply, so 8 of
    // 9 may go. A database with no one in it is refused even when the calendar holds a single
    // event of ours.
    const Row rows[] = {
        {"no one with a reminder, one of ours", 1, {}, noOne + "1 Geburtstag" + nothingChanged + "ihn", {0, 0, 1, 0}},
        {"no one with a reminder, twelve", 12, {}, noOne + "12 Geburtstage" + nothingChanged + "sie", {0, 0, 12, 0}},
        {"no one with a reminder, none of ours", 0, {}, "", {0, 0, 0, 0}},
        {"seven of twelve gone",
         12,
         people(1, 5),
         wouldRemove + "7 von 12 Geburtstagen entfernen" + nothingChanged + "sie",
         {0, 0, 7, 5}},
        // Nothing is written when the run is refused, not even the new people.
        {"six of ten gone, three new",
         10,
         fourAndThreeNew,
         wouldRemove + "6 von 10 Geburtstagen entfernen" + nothingChanged + "sie",
         {3, 0, 6, 4}},
        {"exactly half of twelve gone", 12, people(1, 6), "", {0, 0, 6, 6}},
        {"exactly half of ten gone", 10, people(6, 10), "", {0, 0, 5, 5}},
        {"eight of nine gone: too few for the rule", 9, people(9, 9), "", {0, 0, 8, 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        FakeCalendar server;
        server.put("party.ics", eventText("party-1", "Party"));
        for (const LocalEvent& event : people(1, row.ours)) server.put(resourceNameOf(event.uid), event.text);
        const auto before = server.items;
        const SyncRun run = sync(server, row.events);
        if (!row.refusal.empty()) {
            ASSERT_TRUE(run.failure);
            EXPECT_EQ(run.code, exitDataError);
            EXPECT_EQ(reason(run), row.refusal);
            EXPECT_EQ(server.count("PUT") + server.count("DELETE"), 0);
            EXPECT_EQ(server.count("PROPFIND"), 1) << "the listing decides";
            EXPECT_EQ(server.items.size(), before.size());
            EXPECT_TRUE(run.lines.empty());
        }
        // A refused run has left the server as it was, so the forced one starts from the same
        // calendar and must reach the counts of the row. A row without a refusal is judged by its
        // first run.
        const SyncRun ahead = row.refusal.empty() ? run : sync(server, row.events, true);
        ASSERT_FALSE(ahead.failure) << reason(ahead);
        EXPECT_EQ(ahead.counts, row.counts);
        // The one extra item is the party. With the three new people, for example, the calendar
        // ends with 1 + 7 items.
        EXPECT_EQ(server.items.size(), 1 + row.events.size());
        EXPECT_TRUE(server.items.contains("party.ics"));
    }
}

TEST(CalendarSync, RemovesNoMoreThanThePlanLetGo) {
    // The database gave everyone for the plan and then no one (it was
    // emptied between the two readings): nothing is removed.
    FakeCalendar server;
    for (const LocalEvent& event : people(1, 3)) server.put(resourceNameOf(event.uid), event.text);
    // Built by hand, because the sync helper always gives the plan and the offers the same events.
    CalendarSync sync(server, collection(),
                      {[](Change, std::string_view) {}, [](Change, std::string_view, std::string_view) {}});
    sync.look();
    // The plan keeps 1 and 2 and lets 3 go, and then only 1 is offered. Event 2 is neither removed
    // nor counted: what may be removed is settled here and not by which offers fail to come.
    sync.plan({"zwrk-birthdays-1@x", "zwrk-birthdays-2@x"}, false);
    sync.offer(local("1", "Person 1"));
    sync.finish();
    EXPECT_EQ(sync.counts(), (SyncCounts{0, 0, 1, 1}));
    EXPECT_EQ(server.log, (std::vector<std::string>{"PROPFIND ", "REPORT ", "DELETE " + nameOf("3")}));
}

TEST(CalendarSync, AChangeMeanwhileIsLookedAtAgainNeverWrittenOverUnseen) {
    struct Row {
        const char* why;
        bool existsBefore;
        std::vector<LocalEvent> events;        // what the database gives
        // An empty optional stands for a removal by the other client, a text for an edit or a
        // create by it.
        std::optional<std::string> meanwhile;  // what someone writes at our first change; nothing: removed
        SyncCounts counts;
        int puts;
        int deletes;
        std::optional<ExitCode> failure;
    };
    const std::string foreignChange = eventText("zwrk-birthdays-1@x", "Phone edit");
    // After a 412 the event is looked at afresh, and the counts say what was found then. An edit
    // is met by a second PUT and counts as updated, an event that has gone is made again and
    // counts as created, and one that already has our text needs no second PUT and counts as
    // unchanged. A removal of something already gone counts as nothing.
    const Row rows[] = {
        {"an update after an edit on the phone", true, {local("1", "Anna")}, foreignChange, {0, 1, 0, 0}, 2, 0, {}},
        {"an update of what someone just removed", true, {local("1", "Anna")}, std::nullopt, {1, 0, 0, 0}, 2, 0, {}},
        {"a create where someone just wrote the same",
         false,
         {local("1", "Anna")},
         local("1", "Anna").text,
         {0, 0, 0, 1},
         1,
         0,
         {}},
        {"a create where someone just wrote another",
         false,
         {local("1", "Anna")},
         foreignChange,
         {0, 1, 0, 0},
         2,
         0,
         {}},
        {"a removal after an edit on the phone", true, {}, foreignChange, {0, 0, 1, 0}, 0, 2, {}},
        {"a removal of what someone just removed", true, {}, std::nullopt, {0, 0, 0, 0}, 0, 1, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        FakeCalendar server;
        if (row.existsBefore) server.put(nameOf("1"), local("1", "Anna Old").text);
        // Lets the other client act once only, right before our first write, so the second try
        // meets a calendar at rest.
        bool changed = false;
        server.before = [&](const HttpRequest& request) -> std::optional<HttpResult> {
            if ((request.method == "PUT" || request.method == "DELETE") && !changed) {
                changed = true;
                if (row.meanwhile) {
                    server.put(nameOf("1"), *row.meanwhile);
                } else {
                    server.items.erase(nameOf("1"));
                }
            }
            // Passes the request on to the server's own handling, which now finds the condition
            // out of date and answers 412.
            return std::nullopt;
        };
        // The removals empty the calendar: told to go ahead.
        const SyncRun run = sync(server, row.events, true);
        EXPECT_EQ(run.failure.has_value(), row.failure.has_value());
        EXPECT_EQ(run.counts, row.counts);
        EXPECT_EQ(server.count("PUT"), row.puts);
        EXPECT_EQ(server.count("DELETE"), row.deletes);
        if (!row.events.empty()) {
            EXPECT_EQ(server.items.at(nameOf("1")).data, row.events[0].text);
        } else {
            EXPECT_FALSE(server.items.contains(nameOf("1")));
        }
    }
}

TEST(CalendarSync, WhatIsGoneBetweenTheListingAndTheReadIsNotThere) {
    // The listing shows it; by the time the events are read, someone has
    // removed it: the server says 404, or leaves it out of its answer.
    for (const bool leftOut : {false, true}) {
        SCOPED_TRACE(leftOut ? "left out of the answer" : "404");
        FakeCalendar server;
        server.put(nameOf("1"), local("1", "Anna").text);
        server.put(nameOf("2"), local("2", "Bert").text);
        server.before = [&](const HttpRequest& request) -> std::optional<HttpResult> {
            // Lets the listing through and acts only at the multiget, so that both events have
            // been listed before they vanish.
            if (request.method != "REPORT" || FakeCalendar::isListing(request)) return std::nullopt;
            server.items.clear();
            if (leftOut) return answer(207, "<d:multistatus xmlns:d=\"DAV:\"/>");
            return std::nullopt;
        };
        const SyncRun run = sync(server, {local("1", "Anna")});
        ASSERT_FALSE(run.failure) << reason(run);
        // Made again, as a new one; the one the database no longer has is
        // left alone.
        EXPECT_EQ(run.counts, (SyncCounts{1, 0, 0, 0}));
        // No DELETE is sent for event 2: it was listed and is missing from the database, but the
        // read showed that it had gone already.
        EXPECT_EQ(server.log, (std::vector<std::string>{"PROPFIND ", "REPORT ", "PUT " + nameOf("1")}));
        EXPECT_EQ(FakeCalendar::header(server.requests.back(), "If-None-Match"), "*");
    }
}

TEST(CalendarSync, AnEventThatKeepsChangingIsLeftToTheNextRun) {
    FakeCalendar server;
    server.put(nameOf("1"), local("1", "Anna Old").text);
    int edits = 0;
    server.before = [&](const HttpRequest& request) -> std::optional<HttpResult> {
        // Each PUT meets an edit made just before it, so its If-Match is out of date every time
        // and the write cannot succeed.
        if (request.method == "PUT")
            server.put(nameOf("1"), eventText("zwrk-birthdays-1@x", "Edit " + std::to_string(++edits)));
        return std::nullopt;
    };
    const SyncRun run = sync(server, {local("1", "Anna"), local("2", "Bert")});
    ASSERT_TRUE(run.failure);
    EXPECT_EQ(run.failure->code, exitTemporaryFailure);
    // Both PUTs belong to event 1. After the second 412 the run stops with a temporary failure,
    // and event 2 is not reached. The calendar keeps the other side's last edit.
    EXPECT_EQ(server.count("PUT"), 2);
    EXPECT_EQ(server.items.at(nameOf("1")).data, eventText("zwrk-birthdays-1@x", "Edit 2"));
}

TEST(CalendarSync, AnUpdateKeepsWhatAClientAdded) {
    FakeCalendar server;
    const std::string acknowledged = "X-MOZ-LASTACK:20270608T070000Z\r\n";
    std::string phone = local("1", "Anna Old").text;
    phone.insert(phone.find("END:VEVENT"), acknowledged);
    server.put(nameOf("1"), phone);
    std::string same = local("2", "Bert").text;
    same.insert(same.find("END:VEVENT"), "CLASS:PUBLIC\r\n");
    server.put(nameOf("2"), same);
    // Event 1 has an old title, so it is written, with the client's line carried over into our
    // text. Event 2 differs from ours only by an added line, which is no reason to write.
    const SyncRun run = sync(server, {local("1", "Anna"), local("2", "Bert")});
    ASSERT_FALSE(run.failure) << reason(run);
    EXPECT_EQ(run.counts, (SyncCounts{0, 1, 0, 1}));
    EXPECT_EQ(server.count("PUT"), 1);
    EXPECT_NE(server.items.at(nameOf("1")).data.find(acknowledged), std::string::npos);
    EXPECT_NE(server.items.at(nameOf("1")).data.find("SUMMARY:Geburtstag: Anna\r\n"), std::string::npos);
    EXPECT_EQ(server.items.at(nameOf("2")).data, same);
}

TEST(CalendarSync, AWriteCountsOnlyWhenTheServerSaysItWasWritten) {
    // Makes a multistatus that gives the status of the one resource written. The 207 around it
    // says only that there is more to read, so the inner status must decide.
    const auto inner = [](std::string_view status, std::string_view extra = "") {
        return "<d:multistatus xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\"><d:response>"
               "<d:href>/anna/geb/zwrk-birthdays-1%40x.ics</d:href><d:status>HTTP/1.1 " +
               std::string(status) + "</d:status>" + std::string(extra) + "</d:response></d:multistatus>";
    };
    const auto withReason = [](HttpResponse response, std::string reason) {
        response.reason = std::move(reason);
        return response;
    };
    // In the first case the event counts as created. In the second it is turned down by itself and
    // the run goes on to its end; in the third the whole run ends with a failure.
    enum class End { written, refused, stopped };
    struct Row {
        const char* why;
        HttpResponse answer;  // to the PUT
        End end;
        ExitCode code;
        const char* words;  // in the refusal or the failure
    };
    // 200, 201, 204 and a 207 with 201 inside count as written. Other answers below 400, such as
    // 202 and 299, do not prove a write and so refuse the event. 403, 409, 415 and 507 concern
    // this one event and refuse it as well, while 401, 408, 500, 501 and an inner 503 would meet
    // the next event too and stop the run.
    const Row rows[] = {
        {"200", answer(200), End::written, exitNormal, ""},
        {"201", answer(201), End::written, exitNormal, ""},
        {"204", answer(204), End::written, exitNormal, ""},
        {"a 207 that says 201", answer(207, inner("201 Created")), End::written, exitNormal, ""},
        {"a 207 with a 412 inside, a UID in use elsewhere",
         answer(207, inner("412 Precondition Failed",
                           "<d:error><c:no-uid-conflict/></d:error>"
                           "<d:responsedescription>UID already in use.</d:responsedescription>")),
         End::refused, exitCantCreate, "nicht angenommen: Anna (412 Precondition Failed: UID already in use.)"},
        {"a 207 naming the condition", answer(207, inner("403 Forbidden", "<d:error><c:no-uid-conflict/></d:error>")),
         End::refused, exitCantCreate, "(403 Forbidden: no-uid-conflict)"},
        {"a 207 with a server error inside", answer(207, inner("503 Service Unavailable")), End::stopped,
         exitTemporaryFailure, "503"},
        {"a 207 that says nothing", answer(207, "<d:multistatus xmlns:d=\"DAV:\"/>"), End::refused, exitCantCreate,
         "(207)"},
        {"a 207 that is no XML", answer(207, "<d:multistatus"), End::refused, exitCantCreate, "(207)"},
        {"202 Accepted", withReason(answer(202), "Accepted"), End::refused, exitCantCreate, "(202 Accepted)"},
        {"299", answer(299), End::refused, exitCantCreate, "(299)"},
        {"300", answer(300), End::refused, exitCantCreate, "(300)"},
        {"a conflict", withReason(answer(409, "the UID is in another calendar"), "Conflict"), End::refused,
         exitCantCreate, "(409 Conflict: the UID is in another calendar)"},
        {"refused on the resource, not a login problem", withReason(answer(403), "Forbidden"), End::refused,
         exitCantCreate, "(403 Forbidden)"},
        {"a reason that would steer the terminal", withReason(answer(403), "Forbidden\x1B[2J"), End::refused,
         exitCantCreate, "(403 Forbidden\xE2\x86\x90[2J)"},
        {"an event the server will not take", answer(415), End::refused, exitCantCreate, "(415)"},
        {"no room", answer(507), End::refused, exitCantCreate, "(507)"},
        {"a write the server cannot do at all", answer(501), End::stopped, exitUnavailable, "501"},
        {"a server error", answer(500), End::stopped, exitTemporaryFailure, "500"},
        {"a timeout", answer(408), End::stopped, exitTemporaryFailure, "408"},
        {"a login refused", answer(401), End::stopped, exitNoPermission, "401"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        FakeCalendar server;
        server.before = [&](const HttpRequest& request) -> std::optional<HttpResult> {
            // The answer takes the place of the write, so nothing is stored and the counts can
            // rest only on what the server said.
            if (request.method == "PUT") return row.answer;
            return std::nullopt;
        };
        const SyncRun run = sync(server, {local("1", "Anna")});
        EXPECT_EQ(run.counts.created, row.end == End::written ? 1 : 0);
        EXPECT_EQ(run.counts.refused, row.end == End::refused ? 1 : 0);
        EXPECT_EQ(run.lines.size(), row.end == End::written ? 1U : 0U);
        EXPECT_EQ(run.failure.has_value(), row.end == End::stopped);
        EXPECT_EQ(run.code, row.code);
        // A refusal is reported in refused and a stop in the failure. For a written event both are
        // empty, and so are the row's words, which are found in an empty text.
        const std::string said = run.refused.empty() ? reason(run) : run.refused.front();
        EXPECT_NE(said.find(row.words), std::string::npos) << said;
        // Refused for good: not tried again.
        EXPECT_EQ(server.count("PUT"), 1);
    }
}

TEST(CalendarSync, OneRefusedEventDoesNotStopTheOthers) {
    FakeCalendar server;
    server.put(nameOf("old"), local("old", "Alt").text);
    std::vector<LocalEvent> events;
    for (int n = 0; n < 10; ++n) events.push_back(local(std::to_string(n), "Person " + std::to_string(n)));
    // The fourth is refused, and so is the removal.
    server.before = [&](const HttpRequest& request) -> std::optional<HttpResult> {
        // The URL holds the encoded name, so the name has to be encoded before the two are
        // compared. The refused removal is caught by its method alone.
        if (request.url.ends_with(percentEncoded(nameOf("3"))) || request.method == "DELETE") {
            HttpResponse refused = answer(403, "<D:error xmlns:D=\"DAV:\"><D:need-privileges/></D:error>");
            refused.reason = "Forbidden";
            return refused;
        }
        return std::nullopt;
    };
    const SyncRun run = sync(server, events);
    ASSERT_FALSE(run.failure) << reason(run);
    EXPECT_EQ(run.code, exitCantCreate);
    // Nine of the ten new events are created. The fifth number counts both refusals, and the
    // refused removal does not show up as removed.
    EXPECT_EQ(run.counts, (SyncCounts{9, 0, 0, 0, 2}));
    EXPECT_EQ(run.refused, (std::vector<std::string>{"nicht angenommen: Person 3 (403 Forbidden: need-privileges)",
                                                     "nicht entfernt: Alt (403 Forbidden: need-privileges)"}));
    // Nine new events, and the old one whose removal was refused.
    EXPECT_EQ(server.items.size(), 10U);
    EXPECT_FALSE(server.items.contains(nameOf("3")));
    EXPECT_EQ(summaryLine(run.counts),
              "Kalender abgeglichen: 9 neu, 0 ge\xC3\xA4ndert, 0 entfernt, 0 unver\xC3\xA4ndert, 2 nicht angenommen.");

    // Something worse after a refusal: the run stops with its own code.
    server.items.clear();
    server.before = [&](const HttpRequest& request) -> std::optional<HttpResult> {
        if (request.url.ends_with(percentEncoded(nameOf("3")))) return answer(409);
        if (request.url.ends_with(percentEncoded(nameOf("5")))) return answer(503);
        return std::nullopt;
    };
    // Events 0, 1, 2 and 4 are written and 3 is refused, then the 503 for 5 ends the run before 6
    // to 9. The exit code is that of the 503, so the earlier refusal does not hide it.
    const SyncRun stopped = sync(server, events);
    EXPECT_EQ(stopped.code, exitTemporaryFailure);
    EXPECT_EQ(stopped.counts, (SyncCounts{4, 0, 0, 0, 1}));
}

TEST(CalendarSync, EachFailureEndsWithItsCode) {
    struct Row {
        const char* why;
        std::string method;  // the request that fails
        HttpResult answer;
        ExitCode code;
        const char* words;  // in the reason
    };
    // A collection without the calendar type, as a plain WebDAV folder would answer.
    const std::string notCalendar =
        "<d:multistatus xmlns:d=\"DAV:\"><d:response><d:href>/anna/geb/</d:href><d:propstat><d:prop>"
        "<d:resourcetype><d:collection/></d:resourcetype></d:prop><d:status>HTTP/1.1 200 OK</d:status>"
        "</d:propstat></d:response></d:multistatus>";
    // While the calendar is being looked at, a 403 or 404 concerns the whole collection and ends
    // the run, whereas a 403 to a single PUT refuses just that event. 429 and the server errors
    // 500, 502 and 503 are worth another run later and count as temporary; 507 does not.
    const Row rows[] = {
        {"a wrong password", "PROPFIND", answer(401), exitNoPermission, "~/.netrc"},
        {"no access", "PROPFIND", answer(403), exitNoPermission, "403"},
        {"no such collection", "PROPFIND", answer(404), exitUnavailable, "404"},
        {"the last success", "PROPFIND", answer(299), exitUnavailable, "keine Kalendersammlung"},
        {"the first redirect", "PROPFIND", answer(300), exitUnavailable, "leitet"},
        {"a redirect", "PROPFIND", answer(301), exitUnavailable, "leitet"},
        {"a server error", "PROPFIND", answer(500), exitTemporaryFailure, "500"},
        {"an overloaded server", "PROPFIND", answer(503), exitTemporaryFailure, "503"},
        {"too many requests", "PROPFIND", answer(429), exitTemporaryFailure, "429"},
        {"no room for anything", "PROPFIND", answer(507), exitUnavailable, "507"},
        {"a web page", "PROPFIND", answer(200, "<html></html>"), exitUnavailable, "keine Kalendersammlung"},
        {"a collection but no calendar", "PROPFIND", answer(207, notCalendar), exitUnavailable,
         "keine Kalendersammlung"},
        {"a multistatus that is no XML", "PROPFIND", answer(207, "<d:multistatus"), exitUnavailable,
         "keine Kalendersammlung"},
        {"no connection", "PROPFIND", TransportFailure{exitUnavailable, "refused"}, exitUnavailable, "refused"},
        {"a timeout", "PROPFIND", TransportFailure{exitTemporaryFailure, "timeout"}, exitTemporaryFailure, "timeout"},
        {"a failed read of the events", "REPORT", answer(500), exitTemporaryFailure, "500"},
        {"a failed removal", "DELETE", answer(502), exitTemporaryFailure, "502"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        FakeCalendar server;
        server.put(nameOf("1"), local("1", "Anna Old").text);
        // Event 1 is due for an update and 9 for a removal, so a run that gets that far sends a
        // REPORT and a DELETE as well, and each row meets the request it wants to fail.
        server.put(nameOf("9"), local("9", "Gone").text);
        server.before = [&](const HttpRequest& request) -> std::optional<HttpResult> {
            if (request.method == row.method) return row.answer;
            return std::nullopt;
        };
        const SyncRun run = sync(server, {local("1", "Anna")});
        ASSERT_TRUE(run.failure);
        EXPECT_EQ(run.failure->code, row.code);
        EXPECT_NE(reason(run).find(row.words), std::string::npos) << reason(run);
    }
}

TEST(CalendarSync, ARefusedLoginSaysWhatThisSideLacks) {
    FakeCalendar server;
    server.login = "~/.netrc hat keinen Eintrag f\xC3\xBCr 127.0.0.1";
    server.before = [](const HttpRequest&) -> std::optional<HttpResult> { return answer(401); };
    // The empty database plays no part here: the login fails in look, before the plan could turn
    // it down.
    const SyncRun run = sync(server, {});
    ASSERT_TRUE(run.failure);
    EXPECT_EQ(run.failure->code, exitNoPermission);
    // What loginProblem says is put behind the status, so the user sees both the server's answer
    // and what this side lacks.
    EXPECT_NE(reason(run).find("(401); ~/.netrc hat keinen Eintrag f\xC3\xBCr 127.0.0.1"), std::string::npos)
        << reason(run);
}

TEST(CalendarSync, AShortRetryAfterIsWaitedForOnce) {
    struct Row {
        const char* why;
        std::vector<HttpResponse> answers;  // to the first PUTs, then the server's own
        bool timeLeft;
        std::vector<std::chrono::seconds> pauses;
        std::optional<ExitCode> failure;
    };
    const auto busy = [](long status, int seconds) {
        HttpResponse response = answer(status);
        response.retryAfter = std::chrono::seconds(seconds);
        return response;
    };
    // A wait of up to 60 seconds is accepted and one of 61 is not. With two busy answers only the
    // first is waited for, so a single pause is recorded and the second 503 ends the run.
    const Row rows[] = {
        {"429, then through", {busy(429, 1)}, true, {std::chrono::seconds(1)}, {}},
        {"503, then through", {busy(503, 60)}, true, {std::chrono::seconds(60)}, {}},
        {"503 twice", {busy(503, 2), busy(503, 2)}, true, {std::chrono::seconds(2)}, exitTemporaryFailure},
        {"longer than a minute", {busy(503, 61)}, true, {}, exitTemporaryFailure},
        {"no time left in the run", {busy(429, 1)}, false, {}, exitTemporaryFailure},
        {"without Retry-After", {answer(503)}, true, {}, exitTemporaryFailure},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        FakeCalendar server;
        server.timeLeft = row.timeLeft;
        std::size_t puts = 0;
        server.before = [&](const HttpRequest& request) -> std::optional<HttpResult> {
            // Uses the prepared answers up one by one; after the last of them a PUT reaches the
            // calendar and is stored.
            if (request.method == "PUT" && puts < row.answers.size()) return row.answers[puts++];
            return std::nullopt;
        };
        const SyncRun run = sync(server, {local("1", "Anna")});
        // When no time is left, pause returns false and records nothing, so the list stays empty
        // although a wait was due.
        EXPECT_EQ(server.pauses, row.pauses);
        EXPECT_EQ(run.failure ? std::optional(run.failure->code) : std::nullopt, row.failure);
        EXPECT_EQ(run.counts.created, row.failure ? 0 : 1);
    }
}

TEST(CalendarSync, WhatTheServerSendsIsOutsideInput) {
    // An ETag that would end the If-Match line and begin a second request,
    // and no ETag at all: nothing is sent, nothing written over unseen.
    for (const auto& [etag, words] : {std::pair<std::string, std::string>{
                                          "\"1\"\r\nDELETE /anna/other/victim.ics HTTP/1.1", "ung\xC3\xBCltiges ETag"},
                                      {"\"1\x7F\"", "ung\xC3\xBCltiges ETag"},
                                      {"", "kein ETag"}}) {
        SCOPED_TRACE(etag);
        FakeCalendar server;
        server.put(nameOf("1"), local("1", "Anna Old").text);
        // put gives the item a well-formed ETag of its own, so the odd one has to be set
        // afterwards. Its line end goes out as character references and reaches the sync
        // unchanged.
        server.items.at(nameOf("1")).etag = etag;
        const SyncRun run = sync(server, {local("1", "Anna")});
        ASSERT_TRUE(run.failure);
        EXPECT_EQ(run.failure->code, exitUnavailable);
        EXPECT_NE(reason(run).find(words), std::string::npos) << reason(run);
        EXPECT_EQ(server.count("PUT") + server.count("DELETE"), 0);
    }
    // Names from hrefs and titles that would steer the terminal: ESC (a
    // window title), BEL, C1's CSI, a bidi override.
    {
        FakeCalendar server;
        // This item has no data and so no title; its line has to fall back on the resource name,
        // without the .ics.
        server.put("zwrk-birthdays-\x1B]0;pwned\x07@x.ics", "");
        // The octal escapes are needed here: an octal escape ends after three digits, while a hex
        // one would swallow the 3 and the A that follow as further digits.
        server.put(nameOf("2"), eventText("zwrk-birthdays-2@x", "Geburtstag: \xC2\23331m\xE2\x80\256Anna"));
        const SyncRun run = sync(server, {}, true);
        ASSERT_FALSE(run.failure) << reason(run);
        // ESC is shown as an arrow and BEL as a bullet. The C1 byte and the bidi override have no
        // sign of their own and become question marks.
        EXPECT_EQ(run.lines, (std::vector<std::string>{"entfernt: zwrk-birthdays-\xE2\x86\x90]0;pwned\xE2\x80\xA2@x",
                                                       "entfernt: ?31m?Anna"}));
    }
}

// The names read with a multiget since the requests were last cleared, in
// the order asked.
std::vector<std::string> readNames(const FakeCalendar& server) {
    std::vector<std::string> names;
    for (const HttpRequest& request : server.requests) {
        // Listings are REPORT requests too, but they name no single event and are passed over.
        if (request.method != "REPORT" || FakeCalendar::isListing(request)) continue;
        for (std::size_t at = request.body.find("<D:href>"); at != std::string::npos;
             at = request.body.find("<D:href>", at + 1)) {
            const std::size_t end = request.body.find("</D:href>", at);
            const std::string path = request.body.substr(at + 8, end - at - 8);
            names.push_back(percentDecoded(path.substr(path.rfind('/') + 1)).value_or(""));
        }
    }
    return names;
}

// Clears what was recorded and takes the hook away, but leaves the items, their ETags and the
// listing times. The next run meets the same calendar, and its log holds only its own requests.
void forget(FakeCalendar& server) {
    server.log.clear();
    server.requests.clear();
    server.before = nullptr;
}

// The same events as the export makes them at another moment: only
// DTSTAMP differs.
std::vector<LocalEvent> later(std::vector<LocalEvent> events) {
    // Needs the fixed stamp that eventText writes. On a text that has been through here before,
    // find gives npos and replace throws, so it must not be applied twice to the same events.
    for (LocalEvent& event : events) event.text.replace(event.text.find("20261224T000000Z"), 16, "20270101T080000Z");
    return events;
}

TEST(CalendarSyncState, ANoChangeRunReadsNothing) {
    FakeCalendar server;
    server.put("party.ics", eventText("party-1", "Party"));
    const std::vector<LocalEvent> events = {local("1", "Anna"), local("2", "Bert"), local("3", "Clara")};
    const SyncRun first = sync(server, events);
    ASSERT_FALSE(first.failure) << reason(first);
    EXPECT_EQ(first.state.calendar, calendarOf(collection()));
    EXPECT_EQ(first.state.calendar, "http://127.0.0.1:5232/anna/geb/");
    EXPECT_TRUE(first.state.etagsFollowChanges);
    ASSERT_EQ(first.state.events.size(), 3U);
    // Each ETag was learned from the answer to the PUT, as this run read nothing back. The last
    // field is empty because no version was replaced.
    for (const LocalEvent& event : events)
        EXPECT_EQ(first.state.events.at(event.uid),
                  (KnownEvent{server.items.at(event.uid + ".ics").etag, ourTextHash(event.text), ""}));

    forget(server);
    const SyncRun second = sync(server, later(events), first.state);
    ASSERT_FALSE(second.failure) << reason(second);
    EXPECT_EQ(second.counts, (SyncCounts{0, 0, 0, 3}));
    // The listing of ETags (the second way, tried once), nothing read.
    EXPECT_EQ(server.log, (std::vector<std::string>{"PROPFIND ", "REPORT "}));
    // The query lists only the members, so the collection itself is asked for first, to learn
    // whether it is a calendar at all.
    EXPECT_EQ(FakeCalendar::header(server.requests[0], "Depth"), "0");
    EXPECT_TRUE(FakeCalendar::isListing(server.requests[1]));
    EXPECT_EQ(second.state.events, first.state.events);

    // Without the state, as before it: everything read.
    forget(server);
    EXPECT_EQ(sync(server, events).counts, (SyncCounts{0, 0, 0, 3}));
    EXPECT_EQ(readNames(server), (std::vector<std::string>{nameOf("1"), nameOf("2"), nameOf("3")}));
}

TEST(CalendarSyncState, WhatChangedOnEitherSideIsReadAndComparedAlone) {
    const std::vector<LocalEvent> events = {local("1", "Anna"), local("2", "Bert"), local("3", "Clara")};
    std::string added = local("2", "Bert").text;
    added.insert(added.find("END:VEVENT"), "X-MOZ-LASTACK:20270608T070000Z\r\n");
    struct Row {
        const char* why;
        std::function<void(FakeCalendar&)> meanwhile;  // on the server
        std::vector<LocalEvent> offered;
        std::vector<std::string> read;
        SyncCounts counts;
        // Empty for the row whose result is a mix of both sides; that one is checked by its parts
        // further down.
        std::string second;  // event 2's text on the server afterwards
    };
    const Row rows[] = {
        {"a client's edit of our title: ours is put back",
         [](FakeCalendar& s) { s.put(nameOf("2"), local("2", "Berti").text); },
         events,
         {nameOf("2")},
         {0, 1, 0, 2},
         later(events)[1].text},
        {"a client's addition: kept, nothing written",
         [&](FakeCalendar& s) { s.put(nameOf("2"), added); },
         events,
         {nameOf("2")},
         {0, 0, 0, 3},
         added},
        {"a corrected name: read, and written with what the client added",
         [&](FakeCalendar& s) {
             const std::string etag = s.items.at(nameOf("2")).etag;
             // Written to the item directly, as put would give it a new ETag. The server's version
             // thus looks unchanged, and it is only our corrected name that makes the run read the
             // event and find the client's line.
             s.items.at(nameOf("2")).data = added;  // as the known version says, to this run
             s.items.at(nameOf("2")).etag = etag;
         },
         {local("1", "Anna"), local("2", "Bernd"), local("3", "Clara")},
         {nameOf("2")},
         {0, 1, 0, 2},
         ""},
        {"an event the state does not know",
         [](FakeCalendar&) {},
         {local("1", "Anna"), local("2", "Bert"), local("3", "Clara"), local("4", "Dora")},
         {},
         {1, 0, 0, 3},
         local("2", "Bert").text},
        {"an event made again by someone",
         [](FakeCalendar& s) {
             s.items.erase(nameOf("2"));
             // The text is the same as before but the ETag is new. The version is no longer the
             // known one, so it is read, found equal and left alone.
             s.put(nameOf("2"), local("2", "Bert").text);
         },
         events,
         {nameOf("2")},
         {0, 0, 0, 3},
         local("2", "Bert").text},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        FakeCalendar server;
        const SyncRun first = sync(server, events);
        row.meanwhile(server);
        forget(server);
        // Every text gets a new moment of export, so an event that is not read was recognised by
        // its hash. What is written carries this later stamp, which is why the first row expects
        // later(events)[1].text.
        const SyncRun second = sync(server, later(row.offered), first.state);
        ASSERT_FALSE(second.failure) << reason(second);
        EXPECT_EQ(readNames(server), row.read);
        EXPECT_EQ(second.counts, row.counts);
        if (!row.second.empty()) {
            EXPECT_EQ(server.items.at(nameOf("2")).data, row.second);
        } else {
            EXPECT_NE(server.items.at(nameOf("2")).data.find("X-MOZ-LASTACK"), std::string::npos);
            EXPECT_NE(server.items.at(nameOf("2")).data.find("Geburtstag: Bernd"), std::string::npos);
        }
        // What it leaves says what is there now: the next run reads nothing.
        forget(server);
        EXPECT_EQ(sync(server, row.offered, second.state).counts.unchanged, static_cast<int>(row.offered.size()));
        EXPECT_EQ(readNames(server), std::vector<std::string>{});
    }
}

TEST(CalendarSyncState, AStateThatDoesNotFitMeansAFullComparison) {
    const std::vector<LocalEvent> events = {local("1", "Anna"), local("2", "Bert")};
    struct Row {
        const char* why;
        std::function<void(SyncState&)> change;
    };
    const Row rows[] = {
        {"another calendar's", [](SyncState& s) { s.calendar = "http://127.0.0.1:5232/anna/andere/"; }},
        {"another server's", [](SyncState& s) { s.calendar = "http://127.0.0.1:5233/anna/geb/"; }},
        {"a server whose ETags stay across a change", [](SyncState& s) { s.etagsFollowChanges = false; }},
        {"versions not known",
         [](SyncState& s) {
             for (auto& [uid, known] : s.events) known.etag.clear();
         }},
        {"weak ETags",
         [](SyncState& s) {
             for (auto& [uid, known] : s.events) known.etag = "W/" + known.etag;
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        FakeCalendar server;
        SyncState known = sync(server, events).state;
        // The state was right for this server until here; the row spoils one thing, and that alone
        // must lead to both events being read.
        row.change(known);
        // The server's ETags get the same W/ in front, so that they still equal those in the
        // state. The events are then read because weak ETags do not vouch for equal bytes and not
        // because the two sides differ.
        if (known.events.begin()->second.etag.starts_with("W/"))
            for (auto& [name, item] : server.items) item.etag = "W/" + item.etag;
        forget(server);
        const SyncRun run = sync(server, events, known);
        ASSERT_FALSE(run.failure) << reason(run);
        EXPECT_EQ(run.counts, (SyncCounts{0, 0, 0, 2}));
        EXPECT_EQ(readNames(server), (std::vector<std::string>{nameOf("1"), nameOf("2")}));
    }
}

TEST(CalendarSyncState, AWrittenVersionIsKnownOnlyByTheServersOwnWord) {
    const std::vector<LocalEvent> old = {local("1", "Anna Old")};
    const std::vector<LocalEvent> events = {local("1", "Anna")};
    struct Row {
        const char* why;
        std::function<std::string(const std::string& replaced, const std::string& written)>
            answerEtag;    // to our update
        std::string etag;  // what the state says of the written version: "replaced", "written" or ""
        bool follow;
        std::vector<std::string> readNext;
    };
    const Row rows[] = {
        {"the version written",
         [](const std::string&, const std::string& written) { return written; },
         "written",
         true,
         {}},
        {"no ETag: read by the next run",
         [](const std::string&, const std::string&) { return std::string(); },
         "",
         true,
         {nameOf("1")}},
        {"a weak ETag: read by the next run",
         [](const std::string&, const std::string& written) { return "W/" + written; },
         "",
         true,
         {nameOf("1")}},
        {"the version replaced: ETags that stay across a change",
         [](const std::string& replaced, const std::string&) { return replaced; },
         "",
         false,
         {nameOf("1")}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        FakeCalendar server;
        const SyncState known = sync(server, old).state;
        const std::string replaced = server.items.at(nameOf("1")).etag;
        forget(server);
        std::string written;
        server.before = [&](const HttpRequest& request) -> std::optional<HttpResult> {
            if (request.method != "PUT") return std::nullopt;
            // The hook stores the text itself, so the calendar holds the new version in every row,
            // whatever ETag the answer then names.
            server.put(nameOf("1"), request.body);
            written = server.items.at(nameOf("1")).etag;
            return answer(204, "", row.answerEtag(replaced, written));
        };
        const SyncRun run = sync(server, events, known);
        ASSERT_FALSE(run.failure) << reason(run);
        EXPECT_EQ(run.counts.updated, 1);
        EXPECT_EQ(run.state.etagsFollowChanges, row.follow);
        if (row.follow) {
            // When the answer gives no usable ETag, the version stays unknown and the replaced one
            // is kept beside it, so that the next run can tell whether the listing still shows it.
            EXPECT_EQ(run.state.events.at(events[0].uid),
                      (KnownEvent{row.etag == "written" ? written : "", ourTextHash(events[0].text),
                                  row.etag.empty() ? replaced : ""}));
        } else {
            // An update answered with the ETag of the version it replaced shows that this server's
            // ETags cannot reveal a change, so no event is kept as known.
            EXPECT_TRUE(run.state.events.empty());
        }
        forget(server);
        const SyncRun next = sync(server, later(events), run.state);
        // In all four rows nothing has to be written; they differ only in whether the event must
        // be read to find that out.
        EXPECT_EQ(next.counts, (SyncCounts{0, 0, 0, 1}));
        EXPECT_EQ(readNames(server), row.readNext);
        // The finding about the server's ETags is handed on, so a third run would compare
        // everything as well.
        EXPECT_EQ(next.state.etagsFollowChanges, row.follow);
    }
}

TEST(CalendarSyncState, AVersionTheServerRewritesAfterItsAnswerIsReadByTheNextRun) {
    // The server names the version it stored in its answer, then changes
    // it (a new ETag): the next run reads it, as any changed one, and puts
    // ours back where it no longer says what ours says.
    for (const bool ours : {true, false}) {
        SCOPED_TRACE(ours ? "ours kept" : "ours changed");
        FakeCalendar server;
        const std::vector<LocalEvent> events = {local("1", "Anna")};
        // Only the very first PUT is rewritten, so the update of the second run stays as written
        // and the third run finds nothing to read.
        bool rewritten = false;
        server.before = [&](const HttpRequest& request) -> std::optional<HttpResult> {
            if (request.method != "PUT" || rewritten) return std::nullopt;
            rewritten = true;
            server.put(nameOf("1"), request.body);
            // Taken before the second put below, so the answer names a version that is no longer
            // the stored one when the run ends.
            const std::string answered = server.items.at(nameOf("1")).etag;
            std::string text = request.body;
            // The X- line counts as an addition and leaves the event unchanged. A LOCATION makes
            // it differ from what ours says, and the next run updates it.
            text.insert(text.find("END:VEVENT"), ours ? "X-SERVER-NOTE:1\r\n" : "LOCATION:Server\r\n");
            server.put(nameOf("1"), text);
            return answer(201, "", answered);
        };
        const SyncState known = sync(server, events).state;
        forget(server);
        const SyncRun next = sync(server, later(events), known);
        EXPECT_EQ(readNames(server), std::vector<std::string>{nameOf("1")});
        EXPECT_EQ(next.counts, (SyncCounts{0, ours ? 0 : 1, 0, ours ? 1 : 0}));
        forget(server);
        EXPECT_EQ(sync(server, later(events), next.state).counts, (SyncCounts{0, 0, 0, 1}));
        EXPECT_EQ(readNames(server), std::vector<std::string>{});
    }
}

TEST(CalendarSyncState, AListingThatStillShowsTheReplacedVersionEndsTheShortcut) {
    // The server took our update without naming a version, and lists the
    // one it replaced: its ETags do not follow a change.
    FakeCalendar server;
    const SyncState known = sync(server, {local("1", "Anna Old"), local("2", "Bert")}).state;
    const std::string replaced = server.items.at(nameOf("1")).etag;
    server.before = [&](const HttpRequest& request) -> std::optional<HttpResult> {
        if (request.method != "PUT") return std::nullopt;
        // Changes the text in place and keeps the ETag, and the answer below names none. The
        // listing will therefore still show the version that was replaced.
        server.items.at(nameOf("1")).data = request.body;
        return answer(204);
    };
    const SyncRun update = sync(server, {local("1", "Anna"), local("2", "Bert")}, known);
    // Nothing speaks against the ETags yet, as the answer gave none to compare. The run can only
    // note which one it replaced.
    ASSERT_TRUE(update.state.etagsFollowChanges);
    forget(server);
    const SyncRun next = sync(server, {local("1", "Anna"), local("2", "Bert")}, update.state);
    // The listing shows the noted ETag again for event 1. That puts all of this server's ETags in
    // doubt, so event 2 is read as well, although nobody touched it.
    EXPECT_EQ(readNames(server), (std::vector<std::string>{nameOf("1"), nameOf("2")}));
    EXPECT_FALSE(next.state.etagsFollowChanges);
    EXPECT_TRUE(next.state.events.empty());
    EXPECT_EQ(server.items.at(nameOf("1")).etag, replaced);
}

TEST(CalendarSyncState, AWriteThatFailedClaimsNothing) {
    const std::vector<LocalEvent> old = {local("1", "Anna Old"), local("2", "Bert Old"), local("3", "Clara Old")};
    const std::vector<LocalEvent> events = {local("1", "Anna"), local("2", "Bert"), local("3", "Clara")};
    // 409 refuses one event and the run goes on to the third; 503 stops the run before it gets
    // there.
    for (const long status : {409L, 503L}) {
        SCOPED_TRACE(status);
        FakeCalendar server;
        const SyncState known = sync(server, old).state;
        forget(server);
        server.before = [&](const HttpRequest& request) -> std::optional<HttpResult> {
            if (request.method == "PUT" && request.url.ends_with(percentEncoded(nameOf("2")))) return answer(status);
            return std::nullopt;
        };
        const SyncRun run = sync(server, events, known);
        EXPECT_EQ(run.code, status == 409 ? exitCantCreate : exitTemporaryFailure);
        // The written one as written; the refused one and the one never
        // reached as they were known before.
        EXPECT_EQ(run.state.events.at(events[0].uid).ours, ourTextHash(events[0].text));
        EXPECT_EQ(run.state.events.at(events[0].uid).etag, server.items.at(nameOf("1")).etag);
        EXPECT_EQ(run.state.events.at(events[1].uid), known.events.at(events[1].uid));
        // After the 409 the third event was still written and has the hash of its new text. After
        // the 503 it was not reached and keeps the old one.
        EXPECT_EQ(run.state.events.at(events[2].uid).ours, ourTextHash((status == 409 ? events : old)[2].text));
        // The next run writes what is left.
        forget(server);
        const SyncRun next = sync(server, events, run.state);
        ASSERT_FALSE(next.failure) << reason(next);
        // After the 409 one event is left to update and two are unchanged. After the 503 two are
        // left, the failed one and the one behind it, and one is unchanged.
        EXPECT_EQ(next.counts, (SyncCounts{0, status == 409 ? 1 : 2, 0, status == 409 ? 2 : 1}));
        const std::vector<std::string> left =
            status == 409 ? std::vector<std::string>{nameOf("2")} : std::vector<std::string>{nameOf("2"), nameOf("3")};
        EXPECT_EQ(readNames(server), left);
    }
}

TEST(CalendarSyncState, RemovalsFollowTheListingNeverTheState) {
    FakeCalendar server;
    SyncState known = sync(server, {local("1", "Anna"), local("2", "Bert")}).state;
    // One the state knows that the calendar no longer holds, and one of
    // ours that the database no longer gives.
    known.events["zwrk-birthdays-9@x"] = {"\"99\"", 1, ""};
    forget(server);
    const SyncRun run = sync(server, {local("1", "Anna")}, known);
    ASSERT_FALSE(run.failure) << reason(run);
    // Event 2 is listed and not given, so it is removed. Event 9 stands only in the state and
    // leads to neither a request nor a count.
    EXPECT_EQ(run.counts, (SyncCounts{0, 0, 1, 1}));
    // Read first, so that its line names the person as the server's copy does.
    EXPECT_EQ(readNames(server), (std::vector<std::string>{nameOf("2")}));
    EXPECT_EQ(run.lines, (std::vector<std::string>{"entfernt: Bert"}));
    EXPECT_EQ(server.count("DELETE"), 1);
    // The new state is made from what the calendar now holds, so both the removed event and the
    // one that was only in the state are gone from it.
    EXPECT_EQ(run.state.events.size(), 1U);
    EXPECT_TRUE(run.state.events.contains("zwrk-birthdays-1@x"));
}

TEST(CalendarSyncState, EventsToReadAreReadTogetherAndDecidedInTheirOrder) {
    FakeCalendar server;
    std::vector<LocalEvent> events;
    for (int n = 0; n < 250; ++n) events.push_back(local(std::to_string(n), "Person " + std::to_string(n)));
    const SyncState known = sync(server, events).state;
    // The new year's titles: every text of ours changes, no version does;
    // and a new person in the middle, made in the database's order.
    std::vector<LocalEvent> changed;
    std::vector<std::string> lines;
    for (int n = 0; n < 250; ++n) {
        // The new event comes before number 120, in the middle of events that have to be read
        // before they can be decided.
        if (n == 120) changed.push_back(local("new", "Neu"));
        changed.push_back(local(std::to_string(n), "Person " + std::to_string(n) + " (40)"));
    }
    for (const LocalEvent& event : changed)
        lines.push_back((event.name == "Neu" ? "neu: " : "ge\xC3\xA4ndert: ") + event.name);
    forget(server);
    const SyncRun run = sync(server, changed, known);
    ASSERT_FALSE(run.failure) << reason(run);
    EXPECT_EQ(run.counts, (SyncCounts{1, 250, 0, 0}));
    // The lines keep the order of the offers although events are read in groups. The new event
    // needs no read, and still its line may not come before those of the events offered ahead of
    // it.
    EXPECT_EQ(run.lines, lines);
    std::vector<std::size_t> asked;
    for (const HttpRequest& request : server.requests)
        if (request.method == "REPORT" && !FakeCalendar::isListing(request)) {
            std::size_t hrefs = 0;
            for (std::size_t at = request.body.find("<D:href>"); at != std::string::npos;
                 at = request.body.find("<D:href>", at + 1))
                ++hrefs;
            asked.push_back(hrefs);
        }
    // A request's worth at a time, the new one among them waiting its turn.
    EXPECT_EQ(asked, (std::vector<std::size_t>{100, 99, 51}));
}

TEST(CalendarSyncState, TheCalendarIsListedTheWayThatTookLess) {
    using std::chrono::milliseconds;
    struct Row {
        const char* why;
        milliseconds propfind;
        milliseconds query;
        std::vector<Listing> ways;  // of the runs one after the other
    };
    const Row rows[] = {
        // Each tried once, then the quicker: Radicale, Xandikos.
        {"a quick query",
         milliseconds(8200),
         milliseconds(540),
         {Listing::propfind, Listing::query, Listing::query, Listing::query}},
        {"a quick PROPFIND",
         milliseconds(290),
         milliseconds(36000),
         {Listing::propfind, Listing::query, Listing::propfind, Listing::propfind}},
        {"both as quick",
         milliseconds(10),
         milliseconds(10),
         {Listing::propfind, Listing::query, Listing::propfind, Listing::propfind}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        FakeCalendar server;
        server.propfindTakes = row.propfind;
        server.queryTakes = row.query;
        std::optional<SyncState> known;
        std::vector<Listing> ways;
        for (std::size_t n = 0; n < row.ways.size(); ++n) {
            forget(server);
            const SyncRun run = sync(server, {local("1", "Anna")}, known);
            ASSERT_FALSE(run.failure) << reason(run);
            // A listing by PROPFIND shows in its depth of 1. A run that uses the query begins with
            // a PROPFIND of depth 0 and has the REPORT as its second request.
            ways.push_back(server.requests.size() == 1 || FakeCalendar::header(server.requests[0], "Depth") == "1"
                               ? Listing::propfind
                               : Listing::query);
            known = run.state;
        }
        EXPECT_EQ(ways, row.ways);
        // The times are kept per event, and here they stay whole: a calendar with one event
        // divides by one, and the empty one of the first run counts the same.
        EXPECT_EQ(known->listingTook, (ListingTimes{row.propfind, row.query}));
    }
    // Compared for each event listed: the first run's quick PROPFIND of an
    // empty calendar says little of one of a hundred events.
    {
        FakeCalendar server;
        server.propfindTakes = milliseconds(5);
        SyncState known = sync(server, {}).state;
        std::vector<LocalEvent> hundred;
        for (int n = 0; n < 100; ++n) hundred.push_back(local(std::to_string(n), "P"));
        for (const LocalEvent& event : hundred) server.put(event.uid + ".ics", event.text);
        // A PROPFIND by mistake would leave 1.7 ms per event in the state and be caught by the
        // last check of this block.
        server.propfindTakes = milliseconds(170);
        server.queryTakes = milliseconds(10);
        // The query takes 10 ms for a hundred events, so 0.1 ms for each, against the 5 ms noted
        // for PROPFIND. Compared as whole times, 5 would beat 10 and the second run would go back
        // to PROPFIND.
        for (const Listing way : {Listing::query, Listing::query}) {
            forget(server);
            known = sync(server, hundred, known).state;
            EXPECT_EQ(FakeCalendar::isListing(server.requests.at(1)), way == Listing::query);
        }
        EXPECT_EQ(known.listingTook, (ListingTimes{milliseconds(5), std::chrono::microseconds(100)}));
    }
    // A way that has become slower than the other was: the other again.
    FakeCalendar server;
    SyncState known = sync(server, {}).state;
    // Set by hand so that both ways have a time and PROPFIND is ahead. It is chosen once more,
    // turns out to take 900 ms, and is then behind the 500 of the query.
    known.listingTook = {milliseconds(300), milliseconds(500)};
    server.propfindTakes = milliseconds(900);
    forget(server);
    known = sync(server, {}, known).state;
    EXPECT_EQ(known.listingTook, (ListingTimes{milliseconds(900), milliseconds(500)}));
    forget(server);
    // The new time of the query, here zero, takes the place of the 500, while the time of the way
    // not used is kept.
    EXPECT_EQ(sync(server, {}, known).state.listingTook, (ListingTimes{milliseconds(900), milliseconds(0)}));
    EXPECT_TRUE(FakeCalendar::isListing(server.requests.at(1)));
}

TEST(CalendarSyncState, AQueryTheServerDoesNotTakeIsNotAskedAgain) {
    struct Row {
        const char* why;
        HttpResponse answer;  // to the query
        std::optional<ExitCode> failure;
    };
    // The first four answers say that this server cannot do the query or sends nothing usable for
    // it, so the other way is taken. 503 and 401 say nothing about the query as such, and the run
    // ends as it would after any other request.
    const Row rows[] = {
        {"not implemented", answer(501), std::nullopt},
        {"a bad request", answer(400), std::nullopt},
        {"no multistatus", answer(200, "<html></html>"), std::nullopt},
        {"a multistatus that is no XML", answer(207, "<d:multistatus"), std::nullopt},
        {"a passing fault", answer(503), exitTemporaryFailure},
        {"a login refused", answer(401), exitNoPermission},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        FakeCalendar server;
        // This first run lists with PROPFIND, which leaves the query without a time; that is what
        // makes the next run try it.
        const SyncState known = sync(server, {local("1", "Anna")}).state;
        forget(server);
        server.before = [&](const HttpRequest& request) -> std::optional<HttpResult> {
            if (request.method == "REPORT" && FakeCalendar::isListing(request)) return row.answer;
            return std::nullopt;
        };
        const SyncRun run = sync(server, {local("1", "Anna")}, known);
        EXPECT_EQ(run.failure ? std::optional(run.failure->code) : std::nullopt, row.failure);
        // A run that failed leaves nothing more to check: the query has not been ruled out by a
        // passing fault or a refused login.
        if (row.failure) continue;
        // Listed with PROPFIND in the same run, and from then on.
        EXPECT_EQ(server.log, (std::vector<std::string>{"PROPFIND ", "REPORT ", "PROPFIND "}));
        EXPECT_EQ(run.counts, (SyncCounts{0, 0, 0, 1}));
        // Falling back to the other listing does not cost the known versions: the ETags come from
        // PROPFIND just as well, and the event is not read.
        EXPECT_EQ(readNames(server), std::vector<std::string>{});
        forget(server);
        EXPECT_FALSE(sync(server, {local("1", "Anna")}, run.state).failure);
        // One request is enough, as a PROPFIND of depth 1 gives the collection and its members
        // together. It shows that the state carried the refusal of the query into this run.
        EXPECT_EQ(server.log, (std::vector<std::string>{"PROPFIND "}));
        EXPECT_EQ(FakeCalendar::header(server.requests[0], "Depth"), "1");
    }
}

}  // namespace
}  // namespace zwrk::caldav
