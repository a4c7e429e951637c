#include "terminal/tty.hpp"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace zwrk::terminal::tty {

namespace {

// Process-wide state, shared with the signal handlers; these are the
// program's only globals. The handlers read them and call only
// async-signal-safe functions.
volatile std::sig_atomic_t gBreak = 0;    // Ctrl-C seen
volatile std::sig_atomic_t gResumed = 0;  // continued after a stop
volatile std::sig_atomic_t gResized = 0;  // window size changed
volatile std::sig_atomic_t gOpen = 0;     // a session owns the terminal
volatile std::sig_atomic_t gActive = 0;   // the terminal is in the session's state now
int gModesFd = -1;                        // valid while gHaveModes
bool gHaveModes = false;
termios gSaved{};
termios gRaw{};

// The restore bytes, double-buffered: the program fills the idle slot and
// then flips gSlot, so a handler always finds a complete sequence.
struct RestoreSlot {
    char bytes[400];
    std::size_t length;
};
RestoreSlot gRestore[2] = {};
volatile std::sig_atomic_t gSlot = 0;

void writeQuietly(const char* bytes, std::size_t length) {
    while (length > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // a dead terminal is not insisted on
        bytes += n;
        length -= static_cast<std::size_t>(n);
    }
}

void putModesBack() {
    if (gHaveModes) ::tcsetattr(gModesFd, TCSANOW, &gSaved);
}

void restoreFromSignal() {
    if (!gActive) return;
    // A signal can cut a frame short in the middle of a control sequence;
    // CAN makes the terminal drop it before the restore bytes.
    writeQuietly("\x18", 1);
    restoreTerminal();
}

void onBreak(int) { gBreak = 1; }
void onResize(int) { gResized = 1; }

void onContinue(int) {
    if (!gOpen) return;
    if (gHaveModes) ::tcsetattr(gModesFd, TCSANOW, &gRaw);
    gActive = 1;
    gResumed = 1;
}

void raiseDefault(int signal) {
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    ::sigaction(signal, &standard, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
}

void onFatal(int signal) {
    const int savedErrno = errno;
    restoreFromSignal();
    raiseDefault(signal);
    errno = savedErrno;
}

void onStop(int signal);

void install(int signal, void (*handler)(int), bool blockAll) {
    // A signal ignored by whoever started the program (nohup, a background
    // job) stays ignored.
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) return;
    struct sigaction action {};
    action.sa_handler = handler;
    if (blockAll)
        sigfillset(&action.sa_mask);
    else
        sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocking read wakes up
    ::sigaction(signal, &action, nullptr);
}

void onStop(int signal) {
    const int savedErrno = errno;
    restoreFromSignal();
    raiseDefault(signal);  // stops here until SIGCONT
    install(SIGTSTP, onStop, true);
    errno = savedErrno;
}

void restoreAtExit() { restoreTerminal(); }

std::optional<std::pair<int, int>> parseCursorReport(std::string& bytes) {
    // ESC [ row ; column R
    for (std::size_t start = bytes.find("\x1b["); start != std::string::npos;
         start = bytes.find("\x1b[", start + 1)) {
        std::size_t i = start + 2;
        int values[2] = {0, 0};
        bool ok = true;
        for (int v = 0; v < 2 && ok; ++v) {
            const std::size_t first = i;
            while (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9' && i - first < 5)
                values[v] = values[v] * 10 + (bytes[i++] - '0');
            ok = i > first && i < bytes.size() && bytes[i] == (v == 0 ? ';' : 'R');
            ++i;
        }
        if (ok) {
            bytes.erase(start, i - start);
            return std::pair{values[0], values[1]};
        }
    }
    return std::nullopt;
}

using SteadyClock = std::chrono::steady_clock;

int millisecondsLeft(SteadyClock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Reads what arrives on `fd` within `quietMilliseconds` of the last byte,
// for at most `limitMilliseconds` in all.
void drain(int fd, int quietMilliseconds, int limitMilliseconds) {
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(limitMilliseconds);
    char buffer[256];
    for (;;) {
        const int wait = std::min(quietMilliseconds, millisecondsLeft(deadline));
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, wait);
        if (ready < 0 && errno == EINTR) {
            if (gBreak) return;
            continue;
        }
        if (ready <= 0 || (p.revents & POLLIN) == 0) return;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) return;
    }
}

}  // namespace

void beginSession() {
    static bool registered = false;
    if (!registered) {
        std::atexit(restoreAtExit);
        registered = true;
    }
    gOpen = 1;
    gActive = 1;
}

bool enterRawMode(int fd) {
    termios modes{};
    if (::tcgetattr(fd, &modes) != 0) return false;
    gSaved = modes;
    gRaw = modes;
    gRaw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | IEXTEN));
    gRaw.c_cc[VMIN] = 1;
    gRaw.c_cc[VTIME] = 0;
    gModesFd = fd;
    gHaveModes = true;
    return ::tcsetattr(fd, TCSANOW, &gRaw) == 0;
}

void installSignalHandlers() {
    install(SIGINT, onBreak, false);
    install(SIGWINCH, onResize, false);
    install(SIGCONT, onContinue, false);
    install(SIGTSTP, onStop, true);
    for (const int fatal : {SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        install(fatal, onFatal, true);
    std::signal(SIGPIPE, SIG_IGN);
}

bool breakRequested() { return gBreak != 0; }

bool takeResumed() {
    if (!gResumed) return false;
    gResumed = 0;
    return true;
}

bool takeResized() {
    if (!gResized) return false;
    gResized = 0;
    return true;
}

void setRestoreBytes(std::string_view bytes) {
    const int idle = gSlot == 0 ? 1 : 0;
    RestoreSlot& slot = gRestore[idle];
    slot.length = std::min(bytes.size(), sizeof slot.bytes);
    std::memcpy(slot.bytes, bytes.data(), slot.length);
    gSlot = idle;
}

void restoreTerminal() {
    if (!gActive) return;
    gActive = 0;
    const RestoreSlot& slot = gRestore[gSlot];
    writeQuietly(slot.bytes, slot.length);
    putModesBack();
}

bool finishSession(std::string_view lastFrame) {
    gOpen = 0;
    bool ok = true;
    if (gActive) {
        gActive = 0;
        const RestoreSlot& slot = gRestore[gSlot];
        std::string bytes(lastFrame);
        bytes.append(slot.bytes, slot.length);
        ok = writeAll(STDOUT_FILENO, bytes);
        putModesBack();
    }
    return ok;
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 100);
            continue;
        }
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::optional<std::pair<int, int>> windowSize(int fd) {
    winsize size{};
    if (::ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return std::nullopt;
    return std::pair{static_cast<int>(size.ws_row), static_cast<int>(size.ws_col)};
}

std::optional<std::pair<int, int>> queryCursor(int inFd, int outFd, std::string& typeahead, int timeoutMilliseconds) {
    if (!writeAll(outFd, "\x1b[6n")) return std::nullopt;  // DSR: report the cursor position
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    std::string bytes;
    for (;;) {
        if (auto report = parseCursorReport(bytes)) {
            typeahead += bytes;
            return report;
        }
        pollfd p{inFd, POLLIN, 0};
        const int ready = ::poll(&p, 1, millisecondsLeft(deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0 || (p.revents & POLLIN) == 0) break;
        char buffer[64];
        const ssize_t n = ::read(inFd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    typeahead += bytes;
    return std::nullopt;
}

KeyResult readKey(int fd, std::string& typeahead, bool ignoreCursorReport, const std::function<void()>& onWake) {
    // The rest of a key's escape sequence, or of a paste, follows within a few
    // milliseconds; a held key repeats more slowly than that, and the drain
    // ends after a quarter of a second in any case.
    constexpr int quiet = 40;
    constexpr int limit = 250;
    if (!typeahead.empty()) {
        typeahead.clear();
        drain(fd, quiet, limit);
        return KeyResult::key;
    }
    sigset_t wakers;
    sigemptyset(&wakers);
    for (const int s : {SIGINT, SIGWINCH, SIGCONT}) sigaddset(&wakers, s);
    sigset_t during;
    ::sigprocmask(SIG_BLOCK, &wakers, &during);
    sigdelset(&during, SIGINT);
    sigdelset(&during, SIGWINCH);
    sigdelset(&during, SIGCONT);
    KeyResult result = KeyResult::endOfInput;
    for (;;) {
        if (gBreak) {
            result = KeyResult::interrupted;
            break;
        }
        const bool resumed = takeResumed();
        if (const bool resized = takeResized(); resumed || resized) {
            if (onWake) onWake();
            continue;
        }
        pollfd p{fd, POLLIN, 0};
        const int ready = ::ppoll(&p, 1, nullptr, &during);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) break;
        char buffer[64];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) break;  // end of input ends the wait
        if (ignoreCursorReport) {
            std::string bytes(buffer, static_cast<std::size_t>(n));
            if (parseCursorReport(bytes) && bytes.empty()) continue;
        }
        drain(fd, quiet, limit);
        result = KeyResult::key;
        break;
    }
    sigset_t none;
    sigemptyset(&none);
    sigaddset(&none, SIGINT);
    sigaddset(&none, SIGWINCH);
    sigaddset(&none, SIGCONT);
    ::sigprocmask(SIG_UNBLOCK, &none, nullptr);
    return result;
}

}  // namespace zwrk::terminal::tty
