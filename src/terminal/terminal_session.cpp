#include "terminal/terminal_session.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "terminal/plain_transcript.hpp"
#include "terminal/renderer.hpp"
#include "terminal/tty.hpp"

namespace zwrk::terminal {

Form chooseForm(const Surroundings& s) {
    if (!s.outputIsTerminal || s.term == nullptr || *s.term == '\0' || std::strcmp(s.term, "dumb") == 0)
        return Form::plain;
    if (s.size && (s.size->first < screenRows || s.size->second < screenColumns)) return Form::plain;
    return Form::terminal;
}

bool waitsForKey(const Surroundings& s) { return s.inputIsTerminal && s.outputIsTerminal; }

namespace {

class SystemClock final : public console::Clock {
public:
    console::SystemDate today() override {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        return {static_cast<std::uint16_t>(local.tm_year + 1900), static_cast<std::uint16_t>(local.tm_mon + 1),
                static_cast<std::uint16_t>(local.tm_mday), static_cast<std::uint16_t>(local.tm_wday)};
    }
};

int finalCode(int code, bool outputFailed) { return code == 0 && outputFailed ? exitOutputFailed : code; }

// The picture painted on the terminal.
class TerminalSession final : public Session, console::Display, console::Keyboard {
public:
    TerminalSession(int inputFd, bool ownsInput, bool keyWait, RenderOptions options)
        : inputFd_(inputFd), ownsInput_(ownsInput), keyWait_(keyWait), options_(options) {
        tty::installSignalHandlers();
        tty::beginSession();
        // Without raw mode a key would need Enter: no wait then.
        if (inputFd_ >= 0 && !tty::enterRawMode(inputFd_)) keyWait_ = false;
        view_ = TerminalView::atCursor(console::Screen{}, std::nullopt, options_);
        tty::setRestoreBytes(restoreBytes(view_, options_));
        lastFrame_ = Clock::now();
    }

    ~TerminalSession() override {
        tty::restoreTerminal();
        if (ownsInput_) ::close(inputFd_);
    }
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    console::Display& display() override { return *this; }
    console::Keyboard& keyboard() override { return *this; }
    console::Clock& clock() override { return clock_; }

    void watch(console::Screen& screen) override {
        screen_ = &screen;
        view_.clears = screen.clearCount();
        view_.scrolls = screen.scrollCount();
        screen.onScrollOff([this](const console::ScreenRow&) { beforeScrollOff(); });
    }

    void show(const console::Screen& screen) override {
        takeWake();
        // Changes come in bursts; one frame per interval keeps the output lean.
        if (Clock::now() - lastFrame_ >= frameInterval) render(screen);
    }

    void flush(const console::Screen& screen) override {
        takeWake();
        render(screen);
    }

    void waitForKey() override {
        if (!keyWait_) return;
        tty::readKey(inputFd_, [this] {
            wake();
            if (screen_ != nullptr) render(*screen_);
        });
    }

    bool breakRequested() override { return tty::breakRequested(); }

    int finish(const console::Screen& screen, int code) override {
        takeWake();
        const std::string frame = renderFrame(view_, screen, options_);
        tty::setRestoreBytes(restoreBytes(view_, options_));
        if (!tty::finishSession(frame)) outputFailed_ = true;
        return finalCode(code, outputFailed_);
    }

private:
    using Clock = std::chrono::steady_clock;
    static constexpr auto frameInterval = std::chrono::milliseconds(16);

    void render(const console::Screen& screen) {
        const std::string bytes = renderFrame(view_, screen, options_);
        if (!bytes.empty() && !tty::writeAll(STDOUT_FILENO, bytes)) outputFailed_ = true;
        tty::setRestoreBytes(restoreBytes(view_, options_));
        lastFrame_ = Clock::now();
    }

    // A row that scrolls off a terminal that keeps it (in its scrollback, or
    // above the picture before the first clear) is shown before it goes.
    void beforeScrollOff() {
        if (screen_ == nullptr) return;
        if (view_.placed && options_.rows != screenRows) return;
        if (!rowShown(view_, *screen_, Row(1), options_)) render(*screen_);
    }

    void takeWake() {
        const bool resumed = tty::takeResumed();
        if (const bool resized = tty::takeResized(); resumed || resized) wake();
    }

    // After a stop or a resize nothing of the old picture can be trusted.
    void wake() {
        if (const auto size = tty::windowSize(STDOUT_FILENO)) {
            options_.rows = size->first;
            options_.columns = size->second;
        }
        view_.forgetAll();
    }

    int inputFd_;
    bool ownsInput_;
    bool keyWait_;
    bool outputFailed_ = false;
    RenderOptions options_;
    TerminalView view_;
    console::Screen* screen_ = nullptr;
    Clock::time_point lastFrame_;
    SystemClock clock_;
};

// Plain text, written when the run flushes its output.
class PlainSession final : public Session, console::Display, console::Keyboard {
public:
    explicit PlainSession(int keyFd) : keyFd_(keyFd) {
        tty::installSignalHandlers();
        if (keyFd_ >= 0) {
            tty::beginSession();
            // Without raw mode a key would need Enter: no wait then.
            keyWait_ = tty::enterRawMode(keyFd_);
        }
    }
    ~PlainSession() override {
        if (keyFd_ >= 0) tty::restoreTerminal();
    }
    PlainSession(const PlainSession&) = delete;
    PlainSession& operator=(const PlainSession&) = delete;

    console::Display& display() override { return *this; }
    console::Keyboard& keyboard() override { return *this; }
    console::Clock& clock() override { return clock_; }

    void watch(console::Screen& screen) override {
        transcript_.follow(screen);
        screen.onScrollOff([this, &screen](const console::ScreenRow& row) {
            transcript_.scrolledOff(screen, row);
            emit(transcript_.takeOverflow());
        });
    }

    void show(const console::Screen& screen) override { transcript_.follow(screen); }
    void flush(const console::Screen& screen) override { emit(transcript_.take(screen)); }

    void waitForKey() override {
        if (!keyWait_) return;
        tty::readKey(keyFd_, {});
    }
    bool breakRequested() override { return tty::breakRequested(); }

    int finish(const console::Screen& screen, int code) override {
        emit(transcript_.take(screen));
        if (keyFd_ >= 0 && !tty::finishSession({})) outputFailed_ = true;
        return finalCode(code, outputFailed_);
    }

private:
    void emit(const std::string& text) {
        if (text.empty() || outputFailed_) return;
        if (!tty::writeAll(STDOUT_FILENO, text)) outputFailed_ = true;
    }

    int keyFd_;
    bool keyWait_ = false;
    bool outputFailed_ = false;
    PlainTranscript transcript_;
    SystemClock clock_;
};

}  // namespace

std::unique_ptr<Session> openSession() {
    Surroundings s;
    s.inputIsTerminal = ::isatty(STDIN_FILENO) == 1;
    s.outputIsTerminal = ::isatty(STDOUT_FILENO) == 1;
    s.term = std::getenv("TERM");
    if (s.outputIsTerminal) s.size = tty::windowSize(STDOUT_FILENO);
    const bool keyWait = waitsForKey(s);

    if (chooseForm(s) == Form::plain) return std::make_unique<PlainSession>(keyWait ? STDIN_FILENO : -1);

    RenderOptions options;
    options.colours = colourModeFrom(std::getenv("NO_COLOR"), std::getenv("COLORTERM"));
    if (s.size) {
        options.rows = s.size->first;
        options.columns = s.size->second;
    }
    // The cursor report comes back on the terminal's input, which is the
    // controlling terminal when standard input is redirected.
    int inputFd = s.inputIsTerminal ? STDIN_FILENO : ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    const bool ownsInput = !s.inputIsTerminal && inputFd >= 0;
    return std::make_unique<TerminalSession>(inputFd, ownsInput, keyWait, options);
}

}  // namespace zwrk::terminal
