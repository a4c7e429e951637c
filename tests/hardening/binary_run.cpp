#include "binary_run.hpp"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zwrk::hardening {

namespace {

// Everything the child needs, made before the fork: after it only calls
// that are safe in a child of a possibly threaded process.
struct Prepared {
    std::string binary;
    std::string folder;
    std::vector<std::string> env;
    std::vector<char*> argv;
    std::vector<char*> envp;
    uid_t uid = 65534;
    gid_t gid = 65534;
};

[[noreturn]] void child(const BinaryRun& how, Prepared& p, int outFd, int errFd) {
    if (how.readOnlyMount) {
        // A namespace of its own, so that the mount ends with the child.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(p.folder.c_str(), p.folder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            ::mount(nullptr, p.folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
            ::_exit(cannotMount);
    }
    if (::chdir(p.folder.c_str()) != 0) ::_exit(cannotExec);
    // Even root may not write there now, or the mount proves nothing.
    if (how.readOnlyMount && (::access(".", W_OK) == 0 || errno != EROFS)) ::_exit(cannotMount);
    const int null = ::open("/dev/null", O_RDONLY);
    if (null < 0 || ::dup2(null, 0) < 0 || ::dup2(outFd, 1) < 0 || ::dup2(errFd, 2) < 0) ::_exit(cannotExec);
    // Nothing but the three standard streams crosses into the binary.
    ::syscall(SYS_close_range, 3U, ~0U, 0U);
    if (how.asNobody) {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(p.gid, p.gid, p.gid) != 0 ||
            ::setresuid(p.uid, p.uid, p.uid) != 0 || ::geteuid() == 0)
            ::_exit(cannotDrop);
    }
    ::execve(p.binary.c_str(), p.argv.data(), p.envp.data());
    ::_exit(cannotExec);
}

void drain(int fd, std::string& into, bool& open) {
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0)
        into.append(buffer, static_cast<std::size_t>(n));
    else if (n == 0 || errno != EINTR)
        open = false;
}

}  // namespace

BinaryResult run(const BinaryRun& how) {
    Prepared p;
    p.binary = how.binary.string();
    p.folder = how.folder.string();
    for (char** e = environ; *e != nullptr; ++e) {
        if (how.preload && std::strncmp(*e, "LD_PRELOAD=", 11) == 0) continue;
        p.env.emplace_back(*e);
    }
    for (const std::string& e : how.environment) p.env.push_back(e);
    if (how.preload) p.env.push_back("LD_PRELOAD=" + how.preload->string());
    p.argv = {p.binary.data(), nullptr};
    for (std::string& e : p.env) p.envp.push_back(e.data());
    p.envp.push_back(nullptr);
    if (const passwd* nobody = ::getpwnam("nobody")) {
        p.uid = nobody->pw_uid;
        p.gid = nobody->pw_gid;
    }

    BinaryResult result;
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return result;
    if (::pipe2(err, O_CLOEXEC) != 0) {
        ::close(out[0]), ::close(out[1]);
        return result;
    }
    const pid_t pid = ::fork();
    if (pid == 0) child(how, p, out[1], err[1]);
    ::close(out[1]);
    ::close(err[1]);
    if (pid < 0) {
        ::close(out[0]), ::close(err[0]);
        return result;
    }

    const auto deadline = std::chrono::steady_clock::now() + how.timeout;
    bool outOpen = true, errOpen = true, timedOut = false;
    while (outOpen || errOpen) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd fds[2] = {{outOpen ? out[0] : -1, POLLIN, 0}, {errOpen ? err[0] : -1, POLLIN, 0}};
        if (::poll(fds, 2, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
        if (fds[0].revents != 0) drain(out[0], result.out, outOpen);
        if (fds[1].revents != 0) drain(err[0], result.err, errOpen);
    }
    if (timedOut) ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ::close(out[0]);
    ::close(err[0]);
    if (!timedOut && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    return result;
}

}  // namespace zwrk::hardening
