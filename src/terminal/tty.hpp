// SPDX-License-Identifier: MIT
#pragma once
// The POSIX side of the terminal: its modes, the signals and the key. All
// of the terminal's process-wide state lives in tty.cpp.

#include <functional>
#include <optional>
#include <string_view>

#include "common/screen_geometry.hpp"
#include "terminal/key_sequence.hpp"

namespace zwrk::terminal::tty {

// Takes the terminal over from here on: every way out of the process,
// including signals and exit(), sends the restore bytes and puts back the
// modes saved by enterRawMode.
void beginSession();
// Keys without echo or line editing, one byte at a time; Ctrl-C and Ctrl-Z
// still raise their signals. Applied at once (pending input is kept). False
// when the terminal did not take the modes: a key wait cannot work then.
[[nodiscard]] bool enterRawMode(int fd);
// Ctrl-C raises the break flag; every signal whose default ends the process
// gives the terminal back without waiting on it and then ends the process as
// that signal does; Ctrl-Z gives it back, stops, and takes it again on
// SIGCONT. Install before entering raw mode. (SIGPIPE is the application's: ignored.)
void installSignalHandlers();
// Only Ctrl-C's break flag, for a run that changes no terminal mode and so
// has nothing to give back: every other signal keeps its own default.
void installBreakHandler();

[[nodiscard]] bool breakRequested();
// True once after the process was continued from a stop.
[[nodiscard]] bool takeResumed();
// True once after the window size changed.
[[nodiscard]] bool takeResized();

// What the terminal is to be sent on the way out (at most 400 bytes).
void setRestoreBytes(std::string_view bytes);
// Sends the restore bytes and puts the modes back. Does nothing the second
// time. A signal at any moment before the modes are back restores too.
void restoreTerminal();
// Sends `lastFrame` and the restore bytes in one write, then puts the modes
// back; false when the write failed.
[[nodiscard]] bool finishSession(std::string_view lastFrame);

// Writes all of `bytes` (see zwrk::writeAll); false on a write error
// (closed pipe, full disk, hang-up). After a break it waits no longer for a
// terminal that takes nothing.
bool writeAll(int fd, std::string_view bytes);

// True when the terminal on `fd` sends a CR before every LF written to it
// (OPOST and ONLCR, as a terminal starts out).
[[nodiscard]] bool newlineReturns(int fd);

// The size of the terminal on `fd`; nothing if it does not say.
[[nodiscard]] std::optional<TerminalSize> windowSize(int fd);

enum class KeyResult { key, endOfInput, interrupted };
// Waits for one key on `fd` and consumes exactly that key: one byte, one
// character of `codeset` or one escape sequence, however it is split across
// reads. Everything after it stays unread for the next program; a byte that
// had to be read to see that a broken character ended before it is given
// back to the terminal's input. Answers the terminal sends (cursor
// reports, device attributes) are read and dropped and never end the wait. `onWake` runs whenever a resume or a resize
// interrupts the wait (the flags are taken by then).
KeyResult readKey(int fd, const KeyCodeset& codeset, const std::function<void()>& onWake);

}  // namespace zwrk::terminal::tty
