// SPDX-License-Identifier: MIT
#include "terminal/terminal_session.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>

#include "common/cp850.hpp"
#include "terminal/output_charset.hpp"
#include "terminal/plain_transcript.hpp"
#include "terminal/renderer.hpp"
#include "terminal/standard_streams.hpp"
#include "terminal/terminal_description.hpp"
#include "terminal/tty.hpp"

namespace zwrk::terminal {

namespace {

// The keyboard sends in the codeset the screen is written in.
KeyCodeset keyCodesetOf(const OutputCharset& charset) {
    if (charset.passesThrough()) return {};
    if (charset.singleByte()) return {KeyCodeset::Kind::singleByte};
    return {KeyCodeset::Kind::multibyte, charset.locale()};
}

int finalCode(int code, int outputError) { return code == 0 && outputError != 0 ? exitOutputFailed : code; }

// The errno of a write that failed; one that set none is an I/O error.
int failedWrite() { return errno != 0 ? errno : EIO; }

// The end of a session's output: 0, or why the restore could not be sent.
int finishOut() {
    errno = 0;
    return tty::finishSession({}) ? 0 : failedWrite();
}

// The screen on a terminal. Until the model is cleared, and on a terminal
// too small for the picture, its rows go out as lines from the shell's
// cursor down (the stream), so that they continue the shell's output and
// what scrolls away stays in the terminal's scrollback. After the clear the
// picture is painted with absolute moves, but only once the run has
// something to show: a key wait, a screen that overflows, or a normal end
// with text on it. Until then nothing at all is sent, so a quiet run leaves
// the terminal as it was, and a report after the clear comes at the cursor.
class TerminalSession final : public Session, console::Display, console::Keyboard {
public:
    TerminalSession(int inputFd, bool ownsInput, bool keyWait, bool picture, RenderOptions options)
        : inputFd_(inputFd),
          ownsInput_(ownsInput),
          keyWait_(keyWait),
          picture_(picture),
          options_(options),
          charset_(OutputCharset::ofUserLocale(OutputCharset::Fit::cells)) {
        tty::installSignalHandlers();
        tty::beginSession();
        // Without raw mode a key would need Enter: no wait then.
        if (inputFd_ >= 0 && !tty::enterRawMode(inputFd_)) keyWait_ = false;
        tty::setRestoreBytes("");  // nothing sent yet, nothing to undo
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

    void watch(console::Screen& screen) override {
        screen_ = &screen;
        transcript_.follow(screen);
        bellsRung_ = screen.bellCount();
    }

    void show(const console::Screen& screen) override {
        takeWake();
        transcript_.follow(screen);
        // Changes come in bursts; one frame per interval keeps the output lean.
        if (painted_ && Clock::now() - lastFrame_ >= frameInterval) paint(screen);
    }

    void flush(const console::Screen& screen) override {
        takeWake();
        if (painted_)
            paint(screen);
        else if (!heldForPicture(screen))
            stream(transcript_.take(screen), screen);
    }

    void scrolledOff(const console::Screen& screen) override {
        if (heldForPicture(screen) || painted_) {
            // The row stays above the picture or goes into the terminal's
            // scrollback when the picture scrolls, so it must be shown first.
            if (!painted_ || !rowShown(view_, screen, Row(1), options_)) paint(screen);
            return;
        }
        transcript_.scrolledOff(screen);
        stream(transcript_.takeOverflow(), screen);
    }

    void waitForKey() override {
        // The run waits for its notices to be read: the picture is due.
        if (screen_ != nullptr && heldForPicture(*screen_)) paint(*screen_);
        if (!keyWait_) return;
        // Under the notices of the stream, or under the picture on a
        // terminal taller than it, a silent wait would look like a hung
        // login; the error screen says for itself that it waits.
        const bool hint = screen_ != nullptr && screen_->clearCount() > 0;
        if (hint) showHint();
        tty::readKey(inputFd_, keyCodesetOf(charset_), [this, hint] {
            wake();
            if (screen_ != nullptr && painted_) paint(*screen_);
            if (hint) showHint();
        });
        if (hint) eraseHint();
    }

    bool breakRequested() override { return tty::breakRequested(); }

    int finish(const console::Screen& screen, int code) override {
        takeWake();
        // A normal end with text on the cleared screen shows the picture;
        // any other end that has not painted it goes out as lines.
        const bool picture = painted_ || (heldForPicture(screen) && code == 0 && !transcript_.take(screen).empty());
        const std::string bytes =
            picture ? frame(screen) + restoreBytes(view_, options_) : streamBytes(transcript_.take(screen), screen);
        // The frame and the way back go out in one write; after it there is
        // nothing left to undo.
        tty::setRestoreBytes("");
        note(writeOut(charset_.convert(bytes) + charset_.finish()));
        note(finishOut());
        return finalCode(code, outputError_);
    }

    int outputError() const override { return outputError_; }

private:
    using Clock = std::chrono::steady_clock;
    static constexpr auto frameInterval = std::chrono::milliseconds(16);
    // "Continue with any key ...", in the terminal's own colours.
    static constexpr std::string_view waitHint = "Weiter mit beliebiger Taste \u2026";
    static constexpr std::size_t waitHintGlyphs = 29;
    static constexpr std::string_view hintErase = "\r\x1b[K";  // CR, EL: the hint's line empty again

    // A cleared screen on a terminal that takes the picture, not painted yet.
    bool heldForPicture(const console::Screen& screen) const {
        return picture_ && !painted_ && screen.clearCount() > 0;
    }

    // The bell rings as often as the model rang it since the last output.
    std::string bells(const console::Screen& screen) {
        const std::uint64_t due = screen.bellCount() - bellsRung_;
        bellsRung_ = screen.bellCount();
        return std::string(static_cast<std::size_t>(due), '\a');  // BEL
    }

    std::string frame(const console::Screen& screen) {
        painted_ = true;
        std::string bytes = renderFrame(view_, screen, options_);
        bytes += bells(screen);
        return bytes;
    }

    void paint(const console::Screen& screen) {
        send(frame(screen));
        tty::setRestoreBytes(restoreBytes(view_, options_));
        lastFrame_ = Clock::now();
    }

    std::string streamBytes(const Rows& rows, const console::Screen& screen) {
        if (rows.empty()) return {};
        return colourText(rows,
                          {options_.colours, options_.columns, options_.backColourErase, options_.newlineReturns}) +
               bells(screen);
    }

    void stream(const Rows& rows, const console::Screen& screen) {
        const std::string bytes = streamBytes(rows, screen);
        if (bytes.empty()) return;
        // A signal in the middle of a line must not leave its colours behind.
        if (options_.colours != ColourMode::none) tty::setRestoreBytes("\x1b[0m");  // SGR 0
        send(bytes);
    }

    // The hint on the line below the notices, where the cursor stands, or
    // on the row under the picture (where there is one), cut to the width
    // so that the terminal does not wrap it; a signal that ends the wait
    // takes it away again, as the picture's way back erases all below it.
    void showHint() {
        std::string_view text = waitHint;
        const auto room = static_cast<std::size_t>(std::max(options_.columns - 1, 0));
        if (room < waitHintGlyphs) text = text.substr(0, std::min(room, text.find("\u2026")));
        if (painted_) {
            send(underPicture(view_, text, options_));
            return;
        }
        tty::setRestoreBytes(hintErase);
        send("\r" + std::string(text));
    }
    void eraseHint() {
        if (painted_) {
            send(underPicture(view_, {}, options_));
            return;
        }
        send(hintErase);
        tty::setRestoreBytes(options_.colours != ColourMode::none ? "\x1b[0m" : "");  // SGR 0
    }

    // In the codeset of the user's locale; escape sequences pass unchanged.
    void send(std::string_view bytes) {
        if (outputError_ == 0) outputError_ = writeOut(charset_.convert(bytes));
    }

    // The first failure is the one to tell.
    void note(int error) {
        if (outputError_ == 0) outputError_ = error;
    }

    void takeWake() {
        const bool resumed = tty::takeResumed();
        if (const bool resized = tty::takeResized(); resumed || resized) wake();
    }

    // After a stop or a resize nothing of the old picture can be trusted;
    // the stream only needs the new width for its next lines.
    void wake() {
        if (const auto size = tty::windowSize(STDOUT_FILENO)) {
            options_.rows = size->rows;
            options_.columns = size->columns;
        }
        view_.forgetAll();
    }

    int inputFd_;
    bool ownsInput_;
    bool keyWait_;
    bool picture_;          // the terminal has room for the picture
    bool painted_ = false;  // the picture is on the terminal (the stream is over)
    int outputError_ = 0;   // errno of the first write that failed
    RenderOptions options_;
    OutputCharset charset_;
    TerminalView view_;
    PlainTranscript transcript_;
    std::uint64_t bellsRung_ = 0;
    console::Screen* screen_ = nullptr;
    Clock::time_point lastFrame_;
};

// The plain form's lines, gathered and written in pieces of about 16 KiB: few
// writes, and little memory held for them.
class LineSession final : public LineOutput, console::Keyboard {
public:
    explicit LineSession(int keyFd) : keyFd_(keyFd), charset_(OutputCharset::ofUserLocale(OutputCharset::Fit::text)) {
        if (keyFd_ < 0) tty::installBreakHandler();
        if (keyFd_ >= 0) {
            tty::installSignalHandlers();
            tty::beginSession();
            // Without raw mode a key would need Enter: no wait then.
            keyWait_ = tty::enterRawMode(keyFd_);
        }
    }
    ~LineSession() override {
        if (keyFd_ >= 0) tty::restoreTerminal();
    }
    LineSession(const LineSession&) = delete;
    LineSession& operator=(const LineSession&) = delete;

    console::Keyboard& keyboard() override { return *this; }
    bool keyAnswered() const override { return keyWait_; }

    void line(std::string_view text) override {
        pending_ += charset_.convert(textUtf8(text) + "\n");
        if (pending_.size() >= flushSize) writePending();
    }

    void report(std::string_view text) override {
        writePending();
        tellOnStandardError(text);
    }

    void waitForKey() override {
        writePending();
        if (!keyWait_) return;
        tty::readKey(keyFd_, keyCodesetOf(charset_), {});
    }
    bool breakRequested() override { return tty::breakRequested(); }

    int finish(int code) override {
        pending_ += charset_.finish();
        writePending();
        if (keyFd_ >= 0 && outputError_ == 0) outputError_ = finishOut();
        return finalCode(code, outputError_);
    }

    int outputError() const override { return outputError_; }

private:
    static constexpr std::size_t flushSize = 16 * 1024;

    void writePending() {
        if (outputError_ == 0) outputError_ = writeOut(pending_);
        pending_.clear();
    }

    int keyFd_;
    bool keyWait_ = false;
    int outputError_ = 0;  // errno of the first write that failed
    OutputCharset charset_;
    std::string pending_;
};

}  // namespace

Surroundings surroundingsOfProcess(ColourWish colour) {
    Surroundings s;
    s.colour = colour;
    s.inputIsTerminal = ::isatty(STDIN_FILENO) == 1;
    s.outputIsTerminal = ::isatty(STDOUT_FILENO) == 1;
    s.term = std::getenv("TERM");
    if (s.outputIsTerminal) s.size = tty::windowSize(STDOUT_FILENO);
    return s;
}

std::unique_ptr<LineOutput> openLineOutput(const Surroundings& s) {
    return std::make_unique<LineSession>(waitsForKey(s) ? STDIN_FILENO : -1);
}

std::unique_ptr<Session> openSession(const Surroundings& s) {
    const auto [rows, columns] = s.size.value_or(TerminalSize{});
    RenderOptions options = renderOptionsFor(describeTerminal(s.term, STDOUT_FILENO), std::getenv("NO_COLOR"),
                                             std::getenv("COLORTERM"), rows, columns, s.colour);
    options.newlineReturns = s.outputIsTerminal && tty::newlineReturns(STDOUT_FILENO);
    // Keys typed while the picture stands must not echo into it, also when
    // standard input is redirected: the controlling terminal is taken raw.
    // Coloured lines into a pipe (--color=always) leave the terminal alone:
    // a pager at the other end has it.
    const int inputFd = !s.outputIsTerminal ? -1
                        : s.inputIsTerminal ? STDIN_FILENO
                                            : ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    const bool ownsInput = s.outputIsTerminal && !s.inputIsTerminal && inputFd >= 0;
    return std::make_unique<TerminalSession>(inputFd, ownsInput, waitsForKey(s), chooseForm(s) == Form::picture,
                                             options);
}

}  // namespace zwrk::terminal
