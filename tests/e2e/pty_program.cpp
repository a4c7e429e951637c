// SPDX-License-Identifier: MIT
#include "pty_program.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "harness.hpp"

namespace zwrk::e2e {

namespace {

// Starts the binary on a new pseudo-terminal and lets a test drive and watch it. The constructor
// forks the program onto the slave side; a reader thread then collects what arrives at the master
// in output_, under mutex_, and may type answers to queries. The waiting methods poll with a
// deadline, looking at that output, the terminal's queues or the program's /proc entries.
// running() collects the exit status and sets reaped_, on which the destructor relies. The reader
// must be joined before the master is closed.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> p;
    // These point into the strings' own buffers, so the strings must stay alive and unchanged
    // until execve has taken them.
    for (std::string& s : strings) p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

// A process that is gone gives an empty string, which sleepsIn() takes as false and bytesRead() as
// -1.
std::string readProc(pid_t pid, const char* name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The condition is tested before the clock, so it runs at least once, even with a deadline of
// zero.
template <typename Condition>
bool pollUntil(Condition ok, std::chrono::milliseconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        if (ok()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(1ms);  // polling interval, bounded by the deadline
    }
}

// The answers a terminal gives, each in two parts.
struct Answer {
    const char* query;
    // The cut falls inside the sequence: the cursor answer arrives as ESC [ 1 and then 2;1R,
    // together row 12, column 1.
    const char* first;
    const char* second;
};
constexpr Answer answers[] = {
    {"\x1b[6n", "\x1b[1", "2;1R"},   // cursor position
    {"\x1b[c", "\x1b[?62;", "22c"},  // device attributes
    {"\x1b[0c", "\x1b[?62;", "22c"},
    {"\x1b[>c", "\x1b[>41;", "380;0c"},                       // secondary device attributes
    {"\x1b]11;?\x07", "\x1b]11;rgb:0000/", "0000/0000\x07"},  // background colour
    {"\x1b]11;?\x1b\\", "\x1b]11;rgb:0000/", "0000/0000\x1b\\"},
};

}  // namespace

PtyProgram::PtyProgram(const std::filesystem::path& dir, const PtyOptions& options)
    : answerLate_(options.answerLate), neverRead_(options.neverRead) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(options.rows);
    size.ws_col = static_cast<unsigned short>(options.columns);
    char name[256] = {};
    if (::openpty(&master_, &slave_, name, nullptr, &size) != 0) throw std::runtime_error("openpty");
    slaveName_ = name;
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave_, F_SETFD, FD_CLOEXEC);

    std::vector<std::string> argv = {binary()};
    argv.insert(argv.end(), options.arguments.begin(), options.arguments.end());
    std::vector<std::string> env = {"TERM=xterm-256color", "LC_ALL=C.UTF-8", "HOME=/tmp"};
    for (const char* variable : {"PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (const char* value = std::getenv(variable)) env.push_back(std::string(variable) + "=" + value);
    for (const std::string& variable : options.environment) {
        const std::string name = variable.substr(0, variable.find('=') + 1);
        std::erase_if(env, [&](const std::string& e) { return e.compare(0, name.size(), name) == 0; });
        env.push_back(variable);
    }
    std::vector<char*> args = pointers(argv);
    std::vector<char*> envp = pointers(env);
    const std::string where = dir.string();
    const bool controlling = options.controlling;
    const int slave = slave_;
    const rlim_t addressSpace = static_cast<rlim_t>(options.addressSpaceKiB) * 1024;

    // Read before the fork: once the program runs, it changes them.
    ::tcgetattr(slave_, &modesAtStart_);
    type(options.typedAhead);
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
        // Only async-signal-safe calls until exec.
        ::setsid();
        if (controlling) ::ioctl(slave, TIOCSCTTY, 0);
        for (int fd = 0; fd <= 2; ++fd) ::dup2(slave, fd);
        const rlimit noCore{0, 0};  // the deadly signals would leave core files
        ::setrlimit(RLIMIT_CORE, &noCore);
        if (addressSpace != 0) {
            const rlimit memory{addressSpace, addressSpace};
            ::setrlimit(RLIMIT_AS, &memory);
        }
        // The signals as a shell's fresh job has them, whatever the test runner ignores.
        struct sigaction standard {};
        standard.sa_handler = SIG_DFL;
        for (int s = 1; s < NSIG; ++s) ::sigaction(s, &standard, nullptr);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        if (::chdir(where.c_str()) == 0) ::execve(args[0], args.data(), envp.data());
        ::_exit(127);
    }
    if (!neverRead_) reader_ = std::thread([this] { pump(); });
}

PtyProgram::~PtyProgram() {
    // A reaped pid may already belong to another process, so it must not be signalled.
    if (!reaped_) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    stop_ = true;
    if (reader_.joinable()) reader_.join();
    if (master_ >= 0) ::close(master_);
    ::close(slave_);
}

void PtyProgram::pump() {
    std::size_t answered = 0;  // output up to here was looked at for queries
    while (!stop_) {
        ++rounds_;
        pollfd p{master_, POLLIN, 0};
        if (::poll(&p, 1, 10) <= 0 || (p.revents & POLLIN) == 0) {
            if (p.revents & (POLLHUP | POLLERR)) std::this_thread::sleep_for(10ms);
            continue;
        }
        ++rounds_;
        char buffer[4096];
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n <= 0) continue;
        {
            const std::lock_guard lock(mutex_);
            output_.append(buffer, static_cast<std::size_t>(n));
        }
        if (!answerLate_) continue;
        const std::string seen = output();
        for (const Answer& a : answers) {
            const std::size_t at = seen.find(a.query, answered);
            if (at == std::string::npos) continue;
            std::this_thread::sleep_for(500ms);  // long after any wait for an answer
            answer(a.first, a.second);
            answered = std::max(answered, at + std::strlen(a.query));
        }
        // A query may be cut between two reads: its start is looked at again.
        answered = std::max(answered, seen.size() > 8 ? seen.size() - 8 : std::size_t{0});
    }
}

// The second part follows as soon as the program has read the first, with
// no pause of its own that the short wait for the rest of a string could
// run out in. Runs on the reader's thread, which leaves the exit status alone.
void PtyProgram::answer(const char* first, const char* second) {
    const long target = bytesRead() + static_cast<long>(std::strlen(first));
    type(first);
    const auto end = std::chrono::steady_clock::now() + patience;
    while (!stop_ && bytesRead() >= 0 && bytesRead() < target && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(1ms);  // polling interval, bounded by the deadline
    type(second);
}

// A write may take only part of the bytes, so the rest is sent in further rounds. Other errors end
// it silently, as after hangUp(), when master_ is -1.
void PtyProgram::type(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(master_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

std::string PtyProgram::output() {
    const std::lock_guard lock(mutex_);
    return output_;
}

bool PtyProgram::waitForOutput(const std::string& text, std::chrono::milliseconds deadline) {
    return pollUntil([&] { return output().find(text) != std::string::npos; }, deadline);
}

bool PtyProgram::waitForOutputOrExit(const std::string& text, std::chrono::milliseconds deadline) {
    return pollUntil([&] { return !running() || output().find(text) != std::string::npos; }, deadline);
}

std::vector<unsigned long> PtyProgram::sleepingCall() {
    // "number arg1 ... arg6 stack pc" while the program sleeps in a system
    // call, "running" while it runs.
    std::istringstream now(readProc(pid_, "syscall"));
    std::vector<unsigned long> call;
    std::string field;
    while (call.size() < 7 && now >> field) {
        char* end = nullptr;
        const unsigned long value = std::strtoul(field.c_str(), &end, 0);
        if (end == field.c_str() || *end != '\0') return {};
        call.push_back(value);
    }
    return call.size() == 7 ? call : std::vector<unsigned long>{};
}

bool PtyProgram::sleepsIn(long call) {
    const std::vector<unsigned long> now = sleepingCall();
    return !now.empty() && now[0] == static_cast<unsigned long>(call);
}

bool PtyProgram::inKeyWait(bool limited) {
    // ppoll(fds, count, time limit, mask, mask size): the key wait passes a
    // time limit only while it waits for the rest of a sequence.
    const std::vector<unsigned long> now = sleepingCall();
    int unread = 0;
    return !now.empty() && now[0] == static_cast<unsigned long>(SYS_ppoll) && (now[3] != 0) == limited &&
           ::ioctl(slave_, FIONREAD, &unread) == 0 && unread == 0;
}

// An ended program does not wait again: no need to wait out the deadline.
bool PtyProgram::waitUntilWaiting(std::chrono::milliseconds deadline) {
    return pollUntil([&] { return !running() || inKeyWait(false); }, deadline) && running();
}

bool PtyProgram::waitUntilWaitingForTheRest(std::chrono::milliseconds deadline) {
    return pollUntil([&] { return !running() || inKeyWait(true); }, deadline) && running();
}

bool PtyProgram::waitUntilTaken(int signal, std::chrono::milliseconds deadline) {
    // The masks of the signals pending for the thread and for the process.
    const auto pending = [&] {
        std::istringstream status(readProc(pid_, "status"));
        for (std::string line; std::getline(status, line);) {
            if (!line.starts_with("SigPnd:") && !line.starts_with("ShdPnd:")) continue;
            const unsigned long long mask = std::strtoull(line.c_str() + 7, nullptr, 16);
            if ((mask >> (signal - 1)) & 1) return true;
        }
        return false;
    };
    // The kill woke the program: it sleeps in the key wait again only once
    // its handler has run.
    return pollUntil([&] { return !running() || (!pending() && inKeyWait(false)); }, deadline);
}

bool PtyProgram::waitUntilWriting(std::chrono::milliseconds deadline) {
    return pollUntil([&] { return !running() || sleepsIn(SYS_write); }, deadline) && running();
}

long PtyProgram::bytesRead() {
    const std::string io = readProc(pid_, "io");
    const std::size_t at = io.find("rchar: ");
    // Skips the 7 characters of the label: "rchar: 4096" gives 4096.
    return at == std::string::npos ? -1 : std::atol(io.c_str() + at + 7);
}

bool PtyProgram::waitUntilRead(long total, std::chrono::milliseconds deadline) {
    // Also true when the program ended before reading that much.
    return pollUntil([&] { return !running() || bytesRead() >= total; }, deadline);
}

// Takes the bytes out of the queue, so a second call does not return them again.
std::string PtyProgram::unreadInput() {
    // Non-canonical for a moment, so that a line without its end counts too.
    termios saved{};
    if (::tcgetattr(slave_, &saved) != 0) return {};
    termios raw = saved;
    raw.c_lflag &= static_cast<tcflag_t>(~ICANON);
    // With both at zero, read returns 0 on an empty queue instead of blocking, which ends the loop
    // below.
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(slave_, TCSANOW, &raw);
    std::string left;
    char buffer[256];
    for (ssize_t n; (n = ::read(slave_, buffer, sizeof buffer)) > 0;) left.append(buffer, static_cast<std::size_t>(n));
    ::tcsetattr(slave_, TCSANOW, &saved);
    return left;
}

termios PtyProgram::modes() {
    termios now{};
    ::tcgetattr(slave_, &now);
    return now;
}

bool PtyProgram::stopOutput() {
    type("\x13");  // ^S
    // The terminal's line discipline takes the ^S a moment later; a probe
    // write that does not go through says it has.
    const int probe = ::open(slaveName_.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (probe < 0) return false;
    const bool stopped = pollUntil(
        [&] {
            const ssize_t n = ::write(probe, "", 1);
            return n < 0 && errno == EAGAIN;
        },
        patience);
    ::close(probe);
    return stopped;
}

void PtyProgram::startOutput() { type("\x11"); }  // ^Q

void PtyProgram::hangUp() {
    stop_ = true;
    // The reader must be finished before the close, or it could poll a descriptor number that has
    // been reused.
    if (reader_.joinable()) reader_.join();
    ::close(master_);
    master_ = -1;
}

bool PtyProgram::running() {
    // Once reaped, another waitpid would fail and look like a program still running.
    if (reaped_) return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) != pid_) return true;
    reaped_ = true;
    if (WIFEXITED(status)) exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) signal = WTERMSIG(status);
    return false;
}

bool PtyProgram::waitForExit(std::chrono::milliseconds deadline) {
    if (!pollUntil([&] { return !running(); }, deadline)) return false;
    // Everything the program wrote is taken in before anyone looks at it.
    if (master_ >= 0 && !stop_ && !neverRead_) {
        (void)pollUntil(
            [&] {
                int pending = 0;
                return ::ioctl(master_, FIONREAD, &pending) != 0 || pending == 0;
            },
            deadline);
        // An empty queue does not mean the last bytes are in output_ yet. The reader counts at the
        // top of its loop and again before a read, so two more counts include a loop start, which
        // comes after the append.
        const long seen = rounds_;
        (void)pollUntil([&] { return rounds_ >= seen + 2; }, deadline);
    }
    return true;
}

bool sameModes(const termios& a, const termios& b) {
    // Compared field by field, leaving out the line discipline, separate speed fields and any
    // padding.
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

}  // namespace zwrk::e2e
