// SPDX-License-Identifier: MIT
// Where one UTF-8 character ends: every well-formed character whole, the
// overlong forms, the surrogates and what lies past U+10FFFF broken at the
// first byte that cannot continue them, and a character whose end has not
// come yet cut.

#include "common/utf8.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace zwrk {
namespace {

// Runs scanUtf8 over short byte strings and compares the kind and length of the first piece it
// finds. A whole character reports its own length, and whatever follows it is left alone. A cut
// piece is a valid beginning that runs out of input, and its length covers all bytes given. A
// broken piece ends before the first byte that cannot continue it, but is at least one byte long.
TEST(Utf8Scan, WhereEachPieceEnds) {
    constexpr Utf8Piece character = Utf8Piece::character, cut = Utf8Piece::cut, broken = Utf8Piece::broken;
    struct Case {
        const char* name;
        std::string_view bytes;
        Utf8Scan scan;
    };
    // Some bytes are written in octal because a hex escape takes in every hex digit that follows:
    // "\x82A" would be one escape, while "\202A" is the byte 0x82 and the letter A. For that row
    // the lead 0xE2 accepts 0x82 but not the letter, so the piece is broken with length 2 and the
    // A stays for the next scan. The second byte already decides some cases: after 0xE0 it must be
    // at least 0xA0, after 0xED at most 0x9F, after 0xF0 at least 0x90 and after 0xF4 at most
    // 0x8F.
    const Case cases[] = {
        {"ASCII", "Ab", {character, 1}},
        {"DEL", "\x7F", {character, 1}},
        {"a line end", "\n", {character, 1}},
        {"a lone continuation byte", "\200A", {broken, 1}},
        {"the last continuation byte", "\xBF", {broken, 1}},
        {"0xC0: only an overlong form begins so", "\xC0\x80", {broken, 1}},
        {"0xC1: only an overlong form begins so", "\xC1\xBF", {broken, 1}},
        {"U+0080, the first of two bytes", "\xC2\x80", {character, 2}},
        {"\u00E4, and the letter after it stays", "\xC3\xA4x", {character, 2}},
        {"U+07FF, the last of two bytes", "\xDF\xBF", {character, 2}},
        {"a lead of two alone", "\xC3", {cut, 1}},
        {"a lead of two before a letter", "\xC3(", {broken, 1}},
        {"a lead of two before another lead", "\xC3\xC3\xA4", {broken, 1}},
        {"an overlong form of three", "\xE0\x9F\xBF", {broken, 1}},
        {"U+0800, the first of three bytes", "\xE0\xA0\x80", {character, 3}},
        {"the euro sign", "\xE2\x82\xAC", {character, 3}},
        {"two thirds of the euro sign", "\xE2\x82", {cut, 2}},
        {"a third of it", "\xE2", {cut, 1}},
        {"two thirds of it before a letter", "\xE2\202A", {broken, 2}},
        {"U+D7FF, the last before the surrogates", "\xED\x9F\xBF", {character, 3}},
        {"a surrogate", "\xED\xA0\x80", {broken, 1}},
        {"the last surrogate", "\xED\xBF\xBF", {broken, 1}},
        {"U+FFFF", "\xEF\xBF\xBF", {character, 3}},
        {"an overlong form of four", "\xF0\x8F\xBF\xBF", {broken, 1}},
        {"U+10000, the first of four bytes", "\xF0\x90\x80\x80", {character, 4}},
        {"an emoji", "\xF0\x9F\x98\x80", {character, 4}},
        {"three quarters of it", "\xF0\x9F\x98", {cut, 3}},
        {"three quarters of it before a letter", "\xF0\x9F\230A", {broken, 3}},
        {"U+10FFFF, the last of all", "\xF4\x8F\xBF\xBF", {character, 4}},
        {"past U+10FFFF", "\xF4\x90\x80\x80", {broken, 1}},
        {"0xF5: only what lies past U+10FFFF begins so", "\xF5\x80\x80\x80", {broken, 1}},
        {"0xF8, once a lead of five", "\xF8\x88\x80\x80\x80", {broken, 1}},
        {"0xFE", "\xFE", {broken, 1}},
        {"0xFF", "\xFF", {broken, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Utf8Scan scan = scanUtf8(c.bytes);
        EXPECT_EQ(scan.piece, c.scan.piece);
        // Checked apart from the kind, since a wrong length would make a caller that advances by
        // it skip or reread bytes.
        EXPECT_EQ(scan.length, c.scan.length);
    }
}

}  // namespace
}  // namespace zwrk
