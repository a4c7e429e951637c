// SPDX-License-Identifier: MIT
#include "terminal/tty.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/write_all.hpp"
#include "terminal/key_sequence.hpp"

namespace zwrk::terminal::tty {

namespace {

// The terminal's process-wide state, shared with the signal handlers,
// which read it and call only async-signal-safe functions.
volatile std::sig_atomic_t gBreak = 0;    // Ctrl-C seen
volatile std::sig_atomic_t gResumed = 0;  // continued after a stop
volatile std::sig_atomic_t gResized = 0;  // window size changed
volatile std::sig_atomic_t gOpen = 0;     // a session owns the terminal
// The terminal is in the session's state now; cleared only once the modes
// are back, so that a signal at any moment before that restores.
volatile std::sig_atomic_t gActive = 0;
volatile std::sig_atomic_t gHaveModes = 0;  // gSaved, gRaw and gModesFd are set
int gModesFd = -1;
termios gSaved{};
termios gRaw{};
// A second opening of the output terminal that never blocks, for the
// handlers: a termination must not wait on a terminal that takes no
// output (flow control, a hung connection). -1: none could be opened.
int gQuickFd = -1;

// The restore bytes, double-buffered: the program fills the idle slot and
// then flips gSlot, so a handler always finds a complete sequence.
struct RestoreSlot {
    char bytes[400];
    std::size_t length;
};
RestoreSlot gRestore[2] = {};
volatile std::sig_atomic_t gSlot = 0;

const RestoreSlot& currentSlot() {
    const RestoreSlot& slot = gRestore[gSlot];
    // The slot's bytes are read only after the flag that names it.
    std::atomic_signal_fence(std::memory_order_acquire);
    return slot;
}

// Writes as much as `fd` takes within a moment; gives up on a terminal that
// takes nothing. True when all of it went out. Safe in a signal handler.
bool writeWithoutWaiting(int fd, const char* bytes, std::size_t length) {
    int flags = -1;
    if (fd == STDOUT_FILENO && gQuickFd >= 0) {
        fd = gQuickFd;
    } else {
        // No opening of our own: make the shared one non-blocking for this write only.
        flags = ::fcntl(fd, F_GETFL);
        if (flags < 0 || (flags & O_NONBLOCK) != 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) flags = -1;
    }
    int patience = 2;  // waits of 50 ms for a busy terminal to take more
    while (length > 0) {
        const ssize_t n = ::write(fd, bytes, length);
        if (n > 0) {
            bytes += n;
            length -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && patience-- > 0) {
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 50);
            continue;
        }
        break;  // a stopped or dead terminal is not insisted on
    }
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags);
    return length == 0;
}

void putModesBack() {
    if (gHaveModes) ::tcsetattr(gModesFd, TCSANOW, &gSaved);
}

// In a handler, with every signal blocked.
void restoreFromSignal() {
    if (!gActive) return;
    const RestoreSlot& slot = currentSlot();
    if (slot.length > 0) {
        // A signal can cut a frame short in the middle of a control
        // sequence; CAN makes the terminal drop it before the restore
        // bytes. The plain form writes no control sequences, so it gets none.
        char bytes[1 + sizeof slot.bytes];
        bytes[0] = '\x18';
        std::memcpy(bytes + 1, slot.bytes, slot.length);
        (void)writeWithoutWaiting(STDOUT_FILENO, bytes, 1 + slot.length);
    }
    putModesBack();
    gActive = 0;
}

// The last step of every restore outside a handler: the modes and the flag
// change together, so that no signal finds one without the other.
void settle() {
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    ::sigprocmask(SIG_BLOCK, &all, &previous);
    putModesBack();
    gActive = 0;
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
}

// After a stop: raw mode again and a full repaint, but only while the
// program is the terminal's foreground (not after `bg`). A terminal that
// is not the controlling one has no foreground to ask about.
void takeTerminalAgain() {
    if (!gOpen || gActive) return;
    if (gHaveModes) {
        const pid_t foreground = ::tcgetpgrp(gModesFd);
        if (foreground != -1 && foreground != ::getpgrp()) return;
        ::tcsetattr(gModesFd, TCSANOW, &gRaw);
    }
    gActive = 1;
    gResumed = 1;
}

// From a break on, nothing waits on a terminal that takes no output: the
// run is to end, whatever it still writes. Standard output becomes the
// non-blocking opening, also for a write that was just about to begin;
// one that is under way returns, as the signal interrupts it.
void onBreak(int) {
    const int savedErrno = errno;
    gBreak = 1;
    if (gQuickFd >= 0) ::dup2(gQuickFd, STDOUT_FILENO);
    errno = savedErrno;
}
void onResize(int) { gResized = 1; }

void onContinue(int) {
    const int savedErrno = errno;
    takeTerminalAgain();
    errno = savedErrno;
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
    if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) return;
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
    install(signal, onStop, true);
    // The kernel drops the stop of an orphaned process group; then no
    // SIGCONT comes, and the terminal is taken again here.
    takeTerminalAgain();
    errno = savedErrno;
}

void restoreAtExit() { restoreTerminal(); }

// Every signal whose default action ends the process, apart from SIGINT
// (the break) and SIGPIPE (ignored: a closed pipe is a write error).
constexpr int deadlySignals[] = {
    SIGHUP,    SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1, SIGSEGV,
    SIGUSR2,   SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGIO
    SIGIO,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
#ifdef SIGLOST
    SIGLOST,
#endif
};

// A second, non-blocking opening of the terminal on standard output.
int openQuickly() {
    if (::isatty(STDOUT_FILENO) != 1) return -1;
    const int fd = ::open("/proc/self/fd/1", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) return fd;
    char name[256];
    if (::ttyname_r(STDOUT_FILENO, name, sizeof name) != 0) return -1;
    return ::open(name, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

// Blocks the signals that wake a key wait for as long as it lives, so that
// a flag checked before the wait cannot be missed; the caller's mask comes
// back as it was.
class WakersBlocked {
public:
    WakersBlocked() {
        sigset_t wakers;
        sigemptyset(&wakers);
        for (const int s : wakingSignals) sigaddset(&wakers, s);
        ::sigprocmask(SIG_BLOCK, &wakers, &previous_);
        during_ = previous_;
        for (const int s : wakingSignals) sigdelset(&during_, s);
    }
    ~WakersBlocked() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }
    WakersBlocked(const WakersBlocked&) = delete;
    WakersBlocked& operator=(const WakersBlocked&) = delete;
    // The mask while the wait sleeps: the caller's, with the wakers let through.
    const sigset_t* during() const { return &during_; }

private:
    static constexpr int wakingSignals[] = {SIGINT, SIGWINCH, SIGCONT};
    sigset_t previous_;
    sigset_t during_;
};

// Gives `bytes`, read past the end of a key, back to the terminal's input
// in front of what is waiting there, so that the next reader (the shell)
// gets them as typed. TIOCSTI appends, so what waits is read and appended
// again after them. The line discipline takes them as typed input: for that
// moment it interprets nothing, or a ^C among them would raise a signal.
// Where the system refuses TIOCSTI the bytes are lost, and only they.
void giveBack(int fd, std::string_view bytes) {
    termios now{};
    if (bytes.empty() || ::tcgetattr(fd, &now) != 0) return;
    termios plain = now;
    plain.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL | INLCR | IGNCR | ISTRIP));
    plain.c_lflag &= static_cast<tcflag_t>(~(ISIG | ICANON | ECHO | IEXTEN));
    if (::tcsetattr(fd, TCSANOW, &plain) != 0) return;
    int waiting = 0;
    if (::ioctl(fd, FIONREAD, &waiting) != 0) waiting = 0;
    std::string after;
    bool given = true;
    for (const char c : bytes)
        if (given) given = ::ioctl(fd, TIOCSTI, &c) == 0;
    // The bytes that were waiting are now in front of the given ones.
    while (given && after.size() < static_cast<std::size_t>(waiting)) {
        char chunk[256];
        const ssize_t n = ::read(fd, chunk, std::min(sizeof chunk, static_cast<std::size_t>(waiting) - after.size()));
        if (n <= 0) break;
        after.append(chunk, static_cast<std::size_t>(n));
    }
    for (const char c : after) (void)::ioctl(fd, TIOCSTI, &c);
    ::tcsetattr(fd, TCSANOW, &now);
}

// Takes what `pending` holds apart: answers are dropped, a key ends the
// wait and what was read past it goes back. True once there was a key.
bool takeKey(int fd, std::string& pending, bool moreMayCome, const KeyCodeset& codeset) {
    for (;;) {
        const KeyScanResult scan = scanKey(pending, moreMayCome, codeset);
        if (scan.kind == KeyScan::needMore) return false;
        if (scan.kind == KeyScan::key) {
            giveBack(fd, std::string_view(pending).substr(scan.length));
            return true;
        }
        pending.erase(0, scan.length);  // an answer of the terminal's, dropped
        if (pending.empty()) return false;
    }
}

}  // namespace

void beginSession() {
    static bool registered = false;
    if (!registered) {
        std::atexit(restoreAtExit);
        registered = true;
    }
    if (gQuickFd < 0) gQuickFd = openQuickly();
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
    // The handlers may use the modes once the flag says they are there.
    std::atomic_signal_fence(std::memory_order_release);
    gHaveModes = 1;
    // TCSANOW, not TCSAFLUSH: a key typed early still counts.
    if (::tcsetattr(fd, TCSANOW, &gRaw) != 0) return false;
    // tcsetattr succeeds when any of the changes was made; check the ones a key wait needs.
    termios now{};
    return ::tcgetattr(fd, &now) == 0 && (now.c_lflag & (ICANON | ECHO)) == 0 && now.c_cc[VMIN] == 1;
}

void installSignalHandlers() {
    install(SIGINT, onBreak, false);
    install(SIGWINCH, onResize, false);
    install(SIGCONT, onContinue, true);
    install(SIGTSTP, onStop, true);
    for (const int deadly : deadlySignals) install(deadly, onFatal, true);
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) install(s, onFatal, true);
}

void installBreakHandler() { install(SIGINT, onBreak, false); }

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
    // The bytes are complete before a handler can find the slot.
    std::atomic_signal_fence(std::memory_order_release);
    gSlot = idle;
}

void restoreTerminal() {
    if (!gActive) return;
    const RestoreSlot& slot = currentSlot();
    writeAll(STDOUT_FILENO, std::string_view(slot.bytes, slot.length));
    settle();
}

bool finishSession(std::string_view lastFrame) {
    bool ok = true;
    if (gActive) {
        const RestoreSlot& slot = currentSlot();
        std::string bytes(lastFrame);
        bytes.append(slot.bytes, slot.length);
        ok = writeAll(STDOUT_FILENO, bytes);
    }
    gOpen = 0;
    settle();
    return ok;
}

bool writeAll(int fd, std::string_view bytes) {
    if (!zwrk::writeFront(fd, bytes, [] { return gBreak != 0; })) return false;
    // After a break, a terminal that takes nothing must not hold the way out.
    return bytes.empty() || writeWithoutWaiting(fd, bytes.data(), bytes.size());
}

bool newlineReturns(int fd) {
    termios modes{};
    return ::tcgetattr(fd, &modes) == 0 && (modes.c_oflag & OPOST) != 0 && (modes.c_oflag & ONLCR) != 0;
}

std::optional<TerminalSize> windowSize(int fd) {
    winsize size{};
    if (::ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return std::nullopt;
    return TerminalSize{static_cast<int>(size.ws_row), static_cast<int>(size.ws_col)};
}

KeyResult readKey(int fd, const KeyCodeset& codeset, const std::function<void()>& onWake) {
    // How long the rest of a sequence may take after ESC or a lead byte: a
    // terminal sends a key's bytes together, a person cannot type two keys
    // this fast.
    constexpr int restOfSequenceMs = 150;
    // More than any key or answer; what piles up beyond it is noise.
    constexpr std::size_t mostPending = 2048;
    const WakersBlocked blocked;
    std::string pending;  // read, but not yet a whole key
    bool waitedOut = false;
    for (;;) {
        if (gBreak) return KeyResult::interrupted;
        const bool resumed = takeResumed();
        if (const bool resized = takeResized(); resumed || resized) {
            if (onWake) onWake();
            continue;
        }
        const bool shortWait = !pending.empty() && !waitedOut;
        const timespec rest{0, restOfSequenceMs * 1'000'000L};
        pollfd p{fd, POLLIN, 0};
        const int ready = ::ppoll(&p, 1, shortWait ? &rest : nullptr, blocked.during());
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return KeyResult::endOfInput;
        if (ready == 0) {
            waitedOut = true;
            if (takeKey(fd, pending, false, codeset)) return KeyResult::key;
            continue;
        }
        // One byte at a time: a byte read is gone for the shell, so nothing
        // past the key's last byte is read.
        char byte = 0;
        const ssize_t n = ::read(fd, &byte, 1);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return KeyResult::endOfInput;
        pending += byte;
        waitedOut = false;
        if (takeKey(fd, pending, true, codeset)) return KeyResult::key;
        if (pending.size() > mostPending) pending.clear();
    }
}

}  // namespace zwrk::terminal::tty
