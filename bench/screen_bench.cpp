// SPDX-License-Identifier: MIT
// The screen model's write path with the pieces a notice is made of, as
// the notices come: after the first dozen every notice scrolls the screen.
// Directly on the Screen, and through ConsoleServices as the reminder
// writes (a break check and a display call per step). "bytes_per_second"
// counts the bytes written.

#include <benchmark/benchmark.h>

#include <array>
#include <string_view>

#include "console/screen.hpp"
#include "support/screen_text.hpp"
#include "support/scripted.hpp"

namespace {

using namespace zwrk;

// One notice as the reminder writes it: colour, piece, colour, piece...
struct Piece {
    int colour;
    std::string_view text;  // empty: a line end
};
constexpr std::array<Piece, 8> notice = {{
    {7, {}},
    {9, "In einer Woche"},
    {7, ", am Donnerstag, hat"},
    {9, " Gisela Schwarzenberg-Hohenlohe und Langenburg"},
    {7, " Geburtstag und wird"},
    {9, " 47"},
    {7, " Jahre alt!"},
    {7, {}},
}};

std::int64_t noticeBytes() {
    std::int64_t bytes = 0;
    for (const Piece& p : notice) bytes += static_cast<std::int64_t>(p.text.size());
    return bytes;
}

void writeNotice(console::Screen& screen) {
    for (const Piece& p : notice) {
        screen.setTextColour(p.colour);
        if (p.text.empty())
            screen.lineEnd();
        else
            testing::writeBytes(screen, p.text);
    }
}

void screenWriteNotice(benchmark::State& state) {
    console::Screen screen;
    for (auto _ : state) {
        writeNotice(screen);
        benchmark::DoNotOptimize(screen);
    }
    state.SetBytesProcessed(state.iterations() * noticeBytes());
    state.counters["scrolls_per_notice"] =
        benchmark::Counter(static_cast<double>(screen.scrollCount()) / static_cast<double>(state.iterations()));
}

void consoleWriteNotice(benchmark::State& state) {
    console::ScriptedConsole scripted({2024, 3, 1, 5});
    console::ConsoleServices& console = scripted.console;
    for (auto _ : state) {
        for (const Piece& p : notice) {
            console.textColour(p.colour);
            if (p.text.empty())
                console.lineEnd();
            else
                console.writeText(p.text);
        }
        benchmark::DoNotOptimize(console.screen());
    }
    state.SetBytesProcessed(state.iterations() * noticeBytes());
}

// A scroll alone: a line end on row 25.
void screenScroll(benchmark::State& state) {
    console::Screen screen;
    screen.goTo(Column(1), Row(25));
    for (auto _ : state) {
        screen.lineEnd();
        benchmark::DoNotOptimize(screen);
    }
}

// Rows 1-24 written byte by byte, no scrolling: the cost of a byte.
void screenWriteBytes(benchmark::State& state) {
    console::Screen screen;
    std::string row(screenColumns, 'x');
    for (auto _ : state) {
        screen.goTo(Column(1), Row(1));
        for (int r = 1; r < screenRows; ++r) testing::writeBytes(screen, row);
        benchmark::DoNotOptimize(screen);
    }
    state.SetBytesProcessed(state.iterations() * (screenRows - 1) * screenColumns);
}

}  // namespace

BENCHMARK(screenWriteNotice);
BENCHMARK(consoleWriteNotice);
BENCHMARK(screenScroll);
BENCHMARK(screenWriteBytes);
