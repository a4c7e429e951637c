// SPDX-License-Identifier: MIT
// The glyph table: every byte a printable glyph, the classic ones for the
// control range, and code page 850 as the system's own converter knows it.

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

#include "common/cp850.hpp"
#include "vt_emulator.hpp"

namespace zwrk::terminal {
namespace {

TEST(Cp850, NamedBytesHaveTheirGlyphs) {
    struct Case {
        unsigned char byte;
        const char* utf8;
    };
    const Case cases[] = {
        {'A', "A"},
        {0x81, "\u00FC"} /* ü */,
        {0x84, "\u00E4"} /* ä */,
        {0x8E, "\u00C4"} /* Ä */,
        {0x94, "\u00F6"},
        {0x99, "\u00D6"},
        {0x9A, "\u00DC"},
        {0xE1, "\u00DF"} /* ß */,
        {0xB2, "\u2593"},
        {0xC4, "\u2500"},
        {0xDB, "\u2588"},
        {0x01, "\u263A"} /* ☺ */,
        {0x03, "\u2665"},
        {0x07, "\u2022"},
        {0x1B, "\u2190"} /* ← */,
        {0x7F, "\u2302"} /* ⌂ */,
        {0x00, " "},
        {0xFF, "\u00A0"},
        {0x9B, "\u00F8"} /* not CSI */,
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.byte));
        EXPECT_EQ(glyphUtf8(c.byte), c.utf8);
    }
}

TEST(Cp850, NoByteBecomesAControl) {
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        const char32_t cp = testing::codePointOf(glyphUtf8(static_cast<unsigned char>(b)));
        EXPECT_FALSE(cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) << "U+" << std::hex << static_cast<unsigned>(cp);
        EXPECT_FALSE(glyphUtf8(static_cast<unsigned char>(b)).empty());
    }
}

// The system's converter is an independent witness for the printable range.
TEST(Cp850, AgreesWithTheSystemConverter) {
    iconv_t cd = iconv_open("UTF-8", "CP850");
    if (cd == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "no CP850 converter on this system";
    for (int b = 0x20; b < 0xFF; ++b) {
        // 0x7F is the house glyph here and a control there; 0xF0 a hyphen here and an invisible soft hyphen there.
        if (b == 0x7F || b == 0xF0) continue;
        SCOPED_TRACE(b);
        char in = static_cast<char>(b);
        char out[8] = {};
        char* inPtr = &in;
        char* outPtr = out;
        std::size_t inLeft = 1;
        std::size_t outLeft = sizeof out;
        ASSERT_NE(iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft), static_cast<std::size_t>(-1));
        EXPECT_EQ(glyphUtf8(static_cast<unsigned char>(b)), std::string(out, sizeof out - outLeft));
    }
    iconv_close(cd);
}

}  // namespace
}  // namespace zwrk::terminal
