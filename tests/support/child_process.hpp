#pragma once
// Runs a piece of a test in a child process: to give up root, so that
// permission bits apply, or to survive a call that might hang. The child
// reports through its exit status and ends with _exit, so that nothing of
// the test framework runs twice.

#include <chrono>
#include <cstdio>
#include <exception>
#include <functional>
#include <optional>
#include <thread>

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zwrk::testing {

// Exit statuses of the child beyond what the body returns.
inline constexpr int childThrew = 250;
inline constexpr int childCannotDrop = 251;

// The exit status of `body` run in a child, or nothing when the child did
// not end within `timeout` (it is killed then) or died of a signal.
inline std::optional<int> runInChild(const std::function<int()>& body,
                                     std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) return std::nullopt;
    if (child == 0) {
        int status = childThrew;
        try {
            status = body();
        } catch (...) {
        }
        ::_exit(status);
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child) break;
        if (done < 0) return std::nullopt;
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!WIFEXITED(status)) return std::nullopt;
    return WEXITSTATUS(status);
}

// Runs `body` in a child as an unprivileged user: as root, the child first
// becomes user nobody (group nogroup, no supplementary groups); otherwise
// it stays the user we are. Returns childCannotDrop when the child could
// not give up root. Files the child must reach need permissions for others.
inline std::optional<int> runUnprivileged(const std::function<int()>& body) {
    uid_t uid = 65534;
    gid_t gid = 65534;
    if (const passwd* nobody = ::getpwnam("nobody")) {
        uid = nobody->pw_uid;
        gid = nobody->pw_gid;
    }
    const bool root = ::geteuid() == 0;
    return runInChild([&] {
        if (root) {
            if (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 || ::setresuid(uid, uid, uid) != 0 ||
                ::geteuid() == 0)
                return childCannotDrop;
        }
        return body();
    });
}

}  // namespace zwrk::testing
