// The plain-text form: the rows since the last clear, scrolled-off ones
// included, without trailing blanks or trailing empty rows.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "console/screen.hpp"
#include "terminal/plain_transcript.hpp"

namespace zwrk::terminal {
namespace {

using console::Screen;

void line(Screen& s, std::string_view text) {
    s.write(text);
    s.lineEnd();
}

// Runs `script` on a watched screen and returns everything handed out.
std::string transcriptOf(const std::function<void(Screen&, const std::function<void()>&)>& script) {
    Screen screen;
    PlainTranscript transcript;
    std::string out;
    screen.onScrollOff([&](const console::ScreenRow& row) {
        transcript.scrolledOff(screen, row);
        out += transcript.takeOverflow();
    });
    const auto flush = [&] { out += transcript.take(screen); };
    script(screen, flush);
    transcript.follow(screen);
    out += transcript.take(screen);
    return out;
}

std::string numbered(int from, int to) {
    std::string s;
    for (int i = from; i <= to; ++i) s += "Zeile " + std::to_string(i) + "\n";
    return s;
}

TEST(PlainTranscript, RowsSinceTheLastClear) {
    using Flush = const std::function<void()>&;
    struct Case {
        const char* name;
        std::function<void(Screen&, Flush)> script;
        std::string expected;
    };
    const Case cases[] = {
        {"nothing to say", [](Screen& s, Flush) { s.clear(); }, ""},
        {"nothing at all", [](Screen&, Flush) {}, ""},
        {"trailing blanks and trailing empty rows go", [](Screen& s, Flush) {
             line(s, "FEHLER!   ");
             line(s, "");
             line(s, "Ende");
             line(s, "");
             line(s, "   ");
         }, "FEHLER!\n\nEnde\n"},
        {"a leading empty row stays", [](Screen& s, Flush) {
             s.clear();
             s.lineEnd();
             line(s, "Heute");
         }, "\nHeute\n"},
        {"rows before the clear are dropped", [](Screen& s, Flush) {
             s.goTo(Column(3), Row(23));
             s.write("\xB2\xB2\xB2");
             s.clear();
             line(s, "danach");
         }, "danach\n"},
        {"rows that scrolled off come first", [](Screen& s, Flush) {
             s.clear();
             for (int i = 1; i <= 30; ++i) line(s, "Zeile " + std::to_string(i));
         }, numbered(1, 30)},
        {"rows that scrolled off before the clear are dropped", [](Screen& s, Flush) {
             for (int i = 1; i <= 30; ++i) line(s, "alt " + std::to_string(i));
             s.clear();
             line(s, "Zeile 1");
         }, numbered(1, 1)},
        {"a flush before the key hands out each row once", [](Screen& s, Flush flush) {
             s.clear();
             for (int i = 1; i <= 10; ++i) line(s, "Zeile " + std::to_string(i));
             flush();
             for (int i = 11; i <= 40; ++i) line(s, "Zeile " + std::to_string(i));
             flush();
             line(s, "^C");
         }, numbered(1, 40) + "^C\n"},
        {"code page 850 becomes UTF-8", [](Screen& s, Flush) {
             line(s, "J\x81rgen M\x81ller \x01\x1b]0;x");
         }, "J\u00FCrgen M\u00FCller \u263A\u2190]0;x\n"},
        {"a full row stays whole", [](Screen& s, Flush) {
             s.write(std::string(80, 'x'));
             s.write("y");
         }, std::string(80, 'x') + "\ny\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(transcriptOf(c.script), c.expected);
    }
}

TEST(PlainTranscript, HeldRowsStayBounded) {
    Screen screen;
    PlainTranscript transcript;
    std::size_t largestHeld = 0;
    std::string out;
    std::size_t heldNow = 0;
    screen.onScrollOff([&](const console::ScreenRow& row) {
        transcript.scrolledOff(screen, row);
        heldNow += plainLine(row).size();
        std::string overflow = transcript.takeOverflow();
        if (!overflow.empty()) heldNow = 0;
        largestHeld = std::max(largestHeld, heldNow);
        out += overflow;
    });
    screen.clear();
    transcript.follow(screen);
    for (int i = 0; i < 5000; ++i) line(screen, std::string(70, static_cast<char>('a' + i % 26)));
    out += transcript.take(screen);
    EXPECT_LE(largestHeld, PlainTranscript::heldLimit + 81);
    // Nothing lost, nothing doubled.
    EXPECT_EQ(out.size(), 5000u * 71u);
}

}  // namespace
}  // namespace zwrk::terminal
