// SPDX-License-Identifier: MIT
// The pure parts of --caldav: the URL rules, the WebDAV answers, the
// names of our resources, the server's words as a line shows them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "caldav/collection_url.hpp"
#include "caldav/multistatus.hpp"
#include "caldav/shown_text.hpp"
#include "caldav/sync_plan.hpp"

namespace zwrk::caldav {
namespace {

CollectionUrl collectionOf(std::string_view text) {
    const auto checked = checkCollectionUrl(text, false);
    if (const auto* problem = std::get_if<UrlProblem>(&checked)) ADD_FAILURE() << text << ": " << problem->message;
    return std::get_if<CollectionUrl>(&checked) != nullptr ? std::get<CollectionUrl>(checked) : CollectionUrl{};
}

TEST(CollectionUrl, TakesHttpsAnywhereAndHttpOnlyToThisMachine) {
    struct Row {
        const char* url;
        bool insecureHttp;
        bool taken;
    };
    const Row rows[] = {
        {"https://cloud.example.org/remote.php/dav/calendars/anna/geburtstage/", false, true},
        {"https://anna@cloud.example.org/dav/anna/geb", false, true},
        {"http://127.0.0.1:5232/anna/geb/", false, true},
        {"http://127.8.9.10/anna/geb/", false, true},
        {"http://localhost:5232/anna/geb/", false, true},
        {"http://[::1]:5232/anna/geb/", false, true},
        {"http://192.168.1.2:5232/anna/geb/", false, false},
        {"http://cloud.example.org/anna/geb/", false, false},
        {"http://128.0.0.1/anna/geb/", false, false},
        {"http://localhost.example.org/anna/geb/", false, false},
        {"http://cloud.example.org/anna/geb/", true, true},
        {"https://anna:geheim@cloud.example.org/dav/", false, false},  // a password on the command line
        {"https://anna:geheim@cloud.example.org/dav/", true, false},
        {"ftp://cloud.example.org/dav/", false, false},
        {"file:///home/anna/cal/", false, false},
        {"cloud.example.org/dav/", false, false},
        {"https://cloud.example.org/dav/?x=1", false, false},
        {"https://cloud.example.org/dav/#x", false, false},
        {"", false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.url);
        const auto checked = checkCollectionUrl(row.url, row.insecureHttp);
        EXPECT_EQ(std::holds_alternative<CollectionUrl>(checked), row.taken);
        if (const auto* problem = std::get_if<UrlProblem>(&checked)) {
            EXPECT_FALSE(problem->message.empty());
        }
    }
}

TEST(CollectionUrl, EndsInASlashAndShowsNoUser) {
    const CollectionUrl collection = collectionOf("https://anna@cloud.example.org/dav/Geburts%20tage");
    EXPECT_EQ(collection.url, "https://anna@cloud.example.org/dav/Geburts%20tage/");
    EXPECT_EQ(collection.shown, "https://cloud.example.org/dav/Geburts%20tage/");
    EXPECT_EQ(collection.path, "/dav/Geburts tage/");
    EXPECT_EQ(collection.origin, "https://cloud.example.org:443/");
    EXPECT_EQ(memberUrl(collection, "zwrk-birthdays-7@zwrk.ics"),
              "https://anna@cloud.example.org/dav/Geburts%20tage/zwrk-birthdays-7@zwrk.ics");
    EXPECT_EQ(memberPath(collection, "a b/c.ics"), "/dav/Geburts%20tage/a%20b%2Fc.ics");
}

TEST(CollectionUrl, PlacesTheServersHrefs) {
    const CollectionUrl collection = collectionOf("http://127.0.0.1:5232/anna/geb/");
    struct Row {
        const char* href;
        bool itself;
        const char* member;  // "" for none
    };
    const Row rows[] = {
        {"/anna/geb/", true, ""},
        {"/anna/geb", true, ""},
        {"http://127.0.0.1:5232/anna/geb/", true, ""},
        {"http://127.0.0.1/anna/geb/x.ics", false, ""},  // the default port, not 5232
        {"/anna/geb/x.ics", false, "x.ics"},
        {"x.ics", false, "x.ics"},
        {"/anna/geb/zwrk-birthdays-1%40zwrk.ics", false, "zwrk-birthdays-1@zwrk.ics"},
        {"/anna/geb/sub/x.ics", false, ""},
        {"/anna/geb/sub/", false, ""},
        {"/anna/", false, ""},
        {"/anna/gebx/x.ics", false, ""},
        {"http://127.0.0.1:5233/anna/geb/x.ics", false, ""},   // another port
        {"https://127.0.0.1:5232/anna/geb/x.ics", false, ""},  // another scheme
        {"http://evil.example.org/anna/geb/x.ics", false, ""},
        {"/anna/geb/%zz.ics", false, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.href);
        const HrefPlace place = placeOf(collection, row.href);
        EXPECT_EQ(place.collectionItself, row.itself);
        EXPECT_EQ(place.member.value_or(""), row.member);
    }
}

TEST(CollectionUrl, HostNamesInAnyCase) {
    const CollectionUrl collection = collectionOf("https://Cloud.Example.ORG/dav/cal/");
    EXPECT_EQ(collection.origin, "https://cloud.example.org:443/");
    EXPECT_EQ(placeOf(collection, "https://cloud.example.org/dav/cal/x.ics").member, "x.ics");
    EXPECT_EQ(placeOf(collection, "https://CLOUD.example.org:443/dav/cal/x.ics").member, "x.ics");
    EXPECT_EQ(placeOf(collection, "/dav/Cal/x.ics").member, std::nullopt);  // paths keep their case
}

TEST(CollectionUrl, PercentCodingRoundTrips) {
    const std::string name = "zwrk-birthdays-\xC3\xBC 1/2%@x.ics";
    EXPECT_EQ(percentEncoded(name), "zwrk-birthdays-%C3%BC%201%2F2%25@x.ics");
    EXPECT_EQ(percentDecoded(percentEncoded(name)), name);
    EXPECT_EQ(percentDecoded("%4"), std::nullopt);
    EXPECT_EQ(percentDecoded("%g0"), std::nullopt);
    EXPECT_EQ(percentDecoded("a%2fb"), "a/b");
}

TEST(Multistatus, ReadsResponsesByNamespaceWhateverThePrefixes) {
    const std::string answer = R"(<?xml version="1.0" encoding="utf-8"?>
<multistatus xmlns="DAV:" xmlns:cal="urn:ietf:params:xml:ns:caldav" xmlns:x="http://example.org/x">
  <response>
    <href>/anna/geb/</href>
    <propstat><prop><resourcetype><collection/><cal:calendar/></resourcetype></prop>
      <status>HTTP/1.1 200 OK</status></propstat>
    <propstat><prop><getetag/></prop><status>HTTP/1.1 404 Not Found</status></propstat>
  </response>
  <response>
    <href> /anna/geb/a%40b.ics </href>
    <propstat><prop><getetag>"e1"</getetag><x:calendar/>
      <cal:calendar-data><![CDATA[BEGIN:VCALENDAR
SUMMARY:A & B
]]>END:VCALENDAR</cal:calendar-data><resourcetype/></prop><status>HTTP/1.1 200 OK</status></propstat>
  </response>
  <response><href>/anna/geb/gone.ics</href><status>HTTP/1.1 404 Not Found</status></response>
  <x:response><href>/anna/geb/not-dav.ics</href></x:response>
  <response>
    <href>/anna/geb/other/</href>
    <propstat><prop><resourcetype><collection/><x:calendar/></resourcetype><getetag>&quot;e&amp;2&quot;</getetag></prop>
    <status>HTTP/1.1 200 OK</status></propstat>
  </response>
</multistatus>)";
    const auto resources = parseMultistatus(answer);
    ASSERT_TRUE(resources);
    ASSERT_EQ(resources->size(), 4U);
    const DavResource& collection = (*resources)[0];
    EXPECT_EQ(collection.href, "/anna/geb/");
    EXPECT_EQ(collection.status, 200);
    EXPECT_TRUE(collection.collection);
    EXPECT_TRUE(collection.calendar);
    const DavResource& event = (*resources)[1];
    EXPECT_EQ(event.href, "/anna/geb/a%40b.ics");
    EXPECT_EQ(event.etag, "\"e1\"");
    EXPECT_FALSE(event.collection);
    EXPECT_FALSE(event.calendar);  // x:calendar is not CalDAV's
    EXPECT_EQ(event.calendarData, "BEGIN:VCALENDAR\nSUMMARY:A & B\nEND:VCALENDAR");
    EXPECT_EQ((*resources)[2].status, 404);
    const DavResource& other = (*resources)[3];
    EXPECT_TRUE(other.collection);
    EXPECT_FALSE(other.calendar);
    EXPECT_EQ(other.etag, "\"e&2\"");
}

TEST(Multistatus, RefusesWhatIsNoMultistatus) {
    const char* const answers[] = {
        "",
        "<html><body>Login</body></html>",
        "<multistatus><response/></multistatus>",  // no DAV: namespace
        "<D:multistatus xmlns:D=\"DAV:\"><D:response>",
        "<?xml version=\"1.0\"?><!DOCTYPE m [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>"
        "<D:multistatus xmlns:D=\"DAV:\"><D:response><D:href>&e;</D:href></D:response></D:multistatus>",
        "<?xml version=\"1.0\"?><!DOCTYPE m [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
        "<D:multistatus xmlns:D=\"DAV:\"><D:response><D:href>&b;&b;</D:href></D:response></D:multistatus>",
    };
    for (const char* answer : answers) {
        SCOPED_TRACE(answer);
        EXPECT_FALSE(parseMultistatus(answer));
    }
    // Nothing of libxml2's own on standard error, not even for an encoding
    // whose conversion fails.
    ::testing::internal::CaptureStderr();
    for (const char* encoding : {"ISO-2022-JP", "UCS-4", "GB18030"})
        EXPECT_FALSE(parseMultistatus(
            "<?xml version=\"1.0\" encoding=\"" + std::string(encoding) +
            "\"?><multistatus xmlns=\"DAV:\"><response><href>/a\xF3us>\xFF\xFE\x80</href></response></multistatus>"));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    const auto empty = parseMultistatus("<D:multistatus xmlns:D=\"DAV:\"/>");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
}

TEST(Multistatus, StatusLinesAndEscapes) {
    EXPECT_EQ(statusOfLine("HTTP/1.1 200 OK"), 200);
    EXPECT_EQ(statusOfLine(" HTTP/1.1 404 Not Found\n"), 404);
    EXPECT_EQ(statusOfLine("HTTP/2 507"), 507);
    EXPECT_EQ(statusOfLine("HTTP/1.1 2000 OK"), 0);
    EXPECT_EQ(statusOfLine("200 OK"), 0);
    EXPECT_EQ(statusOfLine(""), 0);
    EXPECT_EQ(xmlEscaped("/a&b/<c>.ics"), "/a&amp;b/&lt;c&gt;.ics");
}

TEST(Multistatus, WhatTheServerSaysOfARefusal) {
    const auto resources = parseMultistatus(
        "<ns0:multistatus xmlns:ns0=\"DAV:\" xmlns:ns1=\"urn:ietf:params:xml:ns:caldav\"><ns0:response>"
        "<ns0:href>http%3A//127.0.0.1%3A8080/anna/cal/zwrk-1.ics</ns0:href><ns0:status>HTTP/1.1 412 Precondition "
        "Failed</ns0:status>"
        "<ns0:error><ns1:no-uid-conflict /></ns0:error><ns0:responsedescription> UID already in use. "
        "</ns0:responsedescription>"
        "</ns0:response><ns0:response><ns0:href>/b</ns0:href><ns0:propstat><ns0:prop/><ns0:status>HTTP/1.1 403 "
        "Forbidden</ns0:status>"
        "</ns0:propstat><ns0:error><ns0:need-privileges/><ns1:valid-calendar-data/></ns0:error></ns0:response></"
        "ns0:multistatus>");
    ASSERT_TRUE(resources);
    ASSERT_EQ(resources->size(), 2U);
    EXPECT_EQ((*resources)[0].status, 412);
    EXPECT_EQ((*resources)[0].reason, "Precondition Failed");
    EXPECT_EQ((*resources)[0].detail, "UID already in use.");
    EXPECT_EQ((*resources)[1].status, 403);
    EXPECT_EQ((*resources)[1].reason, "Forbidden");
    EXPECT_EQ((*resources)[1].detail, "need-privileges, valid-calendar-data");

    EXPECT_EQ(reasonOfLine("HTTP/1.1 409 Conflict\r\n"), "Conflict");
    EXPECT_EQ(reasonOfLine("HTTP/2 409"), "");
    EXPECT_EQ(reasonOfLine("409 Conflict"), "");
    EXPECT_EQ(
        errorDetail(
            "<D:error xmlns:D=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:caldav\"><C:no-uid-conflict><D:href>/x</D:href>"
            "</C:no-uid-conflict></D:error>"),
        "no-uid-conflict");
    EXPECT_EQ(errorDetail("Conflict: the UID is taken\nmore"), "Conflict: the UID is taken");
    EXPECT_EQ(errorDetail("<html><body>Forbidden</body></html>"), "");
    EXPECT_EQ(errorDetail(std::string(2000, 'x')), "");
    EXPECT_EQ(errorDetail(""), "");
}

TEST(ShownText, NothingFromTheServerSteersTheTerminal) {
    struct Row {
        std::string text;
        std::string shown;
    };
    const Row rows[] = {
        {"J\xC3\xBCrgen M\xC3\xBCller", "J\xC3\xBCrgen M\xC3\xBCller"},
        // C0 and DEL as the text-mode glyphs a control byte of a name shows as
        {"\x1B]0;title\x07", "\xE2\x86\x90]0;title\xE2\x80\xA2"},
        {"a\r\nb\tc\x7F", "a\xE2\x99\xAA\xE2\x97\231b\xE2\x97\213c\xE2\x8C\x82"},
        {std::string("a\0b", 3), "a b"},
        // C1 (CSI, NEL), the bidi controls, what is no UTF-8: no glyph
        {"\xC2\23331m\xC2\x85", "?31m?"},
        {"\xE2\x80\256abc\xE2\x80\xAC\xE2\x81\xA6\xE2\x81\xA9\xE2\x80\x8F\xD8\x9C", "?abc?????"},
        {"\xC3\x28\xFF\xE2\x80", "?(??"},
        // What is near them stays.
        {"\xC2\xA0\xE2\x80\xA9\xE2\x81\xA5\xE2\x80\x8D", "\xC2\xA0\xE2\x80\xA9\xE2\x81\xA5\xE2\x80\x8D"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(shownText(row.text), row.shown);
    }
    EXPECT_EQ(shownText(std::string(300, 'x'), 5), "xxxxx\xE2\x80\xA6");
    EXPECT_EQ(shownText("\xC3\xBC\xC3\xBC\xC3\xBC", 3), "\xC3\xBC\xC3\xBC\xE2\x80\xA6");
}

TEST(SyncPlan, OnlyNamesOfOurPrefixAreOurs) {
    EXPECT_EQ(ourUidOfName("zwrk-birthdays-12@zwrk-birthdays.ics"), "zwrk-birthdays-12@zwrk-birthdays");
    EXPECT_EQ(ourUidOfName("zwrk-birthdays-.ics"), "");
    EXPECT_EQ(ourUidOfName("zwrk-birthdays-12@zwrk-birthdays.ICS"), "");
    EXPECT_EQ(ourUidOfName("0184bc44d5f1e1d4@zwrk-birthdays.ics"), "");
    EXPECT_EQ(ourUidOfName("party.ics"), "");
    // What real clients name theirs: a UUID, as long as our names or longer.
    EXPECT_EQ(ourUidOfName("6f1c2d3e-4b5a-4c7d-8e9f-0a1b2c3d4e5f.ics"), "");
    EXPECT_EQ(ourUidOfName("040000008200E00074C5B7101A82E00800000000D0C9C5A4D6A1DB01000000000000000010000000.ics"), "");
    EXPECT_EQ(ourUidOfName("Zwrk-birthdays-1.ics"), "");
    EXPECT_EQ(resourceNameOf("zwrk-birthdays-12@x"), "zwrk-birthdays-12@x.ics");
}

}  // namespace
}  // namespace zwrk::caldav
