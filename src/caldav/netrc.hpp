// SPDX-License-Identifier: MIT
#pragma once
// The login comes from ~/.netrc, which libcurl reads; these say what is
// wrong with it, in German, where a run must not use it or a refused
// login needs a reason.

#include <optional>
#include <string>
#include <string_view>

namespace zwrk::caldav {

// The netrc the login comes from: $HOME/.netrc (the password database's
// home without HOME).
[[nodiscard]] std::string netrcPath();

// Why the netrc at `path` must not be used: it can be read or written by
// others than its owner. Nothing when it is fine or missing.
[[nodiscard]] std::optional<std::string> netrcProblem(const std::string& path);

// Why the netrc at `path` gives no login for `host` (and `user`, the URL's,
// when there is one), as libcurl looks for it: "~/.netrc fehlt",
// "~/.netrc hat keinen Eintrag für HOST". Nothing when it has one (or a
// default), so that a refused login lies with the password.
[[nodiscard]] std::optional<std::string> netrcLoginProblem(const std::string& path, std::string_view host,
                                                           std::string_view user);

}  // namespace zwrk::caldav
