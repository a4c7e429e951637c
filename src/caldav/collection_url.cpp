// SPDX-License-Identifier: MIT
#include "caldav/collection_url.hpp"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <memory>

#include "common/ascii_case.hpp"

namespace zwrk::caldav {

namespace {

// Lets UrlHandle free the parser's handle on each way out of a function, early returns and
// exceptions included.
struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;

// One part of a parsed URL; nothing when it is not there.
std::optional<std::string> partOf(CURLU* url, CURLUPart part, unsigned int flags = 0) {
    // curl_url_get allocates the string, so it is copied and then released with curl_free. A
    // failed call and a null text both count as a missing part.
    char* text = nullptr;
    if (curl_url_get(url, part, &text, flags) != CURLUE_OK || text == nullptr) return std::nullopt;
    std::string result = text;
    curl_free(text);
    return result;
}

bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

// The value of one hex digit in either case, or -1 for any other character, which percentDecoded
// takes as malformed input.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// scheme://host:port/ of a parsed URL, in small letters: names of hosts
// are the same in any case.
std::string originOf(CURLU* url) {
    (void)curl_url_set(url, CURLUPART_USER, nullptr, 0);
    (void)curl_url_set(url, CURLUPART_PATH, "/", 0);
    (void)curl_url_set(url, CURLUPART_QUERY, nullptr, 0);
    (void)curl_url_set(url, CURLUPART_FRAGMENT, nullptr, 0);
    std::string origin = partOf(url, CURLUPART_URL, CURLU_DEFAULT_PORT).value_or("");
    for (char& c : origin) c = asciiLower(c);
    return origin;
}

// An empty path becomes "/", and one that already ends in a slash is left alone.
std::string withSlash(std::string path) {
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

}  // namespace

bool isLoopbackHost(std::string_view host) {
    if (host == "localhost" || host == "[::1]") return true;
    in_addr address{};
    const std::string text(host);
    if (inet_pton(AF_INET, text.c_str(), &address) != 1) return false;
    return (ntohl(address.s_addr) >> 24) == 127;
}

std::string percentEncoded(std::string_view name) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string result;
    for (const char c : name) {
        // Unsigned, because a negative char would give a negative index into `hex`. The byte 0xC3
        // becomes %C3.
        const auto byte = static_cast<unsigned char>(c);
        if (isUnreserved(byte) || byte == '@') {
            result += c;
        } else {
            result += '%';
            result += hex[byte >> 4];
            result += hex[byte & 0x0F];
        }
    }
    return result;
}

std::optional<std::string> percentDecoded(std::string_view text) {
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            result += text[i];
            continue;
        }
        // Both digits must lie inside the text: "%4" has size 2, and 0 + 2 >= 2 refuses it, while
        // "%41" has size 3 and goes on.
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = hexValue(text[i + 1]);
        const int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        result += static_cast<char>(high * 16 + low);
        // Steps over the two digits; the loop's own ++i steps over the '%'. "%41" gives 4 * 16 + 1
        // = 65, the letter A.
        i += 2;
    }
    return result;
}

std::variant<CollectionUrl, UrlProblem> checkCollectionUrl(std::string_view text, bool insecureHttp) {
    UrlHandle url(curl_url());
    if (!url) throw std::bad_alloc();
    const std::string given(text);
    // Only absolute URLs of the two schemes; no guessing of a scheme.
    if (curl_url_set(url.get(), CURLUPART_URL, given.c_str(), 0) != CURLUE_OK)
        return UrlProblem{"keine g\u00FCltige URL"};  // not a valid URL
    const std::string scheme = partOf(url.get(), CURLUPART_SCHEME).value_or("");
    if (scheme != "https" && scheme != "http")
        return UrlProblem{"die URL muss mit https:// beginnen"};  // must begin with https://
    if (partOf(url.get(), CURLUPART_PASSWORD))
        // a password belongs in ~/.netrc, not on the command line
        return UrlProblem{"kein Passwort in der URL: es geh\u00F6rt in ~/.netrc"};
    if (partOf(url.get(), CURLUPART_QUERY) || partOf(url.get(), CURLUPART_FRAGMENT))
        return UrlProblem{"die URL eines Kalenders hat weder ? noch #"};  // neither ? nor #
    const std::string host = partOf(url.get(), CURLUPART_HOST).value_or("");
    if (scheme == "http" && !insecureHttp && !isLoopbackHost(host))
        // http:// only to this machine, unless --insecure-http
        return UrlProblem{"http:// nur zu diesem Rechner (127.0.0.1, localhost); sonst https:// oder --insecure-http"};

    const std::optional<std::string> path = partOf(url.get(), CURLUPART_PATH);
    const std::optional<std::string> decoded = percentDecoded(path.value_or("/"));
    if (!decoded) return UrlProblem{"keine g\u00FCltige URL"};
    // The path goes back still encoded, with only the slash added, since `url` is what requests
    // use. The decoded form is kept apart in `path` for comparisons.
    if (curl_url_set(url.get(), CURLUPART_PATH, withSlash(path.value_or("/")).c_str(), 0) != CURLUE_OK)
        return UrlProblem{"keine g\u00FCltige URL"};
    CollectionUrl collection;
    // The order matters from here: `url` is read while the user part is still in the handle,
    // `shown` after it is removed, and the origin last because originOf overwrites the path.
    collection.url = partOf(url.get(), CURLUPART_URL).value_or("");
    collection.path = withSlash(*decoded);
    (void)curl_url_set(url.get(), CURLUPART_USER, nullptr, 0);
    collection.shown = partOf(url.get(), CURLUPART_URL).value_or("");
    collection.origin = originOf(url.get());
    return collection;
}

// Plain joining is enough because checkCollectionUrl makes `url` end in '/'.
std::string memberUrl(const CollectionUrl& collection, std::string_view name) {
    return collection.url + percentEncoded(name);
}

std::string memberPath(const CollectionUrl& collection, std::string_view name) {
    std::string path;
    std::size_t start = 0;
    // The collection's path segment by segment, each encoded again.
    while (start < collection.path.size()) {
        // A slash is always found because `path` ends in one; without it `start` would wrap round
        // to 0 and the loop would not end. "/cal/me/" gives an empty segment, then "cal" and "me",
        // each followed by its slash.
        const std::size_t slash = collection.path.find('/', start);
        path += percentEncoded(collection.path.substr(start, slash - start)) + "/";
        start = slash + 1;
    }
    return path + percentEncoded(name);
}

// An href that cannot be parsed or decoded, or that lies elsewhere, gives the default HrefPlace:
// not the collection and no member.
HrefPlace placeOf(const CollectionUrl& collection, std::string_view href) {
    HrefPlace place;
    UrlHandle url(curl_url());
    if (!url) throw std::bad_alloc();
    const std::string given(href);
    // The collection's URL is set first so that the parser resolves a relative href against it; an
    // absolute one replaces it.
    if (curl_url_set(url.get(), CURLUPART_URL, collection.url.c_str(), 0) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_URL, given.c_str(), 0) != CURLUE_OK)
        return place;
    // Read before originOf below, which resets the handle's path to "/".
    const std::optional<std::string> path = percentDecoded(partOf(url.get(), CURLUPART_PATH).value_or(""));
    // Another server's href is nothing of this collection's.
    if (!path || originOf(url.get()) != collection.origin) return place;
    // A server may name the collection without its last slash, so the slash is added before
    // comparing.
    if (withSlash(*path) == collection.path) {
        place.collectionItself = true;
        return place;
    }
    // The trailing slash in the prefix keeps a neighbour out: "/cal/me2/a.ics" does not start with
    // "/cal/me/".
    if (!path->starts_with(collection.path)) return place;
    const std::string rest = path->substr(collection.path.size());
    // A further slash means something deeper, not a direct member: below "/cal/me/", "a.ics" is
    // taken and "sub/a.ics" is not.
    if (!rest.empty() && rest.find('/') == std::string::npos) place.member = rest;
    return place;
}

}  // namespace zwrk::caldav
