// SPDX-License-Identifier: MIT
#pragma once
// Runs the real zwrk-birthdays binary in a child process, as a user meets
// it from a script: in a given folder, standard input from /dev/null and
// standard output to a pipe, so that it prints the plain text of its screen
// and waits for no key. The child can first become user nobody, take a
// library into the process with LD_PRELOAD, or see its folder through a
// read-only bind mount in a mount namespace of its own.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zwrk::hardening {

struct BinaryRun {
    std::filesystem::path binary;
    std::filesystem::path folder;
    bool asNobody = false;
    bool readOnlyMount = false;  // needs root; the run reports cannotMount otherwise
    std::optional<std::filesystem::path> preload;
    std::vector<std::string> environment;  // NAME=value, added to ours
    std::chrono::seconds timeout{30};
};

// Exit statuses of the child when it could not get as far as the binary.
inline constexpr int cannotMount = 200;
inline constexpr int cannotDrop = 201;
inline constexpr int cannotExec = 127;  // as a shell reports a command it cannot run

struct BinaryResult {
    std::optional<int> exitCode;  // empty: killed by a signal or timed out
    std::string out;
    std::string err;
};

[[nodiscard]] BinaryResult run(const BinaryRun& how);

}  // namespace zwrk::hardening
