// SPDX-License-Identifier: MIT
// The birthday view at 1001 records and at the 32767 the record count can
// express, with birthdays spread over the year and with all on one day.
// Reported per record: "per_record" is the time each record costs.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "database/address_record.hpp"
#include "database/file_access.hpp"
#include "order/birthday_view.hpp"
#include "support/scripted.hpp"

namespace {

using namespace zwrk;

enum Layout : int { spread = 0, oneDay = 1 };

std::vector<database::RecordDate> birthdays(std::int64_t records, std::int64_t layout) {
    std::mt19937 random(static_cast<unsigned>(records));
    std::vector<database::RecordDate> dates(static_cast<std::size_t>(records));
    for (auto& date : dates) {
        date.day = layout == oneDay ? 24 : static_cast<std::uint8_t>(std::uniform_int_distribution(1, 31)(random));
        date.month = layout == oneDay ? 12 : static_cast<std::uint8_t>(std::uniform_int_distribution(1, 12)(random));
    }
    return dates;
}

void reportPerRecord(benchmark::State& state, std::int64_t records) {
    state.SetItemsProcessed(state.iterations() * records);
    state.counters["per_record"] = benchmark::Counter(static_cast<double>(records),
                                                      benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
}

// The sort alone, on keys made beforehand: no file is read.
void sortOnly(benchmark::State& state) {
    const std::int64_t records = state.range(0);
    order::SortedView view;
    for (const auto& date : birthdays(records, state.range(1))) view.viewKeys.push_back(order::birthdayKey(date));
    view.viewIndex.resize(view.viewKeys.size());
    console::ScriptedConsole scripted({2024, 3, 1, 5});
    const auto lastPosition = static_cast<std::int16_t>(records - 1);
    for (auto _ : state) {
        std::iota(view.viewIndex.begin(), view.viewIndex.end(), std::int16_t{0});
        view.lastProgress = 0;
        order::ProgressDisplay display(view, scripted.console);
        order::sortView(view, lastPosition, &display);
        benchmark::DoNotOptimize(view.viewIndex.data());
    }
    reportPerRecord(state, records);
}

// A database file in a folder of its own, made the working folder.
class DatabaseFolder {
public:
    explicit DatabaseFolder(const std::vector<database::RecordDate>& dates)
        : previous_(std::filesystem::current_path()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "zwrk-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        folder_ = pattern;
        std::ofstream out(folder_ / "zwrk1_2.dat", std::ios::binary);
        for (const auto& date : dates) {
            database::AddressRecord record{};
            record.birthDate = date;
            out.write(reinterpret_cast<const char*>(record.bytes()), database::recordSize);
        }
        if (!out) throw std::runtime_error("cannot write the database");
        std::filesystem::current_path(folder_);
    }
    ~DatabaseFolder() {
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(folder_);
    }
    DatabaseFolder(const DatabaseFolder&) = delete;
    DatabaseFolder& operator=(const DatabaseFolder&) = delete;

private:
    std::filesystem::path previous_;
    std::filesystem::path folder_;
};

// The whole build: one open, seek, read and close per record, then the sort.
void buildWithFile(benchmark::State& state) {
    const std::int64_t records = state.range(0);
    const DatabaseFolder folder(birthdays(records, state.range(1)));
    database::SystemFiles files;
    database::AddressRecord currentRecord{};
    console::ScriptedConsole scripted({2024, 3, 1, 5});
    for (auto _ : state) {
        order::SortedView view;
        order::buildBirthdayView(view, static_cast<std::int16_t>(records - 1),
                                 {scripted.console, files, currentRecord});
        benchmark::DoNotOptimize(view.viewIndex.data());
    }
    reportPerRecord(state, records);
}

}  // namespace

BENCHMARK(sortOnly)->ArgsProduct({{1001, 32767}, {spread, oneDay}})->ArgNames({"records", "oneDay"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(buildWithFile)->ArgsProduct({{1001, 32767}, {spread, oneDay}})->ArgNames({"records", "oneDay"})
    ->Unit(benchmark::kMillisecond);
