// SPDX-License-Identifier: MIT
#pragma once
// The real binary on a pseudo-terminal of the test's own: the test types
// into it, reads every byte the program writes, answers or ignores the
// terminal queries, stops its output like ^S, hangs it up, and watches what
// the program is doing (which system call it sleeps in, how many bytes it
// has read).

#include <sys/types.h>
#include <termios.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/patience.hpp"

namespace zwrk::e2e {

using namespace std::chrono_literals;
using testing::patience;

struct PtyOptions {
    int rows = 25;
    int columns = 80;
    std::vector<std::string> environment;  // NAME=value, added to a small clean environment
    std::vector<std::string> arguments;    // the program's
    // The terminal is the program's controlling terminal (Ctrl-C, hang-up
    // signals); without it the program is alone in a session of its own.
    bool controlling = true;
    // Every query the program sends is answered after half a second, in two
    // writes, the second once the program has read the first; otherwise no
    // query is ever answered.
    bool answerLate = false;
    long addressSpaceKiB = 0;  // as ulimit -v takes it; 0: no limit
    // Typed before the program starts.
    std::string typedAhead;
    // Nobody ever reads what the program writes, as on a hung connection:
    // once the terminal's buffer is full, every write of it waits.
    bool neverRead = false;
};

class PtyProgram {
public:
    PtyProgram(const std::filesystem::path& dir, const PtyOptions& options = {});
    ~PtyProgram();
    PtyProgram(const PtyProgram&) = delete;
    PtyProgram& operator=(const PtyProgram&) = delete;

    [[nodiscard]] pid_t pid() const { return pid_; }
    // As typed on the terminal's keyboard.
    void type(std::string_view bytes);
    // Everything the program wrote so far.
    [[nodiscard]] std::string output();
    bool waitForOutput(const std::string& text, std::chrono::milliseconds deadline = patience);
    // True once `text` was written or the program has ended: running() tells which.
    bool waitForOutputOrExit(const std::string& text, std::chrono::milliseconds deadline = patience);
    // Until the program sleeps in its key wait without a time limit, with
    // nothing left to read: no part of a key is pending, or the short wait
    // for the rest of one has run out.
    bool waitUntilWaiting(std::chrono::milliseconds deadline = patience);
    // Until the program sleeps in the short wait for the rest of a key or an
    // answer it has begun to read.
    bool waitUntilWaitingForTheRest(std::chrono::milliseconds deadline = patience);
    // Until the program has taken `signal` (sent, nothing pending) and
    // sleeps in its key wait again, or has ended.
    bool waitUntilTaken(int signal, std::chrono::milliseconds deadline = patience);
    // Until the program sleeps in a write.
    bool waitUntilWriting(std::chrono::milliseconds deadline = patience);
    // Bytes the program has read from files and the terminal so far.
    [[nodiscard]] long bytesRead();
    bool waitUntilRead(long total, std::chrono::milliseconds deadline = patience);
    // Typed bytes that nobody has read yet: what the shell would get.
    [[nodiscard]] std::string unreadInput();
    // The terminal's modes now.
    [[nodiscard]] termios modes();
    // The terminal's modes as the program found them, read before it started.
    [[nodiscard]] const termios& modesAtStart() const { return modesAtStart_; }
    // ^S: the terminal takes no more output; true once it is in force.
    bool stopOutput();
    void startOutput();
    // The terminal goes away, as when its window is closed.
    void hangUp();

    bool waitForExit(std::chrono::milliseconds deadline = patience);
    [[nodiscard]] bool running();
    int exitCode = -1;  // once ended, -1 if by a signal
    int signal = 0;

private:
    void pump();
    void answer(const char* first, const char* second);
    // The system call the program sleeps in and its arguments; empty while it runs.
    [[nodiscard]] std::vector<unsigned long> sleepingCall();
    [[nodiscard]] bool sleepsIn(long call);
    // In the key wait, its time limit given (the short wait) or not.
    [[nodiscard]] bool inKeyWait(bool limited);

    int master_ = -1;
    int slave_ = -1;
    termios modesAtStart_{};
    std::string slaveName_;
    pid_t pid_ = -1;
    bool reaped_ = false;
    bool answerLate_ = false;
    bool neverRead_ = false;
    std::mutex mutex_;
    std::string output_;
    std::atomic<bool> stop_{false};
    std::atomic<long> rounds_{0};  // of the reader, so that a wait can see it catch up
    std::thread reader_;
};

// Two sets of terminal modes are the same, as `stty -g` would print them.
[[nodiscard]] bool sameModes(const termios& a, const termios& b);

}  // namespace zwrk::e2e
