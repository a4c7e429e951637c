// SPDX-License-Identifier: MIT
// The user's codeset: UTF-8 in, the locale's codeset out, through the C
// library's own iconv; no character dropped, escape sequences untouched.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "common/cp850.hpp"
#include "terminal/output_charset.hpp"

namespace zwrk::terminal {
namespace {

using Fit = OutputCharset::Fit;

std::string converted(const char* codeset, const std::string& utf8, Fit fit = Fit::text) {
    OutputCharset charset(codeset, fit);
    std::string out = charset.convert(utf8);
    return out + charset.finish();
}

TEST(OutputCharset, BytesInEachCodeset) {
    struct Case {
        const char* codeset;
        Fit fit;
        std::string utf8;
        std::string expected;
    };
    const std::string graefin = "Gr\u00E4fin Wei\u00DF";
    const Case cases[] = {
        {"UTF-8", Fit::text, graefin, graefin},
        {"utf8", Fit::cells, "\u263A \u2550", "\u263A \u2550"},
        // The C and POSIX locales: their mail is read as UTF-8.
        {"ANSI_X3.4-1968", Fit::text, graefin, graefin},
        {"no-such-codeset", Fit::text, graefin, graefin},
        {"ISO-8859-15", Fit::text, graefin, "Gr\344fin Wei\xDF"},
        {"ISO-8859-1", Fit::cells, graefin, "Gr\344fin Wei\xDF"},
        {"ISO-8859-15", Fit::text, "\u20AC 5", "\xA4 5"},
        // Lacking in the codeset: a transliteration for text, one cell for a painted row.
        {"ISO-8859-1", Fit::text, "\u20AC 5", "EUR 5"},
        {"ISO-8859-1", Fit::cells, "\u20AC 5", "? 5"},
        // Nothing to stand in: a question mark, never nothing.
        {"ISO-8859-1", Fit::text, "a\u263Ab", "a?b"},
        {"ISO-8859-1", Fit::cells, "\u2591\u2592\u2593", "???"},
        // Escape sequences are ASCII and pass as they are.
        {"ISO-8859-15", Fit::cells, "\x1b[1;1H\x1b[38;2;85;255;85m\u00C4\x1b[0m\x1b[?25h",
         "\x1b[1;1H\x1b[38;2;85;255;85m\xC4\x1b[0m\x1b[?25h"},
        // Bytes that are not UTF-8: one '?' each, and the text after them kept.
        {"ISO-8859-15", Fit::text, "a\377b\303c\xE2\202d", "a?b?c?d"},
        // A surrogate: no byte after ED may be A0, so each byte is a piece of its own.
        {"ISO-8859-15", Fit::text, "\xED\xA0\200a", "???a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.codeset) + " " + c.utf8);
        EXPECT_EQ(converted(c.codeset, c.utf8, c.fit), c.expected);
    }
}

TEST(OutputCharset, ACharacterCutAtAChunkEndIsCompletedByTheNext) {
    OutputCharset charset("ISO-8859-15");
    const std::string euro = "\u20AC";  // three bytes
    for (std::size_t cut = 1; cut < euro.size(); ++cut) {
        SCOPED_TRACE(cut);
        EXPECT_EQ(charset.convert("x" + euro.substr(0, cut)), "x");
        EXPECT_EQ(charset.convert(euro.substr(cut) + "y"), "\xA4y");
        EXPECT_EQ(charset.finish(), "");
    }
    // Cut and never completed: a question mark at the end.
    EXPECT_EQ(charset.convert("z\xC3"), "z");
    EXPECT_EQ(charset.finish(), "?");
    EXPECT_EQ(charset.finish(), "");
    // Completed by something that does not fit: '?', and the next byte kept.
    EXPECT_EQ(charset.convert("\xC3"), "");
    EXPECT_EQ(charset.convert("A"), "?A");
}

TEST(OutputCharset, EveryGlyphOfTheScreenKeepsItsCell) {
    // A painted row must keep its 80 columns whatever the codeset holds.
    for (const char* codeset : {"ISO-8859-1", "ISO-8859-15", "KOI8-R", "CP1252"}) {
        OutputCharset charset(codeset, Fit::cells);
        if (charset.passesThrough()) continue;
        for (int byte = 0; byte < 256; ++byte) {
            SCOPED_TRACE(std::string(codeset) + " byte " + std::to_string(byte));
            EXPECT_EQ(charset.convert(glyphUtf8(static_cast<unsigned char>(byte))).size(), 1u);
        }
    }
}

// The code point of a glyph of one or two UTF-8 bytes; 0 for longer ones.
char32_t codePointOf(std::string_view utf8) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(utf8[i]); };
    if (utf8.size() == 1) return byte(0);
    if (utf8.size() == 2) return static_cast<char32_t>(((byte(0) & 0x1Fu) << 6) | (byte(1) & 0x3Fu));
    return 0;
}

TEST(OutputCharset, UnchangedWhereTheCodesetHoldsThemAll) {
    // Every Latin-1 glyph of code page 850 comes out as its ISO-8859-1 byte.
    OutputCharset charset("ISO-8859-1", Fit::cells);
    for (int byte = 0; byte < 256; ++byte) {
        const char32_t code = codePointOf(glyphUtf8(static_cast<unsigned char>(byte)));
        if (code < 0xA0 || code > 0xFF) continue;
        SCOPED_TRACE(byte);
        EXPECT_EQ(charset.convert(glyphUtf8(static_cast<unsigned char>(byte))),
                  std::string(1, static_cast<char>(code)));
    }
}

class Environment {
public:
    Environment(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value, 1);
    }
    ~Environment() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(OutputCharset, TheUserLocaleDecides) {
    struct Case {
        const char* lcAll;
        bool utf8;
    };
    const Case cases[] = {
        {"C", true},
        {"POSIX", true},
        {"C.UTF-8", true},
        // Named but not installed: the C library stays in the C locale.
        {"xx_YY.ISO-8859-1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lcAll);
        const Environment lcAll("LC_ALL", c.lcAll);
        const OutputCharset charset = OutputCharset::ofUserLocale(Fit::text);
        EXPECT_EQ(charset.passesThrough(), c.utf8);
    }
}

// What the user typed, for a message: UTF-8 from the codeset, '?' for what
// is no character of it and for every control character (C0, DEL, C1).
TEST(TypedText, AsAMessageNamesIt) {
    struct Case {
        const char* codeset;
        std::string typed;
        std::string expected;
    };
    const Case cases[] = {
        {"UTF-8", "Adre\u00DFen", "Adre\u00DFen"},
        {"UTF-8", "a\nb\rc\td", "a?b?c?d"},
        {"UTF-8", "\x1b[2J\x7F", "?[2J?"},
        {"UTF-8", "x\u009By\u00A0z", "x?y\u00A0z"},
        {"UTF-8", "a\344b\xE2\x82", "a?b?"},
        {"ANSI_X3.4-1968", "Adre\u00DFen", "Adre\u00DFen"},
        {"ISO-8859-1", "Adre\337en", "Adre\u00DFen"},
        {"ISO-8859-1", "\2331m\x1b", "?1m?"},
        {"ISO-8859-15", "\xA4 5", "\u20AC 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.codeset) + " " + c.typed);
        EXPECT_EQ(typedText(c.typed, c.codeset), c.expected);
    }
}

}  // namespace
}  // namespace zwrk::terminal
