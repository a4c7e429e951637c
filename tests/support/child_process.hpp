// SPDX-License-Identifier: MIT
#pragma once
// Child processes for tests, one way for all of them: a piece of a test run
// in a child (to give up root, so that permission bits apply, or to survive
// a call that might hang), and a program run as a script would run it, its
// output captured. The child reports through its exit status and ends with
// _exit, so that nothing of the test framework runs twice.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/patience.hpp"

namespace zwrk::testing {

// User nobody (group nogroup), looked up before a fork: the lookup is no
// call for a child.
struct Nobody {
    uid_t uid = 65534;
    gid_t gid = 65534;
};
[[nodiscard]] Nobody lookUpNobody();
// Gives up root for good: no supplementary groups, then nobody's group and
// user. Safe in a child after fork. False when the process is still root.
[[nodiscard]] bool becomeNobody(const Nobody& who);

// What the child's standard streams are, and how long it may take.
struct ChildStreams {
    std::string stdinPath = "/dev/null";    // empty: ours is passed on
    std::optional<std::string> stdoutPath;  // a file instead of a pipe
    bool closedStdout = false;              // a pipe nobody reads
    std::chrono::milliseconds timeout = patience;
};

struct ChildEnd {
    std::optional<int> exitCode;  // empty: killed by a signal, or past the timeout
    int signal = 0;
    bool timedOut = false;  // then killed
    std::string out;        // standard output, unless it went to a file
    std::string err;
};

// Forks; the child sets up its streams, runs `body` (only calls that are
// safe after a fork) and ends with _exit of what it returns. The parent
// reads the child's output until it ends or the timeout kills it.
[[nodiscard]] ChildEnd runChild(const std::function<int()>& body, const ChildStreams& streams = {});

// argv[0] searched on PATH, run in `dir` with exactly `environment`. Exit
// status 127 when it cannot be run.
[[nodiscard]] ChildEnd runProgram(const std::vector<std::string>& argv, const std::string& dir,
                                  const std::vector<std::string>& environment, const ChildStreams& streams = {},
                                  const std::function<int()>& beforeExec = {});

// Exit statuses of a piece of a test beyond what it returns itself.
inline constexpr int childThrew = 250;
inline constexpr int childCannotDrop = 251;

// The exit status of `body` run in a child, or nothing when the child did
// not end within `timeout` (it is killed then) or died of a signal.
[[nodiscard]] std::optional<int> runInChild(const std::function<int()>& body,
                                            std::chrono::milliseconds timeout = patience);

// Runs `body` in a child as an unprivileged user: as root, the child first
// becomes user nobody; otherwise it stays the user we are. Returns
// childCannotDrop when the child could not give up root. Files the child
// must reach need permissions for others.
[[nodiscard]] std::optional<int> runUnprivileged(const std::function<int()>& body);

}  // namespace zwrk::testing
