// SPDX-License-Identifier: MIT
#include "support/child_process.hpp"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <thread>

namespace zwrk::testing {

// Runs a function or a program in a forked child and brings back its output and how it ended.
// runProgram, runInChild and runUnprivileged all go through runChild, which makes the pipes,
// forks, drains the pipes and then reaps the child, with one deadline for reading and waiting
// together. On the child's side, child() sets up the streams, calls the body and leaves with
// _exit. lookUpNobody belongs before the fork, becomeNobody after it.
Nobody lookUpNobody() {
    Nobody who;
    if (const passwd* nobody = ::getpwnam("nobody")) {
        who.uid = nobody->pw_uid;
        who.gid = nobody->pw_gid;
    }
    return who;
}

// The user goes last: once root is given up, the process may no longer change its groups. Setting
// the real, effective and saved ids together leaves no root id to return to. A false result can
// come after the groups have already changed.
bool becomeNobody(const Nobody& who) {
    return ::setgroups(0, nullptr) == 0 && ::setresgid(who.gid, who.gid, who.gid) == 0 &&
           ::setresuid(who.uid, who.uid, who.uid) == 0 && ::geteuid() != 0;
}

namespace {

// Exit status of a child that could not set up its streams.
constexpr int cannotSetUp = 126;

// _exit does not flush stdio, so a body that uses buffered output must flush it itself or the text
// is lost.
[[noreturn]] void child(const std::function<int()>& body, const ChildStreams& streams, int out, int err) {
    if (!streams.stdinPath.empty()) {
        const int in = ::open(streams.stdinPath.c_str(), O_RDONLY);
        if (in < 0 || ::dup2(in, 0) < 0) ::_exit(cannotSetUp);
    }
    if (streams.stdoutPath) {
        const int file = ::open(streams.stdoutPath->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (file < 0) ::_exit(cannotSetUp);
        out = file;
    }
    // dup2 clears close-on-exec on the copies, so streams 1 and 2 outlive an exec while the pipe
    // ends themselves are closed by it.
    if (::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(cannotSetUp);
    // Stays childThrew when body throws, because the assignment below is then never made.
    int status = childThrew;
    try {
        status = body();
    } catch (...) {
    }
    ::_exit(status);
}

// Reads both pipes until they close or the deadline passes.
void readUntilClosed(int out, int err, ChildEnd& end, std::chrono::steady_clock::time_point deadline) {
    // poll skips entries with a negative descriptor, so -1 marks a finished stream, or a stdout
    // that runChild did not leave open.
    pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        // Worked out anew each round, so that interruptions and steady output cannot stretch the
        // deadline. Less than a millisecond rounds down to 0 and counts as passed.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return;
        const int ready = ::poll(fds, 2, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[4096];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                (i == 0 ? end.out : end.err).append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                fds[i].fd = -1;
            }
        }
    }
}

}  // namespace

// When a pipe or the fork fails, the result has no exit code, signal 0 and timedOut false.
ChildEnd runChild(const std::function<int()>& body, const ChildStreams& streams) {
    ChildEnd end;
    int out[2] = {-1, -1};
    int err[2] = {-1, -1};
    if (::pipe2(out, O_CLOEXEC) != 0) return end;
    if (::pipe2(err, O_CLOEXEC) != 0) {
        ::close(out[0]), ::close(out[1]);
        return end;
    }
    if (streams.closedStdout || streams.stdoutPath) {
        // Nobody reads, or nothing comes. Closed before the fork: a reader
        // that went away only after it would let the child's first writes
        // through, as long as they came before the close.
        ::close(out[0]);
        out[0] = -1;
    }
    std::fflush(nullptr);  // nothing buffered is written twice
    const pid_t pid = ::fork();
    if (pid == 0) child(body, streams, out[1], err[1]);
    ::close(out[1]);
    ::close(err[1]);
    if (pid < 0) {
        if (out[0] >= 0) ::close(out[0]);
        ::close(err[0]);
        return end;
    }

    const auto deadline = std::chrono::steady_clock::now() + streams.timeout;
    // End of file comes only when the last write end is closed, hence the parent's closes above. A
    // grandchild that keeps one open holds this up until the deadline.
    readUntilClosed(out[0], err[0], end, deadline);
    if (out[0] >= 0) ::close(out[0]);
    ::close(err[0]);
    int status = 0;
    // The child may close its output and still run on, so its exit is awaited separately. waitpid
    // comes before the look at the clock, so a child that has already ended keeps its real status
    // even if the deadline is over.
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) return end;
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            // Reaps the killed child so that no zombie stays behind. Its status is not passed on:
            // exitCode stays empty and signal 0.
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            end.timedOut = true;
            return end;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));  // polling for the exit, bounded by the deadline
    }
    if (WIFEXITED(status)) end.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
    return end;
}

ChildEnd runProgram(const std::vector<std::string>& argv, const std::string& dir,
                    const std::vector<std::string>& environment, const ChildStreams& streams,
                    const std::function<int()>& beforeExec) {
    // Everything the exec needs, made before the fork.
    std::vector<std::string> args = argv;
    std::vector<std::string> env = environment;
    // These pointers lead into args and env, whose strings must not change or move until the exec.
    std::vector<char*> argp;
    for (std::string& a : args) argp.push_back(a.data());
    argp.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    return runChild(
        [&] {
            if (!dir.empty() && ::chdir(dir.c_str()) != 0) return 127;
            // Runs in the child, already in dir. A result other than 0 becomes the exit status,
            // and the program is not started.
            if (beforeExec) {
                if (const int failed = beforeExec(); failed != 0) return failed;
            }
            ::execvpe(argp[0], argp.data(), envp.data());
            return 127;
        },
        streams);
}

std::optional<int> runInChild(const std::function<int()>& body, std::chrono::milliseconds timeout) {
    ChildStreams streams;
    streams.stdinPath.clear();
    streams.timeout = timeout;
    const ChildEnd end = runChild(body, streams);
    // What the piece wrote stays visible in the test's output.
    std::fputs(end.out.c_str(), stdout);
    std::fputs(end.err.c_str(), stderr);
    return end.exitCode;
}

std::optional<int> runUnprivileged(const std::function<int()>& body) {
    const Nobody nobody = lookUpNobody();
    // Only root can drop its groups, so for other users becomeNobody would fail and is left out.
    const bool root = ::geteuid() == 0;
    return runInChild([&] {
        if (root && !becomeNobody(nobody)) return childCannotDrop;
        return body();
    });
}

}  // namespace zwrk::testing
