// SPDX-License-Identifier: MIT
#include "binary_run.hpp"

#include <cerrno>
#include <cstring>

#include <sched.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "support/child_process.hpp"
#include "support/preload.hpp"

extern char** environ;

namespace zwrk::hardening {

namespace {

// The child's own steps before the binary, made after the fork: only calls
// that are safe in a child of a possibly threaded process.
int prepareChild(const BinaryRun& how, const std::string& folder, const testing::Nobody& nobody) {
    if (how.readOnlyMount) {
        // A namespace of its own, so that the mount ends with the child.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
            return cannotMount;
        // The working folder was entered before the mount: enter it anew.
        if (::chdir(folder.c_str()) != 0) return cannotExec;
        // Even root may not write there now, or the mount proves nothing.
        if (::access(".", W_OK) == 0 || errno != EROFS) return cannotMount;
    }
    // Nothing but the three standard streams crosses into the binary.
    ::syscall(SYS_close_range, 3U, ~0U, 0U);
    if (how.asNobody && !testing::becomeNobody(nobody)) return cannotDrop;
    return 0;
}

}  // namespace

BinaryResult run(const BinaryRun& how) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        if (how.preload && std::strncmp(*e, "LD_PRELOAD=", 11) == 0) continue;
        env.emplace_back(*e);
    }
    for (const std::string& e : how.environment) env.push_back(e);
    if (how.preload) env.push_back("LD_PRELOAD=" + testing::preloadable(how.preload->string()));
    const std::string folder = how.folder.string();
    const testing::Nobody nobody = testing::lookUpNobody();

    testing::ChildStreams streams;
    streams.timeout = how.timeout;
    const testing::ChildEnd end = testing::runProgram({how.binary.string()}, folder, env, streams,
                                                      [&] { return prepareChild(how, folder, nobody); });
    BinaryResult result;
    result.exitCode = end.exitCode;
    result.out = end.out;
    result.err = end.err;
    return result;
}

}  // namespace zwrk::hardening
