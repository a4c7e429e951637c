// SPDX-License-Identifier: MIT
// The word-wrapping writer on texts of the full 255 characters, starting at
// various columns of a line: with words to break at, and as one long word
// that is cut at the edge. "bytes_per_second" counts the text's bytes.

#include <benchmark/benchmark.h>

#include <string>

#include "support/scripted.hpp"
#include "textutil/wrapped_writer.hpp"

namespace {

using namespace zwrk;

enum Kind : int { words = 0, oneWord = 1 };

Text fullText(std::int64_t kind) {
    std::string text;
    static constexpr const char* pieces[] = {"Geburtstag ", "und ",        "wird ",  "Schwarzenberg-Hohenlohe ",
                                             "am ",         "Donnerstag ", "Jahre ", "alt! "};
    for (std::size_t i = 0; text.size() < Text::capacity; ++i) text += pieces[i % std::size(pieces)];
    if (kind == oneWord) text.assign(Text::capacity, 'x');
    return Text(text);
}

// The text written again and again from `row`.
void writeWrappedFrom(benchmark::State& state, std::uint8_t row) {
    const Text text = fullText(state.range(1));
    const auto offset = static_cast<std::uint8_t>(state.range(0));
    console::ScriptedConsole scripted({2024, 3, 1, 5});
    for (auto _ : state) {
        textutil::writeWrapped(scripted.console, 1, row, screenColumns, text, offset);
        benchmark::DoNotOptimize(scripted.console.screen());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.length()));
}

// Row 5: the text's four lines fit below it, so the screen never scrolls.
void writeWrapped(benchmark::State& state) { writeWrappedFrom(state, 5); }

// Row 25: every line after the first makes the screen scroll.
void writeWrappedScrolling(benchmark::State& state) { writeWrappedFrom(state, 25); }

}  // namespace

BENCHMARK(writeWrapped)->ArgsProduct({{0, 20, 40, 79}, {words, oneWord}})->ArgNames({"offset", "oneWord"});
BENCHMARK(writeWrappedScrolling)->ArgsProduct({{0, 40}, {words, oneWord}})->ArgNames({"offset", "oneWord"});
