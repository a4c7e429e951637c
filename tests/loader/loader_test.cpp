// SPDX-License-Identifier: MIT
// The loaders as the rest of the code meets them: a library that is not
// there or lacks a function is a German line naming its package; libcurl
// and libxml2, called as their headers declare them, reach the real
// libraries with every kind of argument.

#include <gtest/gtest.h>

#include <unistd.h>

#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <fstream>
#include <string>

#include "loader/curl.hpp"
#include "loader/ical.hpp"
#include "loader/library.hpp"
#include "loader/notify.hpp"
#include "loader/xml2.hpp"
#include "support/temp_dir.hpp"

namespace zwrk::loader {
namespace {

TEST(Library, OneThatCannotBeOpenedNamesItsPackage) {
    constexpr const char* names[] = {"anything"};
    Library library("libzwrk-nowhere.so.7", "libzwrk-nowhere7", names);
    ASSERT_TRUE(library.require().has_value());
    EXPECT_EQ(*library.require(),
              "zwrk-birthdays: Bibliothek libzwrk-nowhere.so.7 nicht gefunden; bitte das Paket libzwrk-nowhere7 "
              "installieren\n");
    EXPECT_THROW((void)library.function(0), LibraryMissing);
}

TEST(Library, OneThatLacksAFunctionNamesTheFunctionAndItsPackage) {
    constexpr const char* names[] = {"getpid", "zwrk_no_such_function"};
    Library library("libc.so.6", "libc6", names);
    ASSERT_TRUE(library.require().has_value());
    EXPECT_EQ(*library.require(),
              "zwrk-birthdays: der Bibliothek libc.so.6 fehlt die Funktion zwrk_no_such_function; bitte das Paket "
              "libc6 aktualisieren\n");
    EXPECT_THROW((void)library.function(0), LibraryMissing);
}

TEST(Library, GivesTheFunctionsItLookedUp) {
    constexpr const char* names[] = {"getpid"};
    Library library("libc.so.6", "libc6", names);
    EXPECT_FALSE(library.require().has_value());
    EXPECT_EQ(reinterpret_cast<decltype(&::getpid)>(library.function(0))(), ::getpid());
}

TEST(Loaders, FindEveryFunctionTheyDefineOnThisSystem) {
    for (const auto* missing : {&requireIcal(), &requireNotify(), &requireCurl(), &requireXml2()})
        EXPECT_FALSE(missing->has_value()) << missing->value_or("");
}

size_t collect(char* data, size_t size, size_t count, void* body) {
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

// One option of each type range goes through the variadic forwarder as its
// own type: a long, strings and a list, a callback, an offset and a blob.
TEST(CurlLoader, PassesEveryKindOfOptionAndAnswer) {
    const testing::TempDir dir;
    std::ofstream(dir / "data.txt") << "0123456789";
    const std::string url = "file://" + (dir / "data.txt").string();
    ASSERT_EQ(curl_global_init(CURL_GLOBAL_DEFAULT), CURLE_OK);
    CURL* curl = curl_easy_init();
    ASSERT_NE(curl, nullptr);
    std::string body;
    curl_slist* headers = curl_slist_append(nullptr, "Depth: 1");
    char pem[] = "not a certificate";
    curl_blob blob{pem, sizeof pem - 1, CURL_BLOB_COPY};
    EXPECT_EQ(curl_easy_setopt(curl, CURLOPT_URL, url.c_str()), CURLE_OK);
    EXPECT_EQ(curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L), CURLE_OK);
    EXPECT_EQ(curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "file"), CURLE_OK);
    EXPECT_EQ(curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers), CURLE_OK);
    EXPECT_EQ(curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect), CURLE_OK);
    EXPECT_EQ(curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body), CURLE_OK);
    EXPECT_EQ(curl_easy_setopt(curl, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(3)), CURLE_OK);
    EXPECT_EQ(curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &blob), CURLE_OK);
    ASSERT_EQ(curl_easy_perform(curl), CURLE_OK);
    EXPECT_EQ(body, "3456789");  // from offset 3: the offset arrived as one
    curl_off_t size = 0;
    char* effective = nullptr;
    EXPECT_EQ(curl_easy_getinfo(curl, CURLINFO_SIZE_DOWNLOAD_T, &size), CURLE_OK);
    EXPECT_EQ(curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective), CURLE_OK);
    EXPECT_EQ(size, 7);
    EXPECT_STREQ(effective, url.c_str());
    EXPECT_STREQ(curl_easy_strerror(CURLE_COULDNT_CONNECT), "Couldn't connect to server");
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);

    CURLU* parsed = curl_url();
    ASSERT_EQ(curl_url_set(parsed, CURLUPART_URL, "https://dav.example.org:8443/cal/", 0), CURLUE_OK);
    char* host = nullptr;
    ASSERT_EQ(curl_url_get(parsed, CURLUPART_HOST, &host, 0), CURLUE_OK);
    EXPECT_STREQ(host, "dav.example.org");
    curl_free(host);
    curl_url_cleanup(parsed);
}

// xmlFree is a variable of libxml2's: the strings the library hands out go
// back to the library's own allocator through it.
TEST(Xml2Loader, ParsesAndFreesThroughTheLibrary) {
    const std::string answer =
        "<d:multistatus xmlns:d=\"DAV:\"><d:response><d:href>/cal/a.ics</d:href></d:response></d:multistatus>";
    xmlDoc* doc = xmlReadMemory(answer.data(), static_cast<int>(answer.size()), "answer.xml", nullptr, XML_PARSE_NONET);
    ASSERT_NE(doc, nullptr);
    const xmlNode* root = xmlDocGetRootElement(doc);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(xmlStrcmp(root->name, reinterpret_cast<const xmlChar*>("multistatus")), 0);
    xmlChar* content = xmlNodeGetContent(root);
    EXPECT_STREQ(reinterpret_cast<const char*>(content), "/cal/a.ics");
    xmlFree(content);
    xmlFreeDoc(doc);
    EXPECT_EQ(xmlReadMemory("<unclosed>", 10, "bad.xml", nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR), nullptr);
}

}  // namespace
}  // namespace zwrk::loader
