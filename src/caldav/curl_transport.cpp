// SPDX-License-Identifier: MIT
#include "caldav/curl_transport.hpp"

#include <curl/curl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <new>

namespace zwrk::caldav {

namespace {

// Slower than one byte a second for a minute, or no connection after half
// a minute, counts as no answer.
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

std::size_t collect(char* data, std::size_t size, std::size_t count, void* into) {
    static_cast<std::string*>(into)->append(data, size * count);
    return size * count;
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
            return {exitUnavailable, "TLS: das Zertifikat des Servers ist nicht vertrauensw\u00FCrdig oder nicht seins"};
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
            return {exitTemporaryFailure, "der Server antwortet nicht rechtzeitig; ein sp\u00E4terer Lauf versucht es wieder"};
        case CURLE_GOT_NOTHING:
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_PARTIAL_FILE:
            // the connection broke off; a later run tries again
            return {exitTemporaryFailure, "die Verbindung zum Server brach ab; ein sp\u00E4terer Lauf versucht es wieder"};
        case CURLE_OUT_OF_MEMORY:
            throw std::bad_alloc();
        default:
            return {exitUnavailable, std::string("keine Antwort vom Server (libcurl: ") + curl_easy_strerror(code) + ")"};
    }
}

}  // namespace

std::string netrcPath() {
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') {
        const passwd* user = getpwuid(getuid());
        home = user != nullptr ? user->pw_dir : "";
    }
    return std::string(home) + "/.netrc";
}

std::optional<std::string> netrcProblem(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) return std::nullopt;
    if ((status.st_mode & (S_IRWXG | S_IRWXO)) == 0) return std::nullopt;
    // readable by others: not used, as curl's users know it
    return path + " ist auch f\u00FCr andere zug\u00E4nglich und wird nicht benutzt; chmod 600 " + path;
}

struct CurlTransport::Handle {
    CURL* curl = nullptr;
};

CurlTransport::CurlTransport(std::string netrc) : handle_(std::make_unique<Handle>()), netrc_(std::move(netrc)) {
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
    CURL* curl = handle_->curl;
    // The same handle for every request keeps the connection open; the
    // reset keeps nothing else of the request before.
    curl_easy_reset(curl);
    HeaderList headers;
    for (const std::string& header : request.headers) headers.add(header);
    // No "Expect: 100-continue" pause before a body.
    headers.add("Expect:");
    HttpResponse response;
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "zwrk-birthdays");
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, connectSeconds);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, lowSpeedSeconds);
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
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response.body);
    const CURLcode code = curl_easy_perform(curl);
    if (code != CURLE_OK) return failureOf(code);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
    curl_header* etag = nullptr;
    if (curl_easy_header(curl, "ETag", 0, CURLH_HEADER, -1, &etag) == CURLHE_OK && etag != nullptr)
        response.etag = etag->value;
    return response;
}

}  // namespace zwrk::caldav
