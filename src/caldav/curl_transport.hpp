// SPDX-License-Identifier: MIT
#pragma once
// HTTP(S) with libcurl: TLS verified against the system's certificates,
// the login only from ~/.netrc, no redirect followed, nothing but http and
// https, every request and the whole run within their time limits, and no
// answer larger than the cap.

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "caldav/netrc.hpp"
#include "caldav/time_limits.hpp"
#include "caldav/transport.hpp"

namespace zwrk::caldav {

// The environment variable that names a file of CA certificates to trust
// instead of the system's: for a server with a certificate of its own
// authority (a home server, the tests' own). Verification stays on.
inline constexpr const char* caFileVariable = "ZWRK_CALDAV_CA_FILE";

// No answer of the server is taken beyond this: a larger one (or an
// endless one) ends the run with 69 before it is held whole.
inline constexpr std::size_t largestAnswer = std::size_t{64} * 1024 * 1024;

class CurlTransport final : public Transport {
public:
    // `netrc`: the file checked with netrcProblem. The run's time starts now.
    CurlTransport(std::string netrc, const TimeLimits& limits);
    ~CurlTransport() override;
    CurlTransport(const CurlTransport&) = delete;
    CurlTransport& operator=(const CurlTransport&) = delete;
    HttpResult send(const HttpRequest& request) override;
    bool pause(std::chrono::seconds wait) override;
    // What netrcLoginProblem says for the host and user of the last request.
    [[nodiscard]] std::optional<std::string> loginProblem() const override;

private:
    struct Handle;
    std::unique_ptr<Handle> handle_;
    std::string netrc_;
    TimeLimits limits_;
    std::chrono::steady_clock::time_point deadline_;
    std::string lastUrl_;
};

}  // namespace zwrk::caldav
