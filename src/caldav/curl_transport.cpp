// SPDX-License-Identifier: MIT
#include "caldav/curl_transport.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <new>
#include <thread>

#include "caldav/multistatus.hpp"

namespace zwrk::caldav {

namespace {

// Slower than one byte a second for a minute, or no connection after half
// a minute, counts as no answer; so does an answer that drips on beyond
// the request's time limit.
constexpr long connectSeconds = 30;
constexpr long lowSpeedSeconds = 60;

struct HeaderList {
    curl_slist* list = nullptr;
    HeaderList() = default;
    HeaderList(const HeaderList&) = delete;
    HeaderList& operator=(const HeaderList&) = delete;
    ~HeaderList() { curl_slist_free_all(list); }
    void add(const std::string& header) {
        curl_slist* longer = curl_slist_append(list, header.c_str());
        if (longer == nullptr) throw std::bad_alloc();
        list = longer;
    }
};

// The answer as it comes, up to the cap: beyond it the transfer ends.
struct Answer {
    std::string body;
    bool tooLarge = false;
    std::string statusLine;  // of the last response, after any 1xx
};

std::size_t collect(char* data, std::size_t size, std::size_t count, void* into) {
    auto* answer = static_cast<Answer*>(into);
    if (size * count > largestAnswer - answer->body.size()) {
        answer->tooLarge = true;
        return 0;
    }
    answer->body.append(data, size * count);
    return size * count;
}

std::size_t header(char* data, std::size_t size, std::size_t count, void* into) {
    const std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) static_cast<Answer*>(into)->statusLine = line;
    return size * count;
}

// "30 Minuten", "4 Sekunden": how long a limit is.
std::string durationText(std::chrono::milliseconds limit) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limit).count();
    if (seconds >= 60 && seconds % 60 == 0) return std::to_string(seconds / 60) + " Minuten";
    return std::to_string(seconds) + " Sekunden";
}

// The Retry-After header: seconds, or the moment as an HTTP date.
std::optional<std::chrono::seconds> retryAfterOf(const char* value) {
    std::string_view text = value;
    if (!text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos)
        return std::chrono::seconds(text.size() > 9 ? 999999999 : std::stol(std::string(text)));
    const std::time_t when = curl_getdate(value, nullptr);
    if (when < 0) return std::nullopt;
    return std::chrono::seconds(std::max<std::time_t>(0, when - std::time(nullptr)));
}

bool hasControlBytes(std::string_view text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

// Why no answer came, in German, with the exit code that tells a timer
// whether to try again.
TransportFailure failureOf(CURLcode code) {
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
            return {exitUnavailable, "der Name des Servers ist unbekannt (DNS)"};  // unknown name
        case CURLE_COULDNT_RESOLVE_PROXY:
            return {exitUnavailable, "der Name des Proxys ist unbekannt (DNS)"};
        case CURLE_COULDNT_CONNECT:
            // no connection: refused or unreachable
            return {exitUnavailable, "keine Verbindung zum Server (Verbindung abgelehnt oder Netz nicht erreichbar)"};
        case CURLE_PEER_FAILED_VERIFICATION:
            // TLS: the certificate is not trusted or not the server's
            return {exitUnavailable,
                    "TLS: das Zertifikat des Servers ist nicht vertrauensw\u00FCrdig oder nicht seins"};
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_USE_SSL_FAILED:
            return {exitUnavailable, "TLS: keine sichere Verbindung zum Server"};  // no secure connection
        case CURLE_SSL_CACERT_BADFILE:
            // the CA file cannot be read
            return {exitUnavailable, "TLS: die Datei der CA-Zertifikate ist nicht zu lesen"};
        case CURLE_OPERATION_TIMEDOUT:
            // no answer in time; a later run tries again
            return {exitTemporaryFailure,
                    "der Server antwortet nicht rechtzeitig; ein sp\u00E4terer Lauf versucht es wieder"};
        case CURLE_GOT_NOTHING:
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_PARTIAL_FILE:
            // the connection broke off; a later run tries again
            return {exitTemporaryFailure,
                    "die Verbindung zum Server brach ab; ein sp\u00E4terer Lauf versucht es wieder"};
        case CURLE_OUT_OF_MEMORY:
            throw std::bad_alloc();
        default:
            return {exitUnavailable,
                    std::string("keine Antwort vom Server (libcurl: ") + curl_easy_strerror(code) + ")"};
    }
}

}  // namespace

struct CurlTransport::Handle {
    CURL* curl = nullptr;
};

CurlTransport::CurlTransport(std::string netrc, const TimeLimits& limits)
    : handle_(std::make_unique<Handle>()),
      netrc_(std::move(netrc)),
      limits_(limits),
      deadline_(std::chrono::steady_clock::now() + limits.run) {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) throw std::bad_alloc();
    handle_->curl = curl_easy_init();
    if (handle_->curl == nullptr) {
        curl_global_cleanup();
        throw std::bad_alloc();
    }
}

CurlTransport::~CurlTransport() {
    curl_easy_cleanup(handle_->curl);
    curl_global_cleanup();
}

HttpResult CurlTransport::send(const HttpRequest& request) {
    // A header line that holds a line end would make a second request.
    for (const std::string& line : request.headers)
        if (hasControlBytes(line)) return TransportFailure{exitUnavailable, "ung\u00FCltige Kopfzeile einer Anfrage"};
    lastUrl_ = request.url;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
    // the sync takes longer than ...; a later run goes on with it
    const TransportFailure tooLong{
        exitTemporaryFailure,
        "der Abgleich dauert l\u00E4nger als " + durationText(limits_.run) + "; ein sp\u00E4terer Lauf setzt ihn fort"};
    if (left <= std::chrono::milliseconds(0)) return tooLong;
    CURL* curl = handle_->curl;
    // The same handle for every request keeps the connection open; the
    // reset keeps nothing else of the request before.
    curl_easy_reset(curl);
    HeaderList headers;
    for (const std::string& line : request.headers) headers.add(line);
    // No "Expect: 100-continue" pause before a body.
    headers.add("Expect:");
    Answer answer;
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "zwrk-birthdays");
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, connectSeconds);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, lowSpeedSeconds);
    const std::chrono::milliseconds timeout = std::min(limits_.request, left);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<long long>(1, timeout.count())));
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(largestAnswer));
    // Answers compressed where the server can (Radicale's listing of 5000
    // events in 0.2 MB instead of 1.2 MB); the cap is on what they unpack
    // to, as the unpacked answer is what collect() holds.
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    // The login: the URL's user with netrc's password for that host, or
    // netrc's first login for the host. Basic, so that each request goes
    // once; plain http only reaches here for loopback or --insecure-http.
    curl_easy_setopt(curl, CURLOPT_NETRC, static_cast<long>(CURL_NETRC_OPTIONAL));
    curl_easy_setopt(curl, CURLOPT_NETRC_FILE, netrc_.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
    if (const char* authorities = std::getenv(caFileVariable); authorities != nullptr && *authorities != '\0')
        curl_easy_setopt(curl, CURLOPT_CAINFO, authorities);
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    if (!request.body.empty() || request.method == "PUT") {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    }
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.list);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, header);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &answer);
    const auto start = std::chrono::steady_clock::now();
    const CURLcode code = curl_easy_perform(curl);
    if (answer.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
        // the server's answer is larger than 64 MiB
        return TransportFailure{exitUnavailable, "die Antwort des Servers ist gr\u00F6\u00DFer als 64 MiB"};
    if (code == CURLE_OPERATION_TIMEDOUT && timeout < limits_.request) return tooLong;
    if (code != CURLE_OK) return failureOf(code);
    HttpResponse response;
    response.took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
    response.body = std::move(answer.body);
    response.reason = reasonOfLine(answer.statusLine);
    curl_header* found = nullptr;
    if (curl_easy_header(curl, "ETag", 0, CURLH_HEADER, -1, &found) == CURLHE_OK && found != nullptr)
        response.etag = found->value;
    if (curl_easy_header(curl, "Retry-After", 0, CURLH_HEADER, -1, &found) == CURLHE_OK && found != nullptr)
        response.retryAfter = retryAfterOf(found->value);
    return response;
}

bool CurlTransport::pause(std::chrono::seconds wait) {
    if (std::chrono::steady_clock::now() + wait >= deadline_) return false;
    std::this_thread::sleep_for(wait);
    return true;
}

std::optional<std::string> CurlTransport::loginProblem() const {
    CURLU* url = curl_url();
    if (url == nullptr) throw std::bad_alloc();
    std::optional<std::string> problem;
    char* host = nullptr;
    char* user = nullptr;
    if (curl_url_set(url, CURLUPART_URL, lastUrl_.c_str(), 0) == CURLUE_OK &&
        curl_url_get(url, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
        (void)curl_url_get(url, CURLUPART_USER, &user, CURLU_URLDECODE);
        problem = netrcLoginProblem(netrc_, host, user != nullptr ? user : "");
    }
    curl_free(host);
    curl_free(user);
    curl_url_cleanup(url);
    return problem;
}

}  // namespace zwrk::caldav
