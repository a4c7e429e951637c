// bench_first_notice BINARY FOLDER [RUNS]: how long the reminder takes from
// its start to the first notice on a terminal that never answers a query.
// Runs BINARY in FOLDER (which holds a database with notices due) on a
// pseudo-terminal of its own, RUNS times (default 31), and prints the
// median and quartiles of the time from fork to the first notice's text in
// the terminal's output, in milliseconds. The program is then ended with
// SIGTERM; nothing is typed and no query is answered.

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The headline words every notice has.
bool hasNotice(const std::string& out) {
    return out.find("Geburtstag") != std::string::npos;
}

// Milliseconds to the first notice, or a negative number when none came within five seconds.
double oneRun(const char* binary, const char* folder) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    int master = -1;
    int slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) return -1;
    const auto start = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setsid();
        ::ioctl(slave, TIOCSCTTY, 0);
        for (int fd = 0; fd <= 2; ++fd) ::dup2(slave, fd);
        ::close(master);
        ::close(slave);
        if (::chdir(folder) == 0) {
            ::setenv("TERM", "xterm-256color", 1);
            ::execl(binary, binary, static_cast<char*>(nullptr));
        }
        ::_exit(127);
    }
    ::close(slave);
    std::string out;
    double elapsed = -1;
    while (Clock::now() - start < std::chrono::seconds(5)) {
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        char buffer[4096];
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n <= 0) break;
        out.append(buffer, static_cast<std::size_t>(n));
        if (hasNotice(out)) {
            elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            break;
        }
    }
    ::kill(pid, SIGTERM);
    // Read on while it ends, so that its restore write is never the one that waits.
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        pollfd p{master, POLLIN, 0};
        char buffer[4096];
        if (::poll(&p, 1, 10) > 0 && ::read(master, buffer, sizeof buffer) <= 0) {
            ::waitpid(pid, &status, 0);
            break;
        }
    }
    ::close(master);
    return elapsed;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s BINARY FOLDER [RUNS]\n", argv[0]);
        return 64;
    }
    const int runs = argc > 3 ? std::atoi(argv[3]) : 31;
    std::vector<double> times;
    (void)oneRun(argv[1], argv[2]);  // warms the caches, not counted
    for (int i = 0; i < runs; ++i) {
        const double t = oneRun(argv[1], argv[2]);
        if (t < 0) {
            std::fprintf(stderr, "run %d: no notice within 5 s\n", i + 1);
            return 1;
        }
        times.push_back(t);
    }
    std::sort(times.begin(), times.end());
    const auto at = [&](double q) { return times[static_cast<std::size_t>(q * static_cast<double>(times.size() - 1) + 0.5)]; };
    std::printf("first notice on a terminal that never answers: median %.2f ms (quartiles %.2f-%.2f, %d runs)\n",
                at(0.5), at(0.25), at(0.75), runs);
    return 0;
}
