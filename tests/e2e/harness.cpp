// SPDX-License-Identifier: MIT
#include "harness.hpp"

#include "support/child_process.hpp"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <thread>

// Starts programs for the end-to-end tests and drives a terminal pane in which they can run.
// runProgram and TmuxPane::tmux both end in runAndWait, the first with the harness's own variables
// passed on, the second with a short list of its own. What a pane shows is learned by asking its
// tmux server again, so the waiting methods poll capture() until a condition holds or the deadline
// passes. The program's exit code is read from that same screen text, which is why a script has to
// print it.
extern char** environ;

namespace zwrk::e2e {

namespace {

std::vector<std::string> currentEnvironment() {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
    return env;
}

// Returns the whole assignment. The caller's own options come first, because the sanitizer lets a
// later option win: detect_leaks=0 becomes ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0.
std::string sanitizerOptions() {
    // A preloaded faketime comes before the sanitizer runtime; that is fine here.
    const char* own = std::getenv("ASAN_OPTIONS");
    std::string options = own != nullptr && *own != '\0' ? std::string(own) + ":" : std::string();
    return "ASAN_OPTIONS=" + options + "verify_asan_link_order=0";
}

Finished runAndWait(const std::vector<std::string>& argv, const std::filesystem::path& dir, const Streams& streams,
                    const std::vector<std::string>& env) {
    testing::ChildStreams child;
    child.stdinPath = streams.stdinPath;
    child.stdoutPath = streams.stdoutPath;
    child.closedStdout = streams.closedPipe;
    child.timeout = patience;
    const testing::ChildEnd end = testing::runProgram(argv, dir.string(), env, child);
    Finished result;
    // A child without an exit code becomes -1, so a test that expects 0 fails for it too.
    result.exitCode = end.exitCode.value_or(-1);
    result.signal = end.signal;
    result.out = end.out;
    result.err = end.err;
    if (end.timedOut) result.err += "\n[harness: killed after the deadline]";
    return result;
}

// Numbers the sockets within this process: zwrk-e2e-0, then zwrk-e2e-1. Atomic, so that panes made
// on different threads get different numbers.
std::atomic<int> paneCounter{0};

}  // namespace

std::string binary() { return ZWRK_BINARY; }

bool onPath(const std::string& tool) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return false;
    std::string_view rest = path;
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        // For the last directory colon is npos and substr takes the whole rest. An empty entry
        // between two colons leaves the bare tool name, which is looked up in the current
        // directory.
        const std::filesystem::path candidate = std::filesystem::path(std::string(rest.substr(0, colon))) / tool;
        if (::access(candidate.c_str(), X_OK) == 0) return true;
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return false;
}

// Between single quotes sh treats nothing as special but the quote itself, so each one closes the
// string, adds an escaped quote and opens it again: it's becomes 'it'\''s'. An empty text becomes
// '', which is still one argument.
std::string shellQuoted(const std::string& text) {
    std::string q = "'";
    for (const char c : text) {
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}

std::string fakeTimeLibrary() {
    std::error_code error;
    // Covers the folders named after an architecture, such as /usr/lib/x86_64-linux-gnu/faketime.
    // With the error code, a missing /usr/lib gives an empty loop instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib", error)) {
        const std::filesystem::path candidate = entry.path() / "faketime" / "libfaketime.so.1";
        if (std::filesystem::exists(candidate, error)) return candidate.string();
    }
    for (const char* dir : {"/usr/lib/faketime", "/usr/local/lib/faketime", "/usr/lib64/faketime"}) {
        const std::filesystem::path candidate = std::filesystem::path(dir) / "libfaketime.so.1";
        if (std::filesystem::exists(candidate, error)) return candidate.string();
    }
    return {};
}

std::vector<std::string> fakeTimeEnvironment() {
    // "@": the clock starts there and runs on; the monotonic clock stays real.
    return {"LD_PRELOAD=" + fakeTimeLibrary(), std::string("FAKETIME=@") + fakeNow, "FAKETIME_DONT_FAKE_MONOTONIC=1"};
}

std::string programCall(const std::string& environment, const std::string& arguments) {
    std::string call = sanitizerOptions() + " ";
    for (const std::string& variable : fakeTimeEnvironment()) {
        // Only the value is quoted: sh would take a word with a quoted name for a command, not for
        // an assignment.
        const std::size_t equals = variable.find('=');
        call += variable.substr(0, equals + 1) + shellQuoted(variable.substr(equals + 1)) + " ";
    }
    // After the clock's variables, because the last assignment of a name wins in sh. A test can so
    // set its own FAKETIME. Both this and the arguments go in unquoted, so the caller quotes what
    // needs it.
    if (!environment.empty()) call += environment + " ";
    call += shellQuoted(binary());
    if (!arguments.empty()) call += " " + arguments;
    return call;
}

std::string directCall() { return sanitizerOptions() + " " + shellQuoted(binary()); }

Finished runProgram(const std::vector<std::string>& argv, const std::filesystem::path& dir, const Streams& streams,
                    const std::vector<std::string>& extraEnvironment) {
    std::vector<std::string> env;
    // sanitizerOptions() already contains the inherited value, so the inherited entry is dropped,
    // or the name would stand in the environment twice.
    for (std::string& e : currentEnvironment())
        if (e.rfind("ASAN_OPTIONS=", 0) != 0) env.push_back(std::move(e));
    env.push_back(sanitizerOptions());
    for (const std::string& e : extraEnvironment) env.push_back(e);
    return runAndWait(argv, dir, streams, env);
}

bool processEnded(int pid) {
    std::FILE* stat = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (stat == nullptr) return true;
    char state = '?';
    // The name in parentheses may contain spaces, as in "123 (tmux: server) S", so it is skipped
    // up to the closing one. Skipped fields do not count, and a result of 1 means that the state
    // was read.
    const int read = std::fscanf(stat, "%*d (%*[^)]) %c", &state);
    std::fclose(stat);
    return read == 1 && (state == 'Z' || state == 'X');
}

// All in one tmux call, since a server without a session would end before a second one.
// remain-on-exit is set before the session exists, so that it holds even for a script that ends at
// once. socket_ is built from socketDir_, which must therefore stay declared before it.
TmuxPane::TmuxPane(int columns, int rows, const std::string& script, const std::filesystem::path& dir)
    : socket_((socketDir_ / ("zwrk-e2e-" + std::to_string(paneCounter++))).string()), columns_(columns), rows_(rows) {
    (void)tmux({"start-server",
                ";",
                "set-option",
                "-g",
                "remain-on-exit",
                "on",
                ";",
                "set-option",
                "-g",
                "set-clipboard",
                "on",
                ";",
                "new-session",
                "-d",
                "-x",
                std::to_string(columns),
                "-y",
                std::to_string(rows),
                "-c",
                dir.string(),
                script});
    const std::string pid = query("#{pid}");
    // If the server did not start, the answer is no number and serverPid_ stays -1.
    if (!pid.empty() && pid.find_first_not_of("0123456789") == std::string::npos) serverPid_ = std::stoi(pid);
}

TmuxPane::~TmuxPane() {
    (void)tmux({"kill-server"});
    // The check also keeps -1 away from kill, where it would mean every process that may be
    // signalled.
    if (serverPid_ > 0) {
        const auto endedWithin = [&](std::chrono::milliseconds deadline) {
            const auto end = std::chrono::steady_clock::now() + deadline;
            while (!processEnded(serverPid_) && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(5ms);  // polling for the exit, bounded by the deadline
            return processEnded(serverPid_);
        };
        if (!endedWithin(patience)) {
            ::kill(serverPid_, SIGKILL);
            (void)endedWithin(patience);
        }
    }
    // socketDir_ goes next, with the socket in it.
}

std::string TmuxPane::tmux(const std::vector<std::string>& arguments) {
    // The private socket and the empty configuration keep the user's own tmux server and settings
    // out of the test.
    std::vector<std::string> argv = {"tmux", "-u", "-S", socket_, "-f", "/dev/null"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // A clean, known environment for the server and so for the pane.
    std::vector<std::string> env = {"LC_ALL=C.UTF-8", "TERM=xterm-256color", "HOME=/tmp"};
    if (const char* path = std::getenv("PATH")) env.push_back(std::string("PATH=") + path);
    // These count in the call that starts the server: the pane inherits the environment the server
    // got then.
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TMPDIR"})
        if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
    return runAndWait(argv, std::filesystem::current_path(), Streams{}, env).out;
}

std::string TmuxPane::capture(bool colours) {
    std::vector<std::string> args = {"capture-pane", "-p", "-N"};
    if (colours) args.push_back("-e");
    std::string text = tmux(args);
    // Only plain captures are kept for history(), the last two of them; colour codes would make a
    // failure message unreadable.
    if (!colours) {
        seen_.push_back(text);
        if (seen_.size() > 2) seen_.erase(seen_.begin());
    }
    return text;
}

testing::VtEmulator TmuxPane::screen() { return testing::VtEmulator::fromCapture(capture(true), rows_, columns_); }

bool TmuxPane::waitFor(const std::function<bool(const std::string&)>& ok, std::chrono::milliseconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        // Checked before the clock, so the condition is tried at least once, even with a deadline
        // of zero.
        if (ok(capture())) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(20ms);  // polling interval, bounded by the deadline
    }
}

bool TmuxPane::waitForText(const std::string& text, std::chrono::milliseconds deadline) {
    // A text that wraps onto the next row is not found, because the capture has a line break
    // there.
    return waitFor([&](const std::string& screen) { return screen.find(text) != std::string::npos; }, deadline);
}

void TmuxPane::sendKeys(const std::vector<std::string>& keys) {
    std::vector<std::string> args = {"send-keys"};
    args.insert(args.end(), keys.begin(), keys.end());
    (void)tmux(args);
}

void TmuxPane::sendText(const std::string& text) { (void)tmux({"send-keys", "-l", text}); }

std::string TmuxPane::query(const std::string& format) {
    std::string out = tmux({"display-message", "-p", format});
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

namespace {
// The exit code from the last "rc=N" at the start of a line, or -1.
int reportedCode(const std::string& screen) {
    int code = -1;
    for (std::size_t at = screen.find("rc="); at != std::string::npos; at = screen.find("rc=", at + 1)) {
        // Counts only at the start of a line, and the last one wins: "rc=0", "src=5", "rc=12" on
        // three lines give 12. An "rc=" without digits leaves the code as it was.
        if (at != 0 && screen[at - 1] != '\n') continue;
        std::size_t end = at + 3;
        while (end < screen.size() && screen[end] >= '0' && screen[end] <= '9') ++end;
        if (end > at + 3) code = std::atoi(screen.c_str() + at + 3);
    }
    return code;
}
}  // namespace

bool TmuxPane::dead() { return reportedCode(capture()) >= 0; }

// Takes a fresh capture and gives -1 as long as no code is on the screen, so call waitForExit()
// first.
int TmuxPane::exitStatus() { return reportedCode(capture()); }

bool TmuxPane::waitForExit(std::chrono::milliseconds deadline) {
    return waitFor([](const std::string& screen) { return reportedCode(screen) >= 0; }, deadline);
}

std::string TmuxPane::history() const {
    std::string out;
    for (const std::string& s : seen_) out += "---- screen ----\n" + s;
    return out;
}

std::vector<std::string> ownLocale(const std::filesystem::path& dir, const std::string& language,
                                   const std::string& charmap) {
    // Built once beside the binary and kept for later runs: GB18030 takes
    // localedef a quarter of a minute. A locale is made under a name of its
    // own and then renamed, so that tests in parallel find it whole or not at all.
    const std::filesystem::path locales = std::filesystem::path(binary()).parent_path() / "test-locales";
    const std::string name = language + "." + charmap;
    if (!std::filesystem::exists(locales / name)) {
        std::filesystem::create_directories(locales);
        const std::filesystem::path making = locales / (name + ".making." + std::to_string(::getpid()));
        testing::ChildStreams streams;
        streams.timeout = std::chrono::minutes(10);  // GB18030 takes a loaded machine a minute and more
        const testing::ChildEnd made = testing::runProgram(
            {"localedef", "-i", language, "-f", charmap, making.string()}, dir.string(), currentEnvironment(), streams);
        std::error_code ignored;
        // A missing exit code also differs from 0, so a localedef killed at the timeout counts as
        // failed and its half-made folder is removed.
        if (made.exitCode != 0) {
            std::filesystem::remove_all(making, ignored);
            return {};
        }
        // Fails without harm when another process has already put a filled folder there; that one
        // is then used.
        std::filesystem::rename(making, locales / name, ignored);
        std::filesystem::remove_all(making, ignored);  // when another run was first
    }
    const std::filesystem::path suppressions = dir / "lsan-suppressions";
    std::ofstream(suppressions) << "leak:__argz_add_sep\n";
    // Quietly: a test may compare the program's standard error whole.
    return {"LOCPATH=" + locales.string(), "LC_ALL=" + name,
            "LSAN_OPTIONS=suppressions=" + suppressions.string() + ":print_suppressions=0"};
}

}  // namespace zwrk::e2e
