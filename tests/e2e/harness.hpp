// SPDX-License-Identifier: MIT
#pragma once
// End-to-end harness: the real binary in a real terminal (a private tmux
// server) or with its standard streams pointing at pipes and files.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/patience.hpp"
#include "support/temp_dir.hpp"
#include "vt_emulator.hpp"

namespace zwrk::e2e {

using namespace std::chrono_literals;
using testing::patience;

// The binary under test, as the build passes it in.
[[nodiscard]] std::string binary();
[[nodiscard]] bool onPath(const std::string& tool);
// Quoted for sh.
[[nodiscard]] std::string shellQuoted(const std::string& text);
// A Monday; the dates of the sample people below are relative to it.
inline constexpr const char* fakeNow = "2026-06-15 12:00:00";
// The faketime library, preloaded straight into the program: the faketime
// wrapper would put a process of its own between the shell and the
// program, and leaves a semaphore behind whenever it is killed. Empty
// when faketime is not installed.
[[nodiscard]] std::string fakeTimeLibrary();
// The variables that put the program on the harness's clock.
[[nodiscard]] std::vector<std::string> fakeTimeEnvironment();
// The call of the binary on the harness's clock, for a pane's script.
[[nodiscard]] std::string programCall(const std::string& environment = {}, const std::string& arguments = {});
// The call of the binary on the real clock, for tests where a faketime
// process in between would take the signals: prefix it with "exec env" to
// replace a shell.
[[nodiscard]] std::string directCall();

// Whether process `pid` has ended: gone, or a zombie nobody reaps (a tmux
// server is no child of ours, and a container's first process may not reap
// the orphans it inherits).
[[nodiscard]] bool processEnded(int pid);

struct Finished {
    int exitCode = -1;  // -1 if killed by a signal
    int signal = 0;
    std::string out;
    std::string err;
};

struct Streams {
    std::string stdinPath = "/dev/null";    // empty: the harness's own stdin is not passed
    std::optional<std::string> stdoutPath;  // a file instead of a pipe
    bool closedPipe = false;                // stdout is a pipe nobody reads
};

// Runs argv in `dir` and waits for it (killed once the patience runs out).
[[nodiscard]] Finished runProgram(const std::vector<std::string>& argv, const std::filesystem::path& dir,
                                  const Streams& streams = {}, const std::vector<std::string>& extraEnvironment = {});

// The variables that select a locale built for one test alone in `dir`
// (LOCPATH), such as ("ja_JP", "EUC-JP"), so that nothing of the system's
// locales changes; empty when it cannot be built (package locales). The C
// library keeps the search list it makes from LOCPATH for the whole
// process, which the leak checker of a sanitized build reports; that one
// allocation is not the program's and is let pass.
[[nodiscard]] std::vector<std::string> ownLocale(const std::filesystem::path& dir, const std::string& language,
                                                 const std::string& charmap);

// One pane on a private tmux server that runs `script` with sh in `dir`.
// The server's socket lies in a folder of the pane's own; the destructor
// ends the server, waits until it is gone and removes the folder, socket
// and all (a tmux server that was told to end does not always remove its
// socket itself).
// A script reports how its program ended with a line "rc=N" and then
// keeps the pane open (see framed() in the tests): the pane's own death
// is not waited for, as tmux now and then misses it when the shell ends
// right after a key.
class TmuxPane {
public:
    TmuxPane(int columns, int rows, const std::string& script, const std::filesystem::path& dir);
    ~TmuxPane();
    TmuxPane(const TmuxPane&) = delete;
    TmuxPane& operator=(const TmuxPane&) = delete;

    // The screen as text (or with colour codes), as the pane shows it now.
    [[nodiscard]] std::string capture(bool colours = false);
    // The screen decoded into glyphs and colours.
    [[nodiscard]] testing::VtEmulator screen();
    // The screen as the program and its script left it.
    [[nodiscard]] testing::VtEmulator finalScreen() { return screen(); }
    // Polls the screen until `ok` holds or the deadline passes.
    bool waitFor(const std::function<bool(const std::string&)>& ok, std::chrono::milliseconds deadline = patience);
    bool waitForText(const std::string& text, std::chrono::milliseconds deadline = patience);
    void sendKeys(const std::vector<std::string>& keys);  // tmux key names: "x", "Up", "C-c", "Enter"
    void sendText(const std::string& text);               // literally
    // Waits for the script's "rc=N" line.
    bool waitForExit(std::chrono::milliseconds deadline = patience);
    [[nodiscard]] bool dead();  // the script has reported
    [[nodiscard]] int exitStatus();
    [[nodiscard]] std::string query(const std::string& format);
    [[nodiscard]] std::string tmux(const std::vector<std::string>& arguments);
    // The last screens seen, for a failure message.
    [[nodiscard]] std::string history() const;

    int rows() const { return rows_; }
    int columns() const { return columns_; }

private:
    testing::TempDir socketDir_;
    std::string socket_;
    int serverPid_ = -1;
    int columns_;
    int rows_;
    std::vector<std::string> seen_;
};

}  // namespace zwrk::e2e
