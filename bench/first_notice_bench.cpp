// SPDX-License-Identifier: MIT
// Start-up on a terminal that never answers: the reminder on a
// pseudo-terminal of its own that reads what the program sends and sends
// nothing back until the first notice is there, then a key. Times fork to
// the first notice's bytes; with no query sent, nothing waits on the
// terminal, and the time is that of the run itself.

#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// A folder with the sample database (birthdays relative to today), removed
// at the end.
struct SampleFolder {
    std::filesystem::path dir;
    SampleFolder() {
        char name[] = "/tmp/zwrk-first-notice-XXXXXX";
        dir = ::mkdtemp(name);
        const std::string make = std::string(ZWRK_SAMPLE_DB) + " " + (dir / "zwrk1_2.dat").string();
        if (std::system(make.c_str()) != 0) std::abort();
    }
    ~SampleFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
};

const std::filesystem::path& sampleFolder() {
    static const SampleFolder folder;
    return folder.dir;
}

// One run: the seconds until "Geburtstag" arrives, or a negative value.
double firstNoticeSeconds() {
    int master = -1;
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) return -1;
    if (pid == 0) {
        if (::chdir(sampleFolder().c_str()) != 0) ::_exit(126);
        ::setenv("TERM", "xterm-256color", 1);
        ::execl(ZWRK_BINARY, ZWRK_BINARY, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    double seconds = -1;
    std::string seen;
    for (;;) {
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0) break;
        char buffer[4096];
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n <= 0) break;
        seen.append(buffer, static_cast<std::size_t>(n));
        if (seconds < 0 && seen.find("Geburtstag") != std::string::npos) {
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            // Without its key the program would wait; closing the terminal ends it.
            if (::write(master, "x", 1) != 1) break;
        }
    }
    ::close(master);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return seconds;
}

void firstNoticeOnASilentTerminal(benchmark::State& state) {
    (void)sampleFolder();
    for (auto _ : state) {
        const double seconds = firstNoticeSeconds();
        if (seconds < 0) {
            state.SkipWithError("no notice arrived (is a birthday due in the sample database?)");
            break;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(firstNoticeOnASilentTerminal)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
