// SPDX-License-Identifier: MIT
#pragma once
// The one interface to the network: an HTTP request and its answer. The
// real one is libcurl's (curl_transport.hpp); tests give scripted answers.

#include <chrono>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "common/exit_codes.hpp"

namespace zwrk::caldav {

struct HttpRequest {
    std::string method;  // PROPFIND, REPORT, PUT, DELETE
    std::string url;
    std::vector<std::string> headers;  // "Name: value"
    std::string body;
};

struct HttpResponse {
    long status = 0;
    std::string etag;  // the ETag header, quotes kept
    std::string body;
    std::string reason;                              // the status line's reason phrase, as the server wrote it
    std::optional<std::chrono::seconds> retryAfter;  // the Retry-After header, from now
    std::chrono::milliseconds took{0};               // from the request's start to the answer's last byte
};

// The request never got an answer: why, in German, and the exit code that
// says so (unreachable 69, a timeout 75, ...).
struct TransportFailure {
    ExitCode code = exitUnavailable;
    std::string reason;
};

using HttpResult = std::variant<HttpResponse, TransportFailure>;

class Transport {
public:
    virtual ~Transport() = default;
    virtual HttpResult send(const HttpRequest& request) = 0;
    // Waits as long as a server asked; false, without waiting, when the
    // run would then take longer than it may.
    virtual bool pause(std::chrono::seconds wait) = 0;
    // Why the server may have refused the login (401), in German, as far
    // as this side can tell: no credentials for it, say.
    [[nodiscard]] virtual std::optional<std::string> loginProblem() const { return std::nullopt; }
};

}  // namespace zwrk::caldav
