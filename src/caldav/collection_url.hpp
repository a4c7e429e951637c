// SPDX-License-Identifier: MIT
#pragma once
// The URL of the calendar collection that --caldav keeps, and the names of
// its members. URLs are taken apart by libcurl's URL parser.

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace zwrk::caldav {

struct CollectionUrl {
    std::string url;     // as the requests go to it, ending in '/'; a user part stays for the netrc lookup
    std::string shown;   // for messages: the same without a user part
    std::string origin;  // scheme://host:port, as the parser writes it
    std::string path;    // percent-decoded, ending in '/'
};

// Why a URL is not taken, in German, for a usage error.
struct UrlProblem {
    std::string message;
};

// https:// anywhere; http:// only to a loopback address unless `insecureHttp`
// (the password would cross the network in clear). A password in the URL is
// refused: the command line is visible to every user of the machine.
[[nodiscard]] std::variant<CollectionUrl, UrlProblem> checkCollectionUrl(std::string_view text, bool insecureHttp);

// localhost, 127.0.0.0/8 or ::1, as the URL parser writes the host.
[[nodiscard]] bool isLoopbackHost(std::string_view host);

// A member's name in a path: every byte but the unreserved ones and '@' as
// %XX.
[[nodiscard]] std::string percentEncoded(std::string_view name);
// Nothing when a '%' is not followed by two hex digits.
[[nodiscard]] std::optional<std::string> percentDecoded(std::string_view text);

// The URL of the member `name` (not yet encoded).
[[nodiscard]] std::string memberUrl(const CollectionUrl& collection, std::string_view name);
// Its path, as a request body names it.
[[nodiscard]] std::string memberPath(const CollectionUrl& collection, std::string_view name);

// What an href of the server's answers names, resolved against the collection.
struct HrefPlace {
    bool collectionItself = false;
    std::optional<std::string> member;  // the decoded name of a direct member resource
};
[[nodiscard]] HrefPlace placeOf(const CollectionUrl& collection, std::string_view href);

}  // namespace zwrk::caldav
