// SPDX-License-Identifier: MIT
// The terminal renderer's diff of one frame against the last: every cell of
// the 80x25 screen changed, one row changed, and a scroll by one row with a
// new bottom row. "bytes_per_frame" is what the frame sends to the terminal.

#include <benchmark/benchmark.h>

#include <string>

#include "console/screen.hpp"
#include "support/screen_text.hpp"
#include "terminal/renderer.hpp"

namespace {

using namespace zwrk;
using terminal::ColourMode;
using terminal::RenderOptions;
using terminal::TerminalView;

RenderOptions optionsFor(std::int64_t mode) {
    RenderOptions options;
    options.colours = mode == 0 ? ColourMode::sixteen : ColourMode::trueColour;
    return options;
}

// A full screen of notice-like text: a colour change every few words.
console::Screen filledScreen(char letter, int colourShift) {
    console::Screen screen;
    screen.clear();
    for (int r = 1; r <= screenRows; ++r) {
        screen.goTo(Column(1), Row(r));
        for (int c = 0; c < screenColumns; ++c) {
            if (c % 16 == 0) screen.setTextColour((r + c / 16 + colourShift) % 15 + 1);
            screen.write(static_cast<unsigned char>(c % 6 == 5 ? ' ' : letter + (r + c) % 20));
        }
    }
    screen.goTo(Column(1), Row(1));
    return screen;
}

// A view that already shows `screen`.
TerminalView viewShowing(const console::Screen& screen, const RenderOptions& options) {
    TerminalView view;
    (void)terminal::renderFrame(view, screen, options);
    return view;
}

void reportBytes(benchmark::State& state, std::size_t bytes, std::int64_t frames) {
    state.counters["bytes_per_frame"] = benchmark::Counter(static_cast<double>(bytes) / static_cast<double>(frames));
    state.SetItemsProcessed(frames);
}

// Shows `b` and `a` in turn on a view that starts out showing `a`: one
// frame each.
void alternateFrames(benchmark::State& state, const console::Screen& a, const console::Screen& b,
                     const RenderOptions& options) {
    TerminalView view = viewShowing(a, options);
    std::size_t bytes = 0;
    std::int64_t frames = 0;
    for (auto _ : state) {
        const std::string frame = terminal::renderFrame(view, frames % 2 == 0 ? b : a, options);
        bytes += frame.size();
        ++frames;
        benchmark::DoNotOptimize(frame.data());
    }
    reportBytes(state, bytes, frames);
}

// Two screens that differ in every cell, shown in turn: one frame each.
void renderAllCellsChanged(benchmark::State& state) {
    const RenderOptions options = optionsFor(state.range(0));
    const console::Screen a = filledScreen('a', 0);
    const console::Screen b = filledScreen('A', 3);
    // The model's clear count must not differ, or the frame clears instead of diffing.
    alternateFrames(state, a, b, options);
}

// Row 12 changes in every cell, the other 24 rows stay.
void renderOneRowChanged(benchmark::State& state) {
    const RenderOptions options = optionsFor(state.range(0));
    const console::Screen a = filledScreen('a', 0);
    console::Screen b = a;
    b.goTo(Column(1), Row(12));
    b.setTextColour(14);
    testing::writeBytes(b, std::string(screenColumns, '#'));
    b.goTo(Column(1), Row(1));
    alternateFrames(state, a, b, options);
}

// Each frame: the model scrolls by one row and gets a new bottom row of
// text, as a notice run does. Includes writing that row into the model.
void renderScroll(benchmark::State& state) {
    const RenderOptions options = optionsFor(state.range(0));
    console::Screen screen = filledScreen('a', 0);
    TerminalView view = viewShowing(screen, options);
    const std::string line = "Morgen, am Freitag, hat Peter Neumann Geburtstag und wird 62 Jahre alt!";
    std::size_t bytes = 0;
    std::int64_t frames = 0;
    screen.goTo(Column(1), Row(25));
    for (auto _ : state) {
        screen.lineEnd();
        screen.setTextColour(14);
        testing::writeBytes(screen, std::string_view(line).substr(0, 6));
        screen.setTextColour(7);
        testing::writeBytes(screen, std::string_view(line).substr(6));
        screen.write('\r');
        const std::string frame = terminal::renderFrame(view, screen, options);
        bytes += frame.size();
        ++frames;
        benchmark::DoNotOptimize(frame.data());
    }
    reportBytes(state, bytes, frames);
}

// No change at all: the cost of finding that nothing is to be sent.
void renderNothingChanged(benchmark::State& state) {
    const RenderOptions options = optionsFor(0);
    const console::Screen a = filledScreen('a', 0);
    TerminalView view = viewShowing(a, options);
    for (auto _ : state) {
        const std::string frame = terminal::renderFrame(view, a, options);
        benchmark::DoNotOptimize(frame.data());
    }
}

}  // namespace

BENCHMARK(renderAllCellsChanged)->Arg(0)->Arg(1)->ArgName("trueColour");
BENCHMARK(renderOneRowChanged)->Arg(0)->Arg(1)->ArgName("trueColour");
BENCHMARK(renderScroll)->Arg(0)->Arg(1)->ArgName("trueColour");
BENCHMARK(renderNothingChanged);
