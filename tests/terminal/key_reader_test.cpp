// SPDX-License-Identifier: MIT
// Where one key ends in what a terminal sends, and what is the terminal's
// own answer rather than a key.

#include <gtest/gtest.h>

#include <locale.h>

#include <ostream>
#include <string>
#include <vector>

#include "terminal/key_sequence.hpp"

namespace zwrk::terminal {

// Feeds byte strings to scanKey and compares both the kind of the result and the number of bytes
// it covers: a key, an answer of the terminal to be dropped, or a wait for more. Tables of cases
// run through it for UTF-8, for a one-byte codeset and for a locale's multibyte codeset, and the
// last test cuts sequences at every byte. PrintTo makes failures readable; it stands outside the
// unnamed namespace because GoogleTest finds it by argument-dependent lookup in the namespace of
// KeyScanResult.
void PrintTo(const KeyScanResult& r, std::ostream* out) {
    // Indexed by the value of the kind, so the names must stay in the order of the KeyScan
    // enumerators.
    const char* const kinds[] = {"key", "needMore", "notAKey"};
    *out << kinds[static_cast<int>(r.kind)] << "(" << r.length << ")";
}

namespace {

constexpr KeyScanResult key(std::size_t n) { return {KeyScan::key, n}; }
constexpr KeyScanResult answer(std::size_t n) { return {KeyScan::notAKey, n}; }
// A wait covers no bytes: its length is 0, and the comparison checks that as well.
constexpr KeyScanResult more{KeyScan::needMore, 0};

struct ScanCase {
    const char* name;
    std::string bytes;
    // Whether further bytes are expected. It decides the open cases: a lone Escape is a wait when
    // true and key(1) when false.
    bool moreMayCome;
    KeyScanResult expected;
};

// Without a codeset the default KeyCodeset is used, which the first table expects to read as
// UTF-8. The checks do not end the function, so one failing row leaves the others to run.
void expectScans(const std::vector<ScanCase>& cases, const KeyCodeset& codeset = {}) {
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(scanKey(c.bytes, c.moreMayCome, codeset), c.expected);
    }
}

// The length covers the first key alone, and what follows stays for the next scan. A broken
// character ends before the first byte that cannot belong to it: in E2 82 x the first two bytes
// fit together, so key(2) leaves the x, while 80 may not follow E0 and gives key(1).
TEST(KeyScan, OneKeyOneAnswerOrMore) {
    // Sequences cut short differ by kind. ESC [ 1 ; still waits when no more is expected, but an
    // unfinished colour answer is then dropped whole, so that its text is not taken for typing. A
    // control byte such as Enter ends a broken sequence and is kept: ESC [ 1 2 CR gives answer(4).
    // The endless sequence has 102 bytes, of which 63 are dropped at once, so the wait is bounded.
    expectScans({
        {"nothing yet", "", true, more},
        {"a letter, the rest stays", "xecho hi\r", true, key(1)},
        {"Enter", "\r", true, key(1)},
        {"Ctrl-D is a key too", "\x04", true, key(1)},
        {"a two-byte character", "\xC3\xA4rger", true, key(2)},
        {"a four-byte character", "\xF0\x9F\x8E\x82!", true, key(4)},
        {"half a character waits", "\xC3", true, more},
        {"three quarters of one wait", "\xF0\x9F\x8E", true, more},
        {"half a character, no more coming", "\xC3", false, key(1)},
        {"a Latin-1 letter before a space", "\xE4 ", true, key(1)},
        {"a stray continuation byte", "\xA4x", true, key(1)},
        {"a cut character ends before the letter after it", "\xE4ls", true, key(1)},
        {"two thirds of a character before a letter", "\xE2\x82x", true, key(2)},
        {"an overlong form ends at its second byte", "\xE0\x80\x80", true, key(1)},
        {"a surrogate ends at its second byte", "\xED\xA0\x80", true, key(1)},
        {"past U+10FFFF", "\xF4\x90\x80\x80", true, key(1)},
        {"Escape waits for what may follow", "\x1b", true, more},
        {"Escape alone", "\x1b", false, key(1)},
        {"Up", "\x1b[A", true, key(3)},
        {"Up and what was typed after it", "\x1b[Aecho", true, key(3)},
        {"Up in application mode", "\x1bOA", true, key(3)},
        {"Ctrl-Up", "\x1b[1;5A", true, key(6)},
        {"Ctrl-Up cut after its parameters", "\x1b[1;", true, more},
        {"Ctrl-Up cut, even when no more is expected", "\x1b[1;", false, more},
        {"F5", "\x1b[15~", true, key(5)},
        {"Shift-F12", "\x1b[24;2~", true, key(7)},
        {"F1", "\x1bOP", true, key(3)},
        {"an old modified F1", "\x1bO2P", true, key(4)},
        {"Shift-Tab", "\x1b[Z", true, key(3)},
        {"an ESC [ waits", "\x1b[", true, more},
        {"Alt-[", "\x1b[", false, key(2)},
        {"Alt-O", "\x1bO", false, key(2)},
        {"Alt-x", "\x1bx", true, key(2)},
        {"Alt-a-umlaut", "\x1b\xC3\xA4", true, key(3)},
        {"Alt-Up", "\x1b\x1b[A", true, key(4)},
        {"Alt-Escape", "\x1b\x1b", false, key(2)},
        {"a cursor report", "\x1b[12;40R", true, answer(8)},
        {"a cursor report cut in two", "\x1b[12", true, more},
        {"a cursor report with a key after it", "\x1b[1;1Rx", true, answer(6)},
        {"an extended cursor report", "\x1b[?12;40;1R", true, answer(11)},
        {"device attributes", "\x1b[?62;22c", true, answer(9)},
        {"secondary device attributes", "\x1b[>41;3;0c", true, answer(10)},
        {"a status report", "\x1b[0n", true, answer(4)},
        {"a mode report", "\x1b[?2004;2$y", true, answer(11)},
        {"a window size report", "\x1b[8;25;80t", true, answer(10)},
        {"focus in", "\x1b[I", true, answer(3)},
        {"an SGR mouse report", "\x1b[<0;10;5M", true, answer(10)},
        {"a colour answer up to BEL", "\x1b]11;rgb:0000/0000/0000\x07x", true, answer(24)},
        {"a colour answer up to ST", "\x1b]10;rgb:ffff/ffff/ffff\x1b\\", true, answer(25)},
        {"a terminal's name in DCS", "\x1bP>|xterm(380)\x1b\\", true, answer(16)},
        {"a colour answer cut in two", "\x1b]11;rgb:00", true, more},
        {"a colour answer cut before ST's second byte", "\x1b]11;rgb:0000/0000/0000\x1b", true, more},
        {"Alt-]", "\x1b]", false, key(2)},
        {"a colour answer that stopped short is dropped", "\x1b]11;aaa", false, answer(8)},
        {"one that stopped before ST's second byte", "\x1b]11;rgb:0000\x1b", false, answer(14)},
        {"a DCS string that stopped short", "\x1bP>|xterm", false, answer(9)},
        {"a broken sequence gives way to Enter", "\x1b[12\r", true, answer(4)},
        {"a broken answer gives way to Enter", "\x1b]11;rgb\r", true, answer(8)},
        {"an endless sequence is noise", "\x1b[" + std::string(100, '1'), true, answer(63)},
    });
}

// In a codeset of one byte a character (ISO-8859-1), a byte that in UTF-8
// would begin a longer character is the whole key: the byte after it is
// the user's next key, not the rest of this one. Escape sequences are as
// in UTF-8.
TEST(KeyScan, InACodesetOfOneByteEveryByteIsAKey) {
    struct Case {
        const char* name;
        std::string bytes;
        KeyScanResult expected;
    };
    // The a-umlaut before "echo" is written in octal because a hex escape would also take the e
    // and the c as digits.
    const Case cases[] = {
        {"a-umlaut before typed text", "\344echo", key(1)},
        {"a-umlaut alone does not wait", "\xE4", key(1)},
        {"sharp s before a byte that UTF-8 would continue with", "\xDF\xA4", key(1)},
        {"Alt-a-umlaut", "\x1b\344echo", key(2)},
        {"Up", "\x1b[A", key(3)},
        {"a letter", "x\xE4", key(1)},
        {"a cursor report", "\x1b[12;40R", answer(8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // More input is announced for every row, and still E4 is complete at once; in UTF-8 it
        // would wait for two more bytes.
        EXPECT_EQ(scanKey(c.bytes, true, {KeyCodeset::Kind::singleByte}), c.expected);
    }
}

// In a multibyte codeset the locale says where a character ends. C.UTF-8
// is one every system has; EUC-JP and GB18030 are tried end to end.
TEST(KeyScan, InAMultibyteCodesetTheLocaleReadsTheCharacter) {
    // Makes a separate locale object and leaves the locale of the process alone, so other tests
    // are not affected.
    const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    if (utf8 == locale_t{}) GTEST_SKIP() << "no C.UTF-8 locale";
    // The results match the UTF-8 rows of the first table, now read through the locale. The NUL is
    // built as a string of length 1, since a plain literal would end before it; it must count as a
    // key of one byte. The locale is freed only after the scans that use it.
    expectScans(
        {
            {"a letter", "xy", true, key(1)},
            {"a two-byte character", "\xC3\xA4rger", true, key(2)},
            {"half a character waits", "\xC3", true, more},
            {"half a character, no more coming", "\xC3", false, key(1)},
            {"a cut character ends before the letter after it", "\xE4ls", true, key(1)},
            {"two thirds of a character before a letter", "\xE2\x82x", true, key(2)},
            {"a NUL", std::string(1, '\0'), true, key(1)},
            {"Alt-a-umlaut", "\x1b\xC3\xA4", true, key(3)},
            {"Up", "\x1b[Ax", true, key(3)},
        },
        {KeyCodeset::Kind::multibyte, utf8});
    ::freelocale(utf8);
}

// Whatever the split, the bytes of one key are one key, and an answer is
// never one: fed byte by byte, the scan says "more" until the last byte.
TEST(KeyScan, EverySplitOfAKeyOrAnAnswerWaitsForItsEnd) {
    struct Case {
        const char* bytes;
        KeyScan kind;
    };
    for (const Case c : {Case{"\x1b[1;5A", KeyScan::key}, Case{"\x1b[24;2~", KeyScan::key},
                         Case{"\xF0\x9F\x8E\x82", KeyScan::key}, Case{"\x1b[12;40R", KeyScan::notAKey},
                         Case{"\x1b[?62;22c", KeyScan::notAKey}, Case{"\x1b]11;rgb:0/0/0\x1b\\", KeyScan::notAKey}}) {
        const std::string whole = c.bytes;
        // Leaves out the first byte, an Escape in five of the six cases, which a terminal showing
        // the failure might act on.
        SCOPED_TRACE(whole.substr(1));
        // Starts at 1, as an empty input is no split, and stops before the full length: the 6
        // bytes of Ctrl-Up are tried at 1 to 5.
        for (std::size_t cut = 1; cut < whole.size(); ++cut)
            EXPECT_EQ(scanKey(whole.substr(0, cut), true).kind, KeyScan::needMore) << cut;
        // Complete input must be reported at once, even though more is announced.
        EXPECT_EQ(scanKey(whole, true), (KeyScanResult{c.kind, whole.size()}));
    }
}

}  // namespace
}  // namespace zwrk::terminal
