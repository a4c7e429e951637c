// SPDX-License-Identifier: MIT
// Taken into the reminder with LD_PRELOAD by the end-to-end test of a
// terminal that refuses new modes: every tcsetattr fails with EIO.

#include <termios.h>

#include <cerrno>

extern "C" int tcsetattr(int, int, const termios*) {
    errno = EIO;
    return -1;
}
