// SPDX-License-Identifier: MIT
#pragma once
// How long a test waits for what it expects before it takes it for a hang.
// A passing test never waits it out, so it is long: a machine with one CPU
// shared with busy neighbours, or a sanitized build, takes many times what
// a fast one does, and a test must hold there as well.

#include <chrono>

namespace zwrk::testing {

inline constexpr std::chrono::milliseconds patience = std::chrono::seconds(60);

}  // namespace zwrk::testing
