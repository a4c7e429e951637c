// SPDX-License-Identifier: MIT
#pragma once
// The one interface to the network: an HTTP request and its answer. The
// real one is libcurl's (curl_transport.hpp); tests give scripted answers.

#include <string>
#include <variant>
#include <vector>

#include "common/exit_codes.hpp"

namespace zwrk::caldav {

struct HttpRequest {
    std::string method;                // PROPFIND, REPORT, PUT, DELETE
    std::string url;
    std::vector<std::string> headers;  // "Name: value"
    std::string body;
};

struct HttpResponse {
    long status = 0;
    std::string etag;  // the ETag header, quotes kept
    std::string body;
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
};

}  // namespace zwrk::caldav
