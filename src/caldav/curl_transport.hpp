// SPDX-License-Identifier: MIT
#pragma once
// HTTP(S) with libcurl: TLS verified against the system's certificates,
// the login only from ~/.netrc, no redirect followed, nothing but http and
// https.

#include <memory>
#include <optional>
#include <string>

#include "caldav/transport.hpp"

namespace zwrk::caldav {

// The environment variable that names a file of CA certificates to trust
// instead of the system's: for a server with a certificate of its own
// authority (a home server, the tests' own). Verification stays on.
inline constexpr const char* caFileVariable = "ZWRK_CALDAV_CA_FILE";

// The netrc the login comes from: $HOME/.netrc (the password database's
// home without HOME).
[[nodiscard]] std::string netrcPath();

// Why the netrc at `path` must not be used, in German: it can be read or
// written by others than its owner. Nothing when it is fine or missing.
[[nodiscard]] std::optional<std::string> netrcProblem(const std::string& path);

class CurlTransport final : public Transport {
public:
    // `netrc`: the file checked with netrcProblem.
    explicit CurlTransport(std::string netrc);
    ~CurlTransport() override;
    CurlTransport(const CurlTransport&) = delete;
    CurlTransport& operator=(const CurlTransport&) = delete;
    HttpResult send(const HttpRequest& request) override;

private:
    struct Handle;
    std::unique_ptr<Handle> handle_;
    std::string netrc_;
};

}  // namespace zwrk::caldav
