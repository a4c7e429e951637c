// SPDX-License-Identifier: MIT
// The birthday view at 1001 records and at the 32767 the record count can
// express, with birthdays spread over the year and with all on one day.
// Reported per record: "per_record" is the time each record costs.

#include <benchmark/benchmark.h>

#include <numeric>
#include <random>
#include <vector>

#include "database/address_record.hpp"
#include "database/file_access.hpp"
#include "database_folder.hpp"
#include "order/birthday_view.hpp"
#include "support/scripted.hpp"

namespace {

using namespace zwrk;

// Unscoped so that the values convert to benchmark arguments; they come back as state.range(1),
// where birthdays treats any value other than oneDay as spread.
enum Layout : int { spread = 0, oneDay = 1 };

std::vector<database::RecordDate> birthdays(std::int64_t records, std::int64_t layout) {
    // Seeding with the record count repeats the same dates for the same count, so sortOnly and
    // buildWithFile work on equal birthdays.
    std::mt19937 random(static_cast<unsigned>(records));
    std::vector<database::RecordDate> dates(static_cast<std::size_t>(records));
    for (auto& date : dates) {
        // Day and month are drawn independently, so a pair such as 31 February can occur; the year
        // is never set here.
        date.day = layout == oneDay ? 24 : static_cast<std::uint8_t>(std::uniform_int_distribution(1, 31)(random));
        date.month = layout == oneDay ? 12 : static_cast<std::uint8_t>(std::uniform_int_distribution(1, 12)(random));
    }
    return dates;
}

void reportPerRecord(benchmark::State& state, std::int64_t records) {
    state.SetItemsProcessed(state.iterations() * records);
    state.counters["per_record"] = benchmark::Counter(
        static_cast<double>(records), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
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

// The records of those birthdays, blank but for the date.
std::vector<database::AddressRecord> recordsBornOn(const std::vector<database::RecordDate>& dates) {
    std::vector<database::AddressRecord> records(dates.size());
    for (std::size_t i = 0; i < dates.size(); ++i) records[i].birthDate = dates[i];
    return records;
}

// The whole build: one open, seek, read and close per record, then the sort.
void buildWithFile(benchmark::State& state) {
    const std::int64_t records = state.range(0);
    const DatabaseFolder folder(recordsBornOn(birthdays(records, state.range(1))));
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

BENCHMARK(sortOnly)
    ->ArgsProduct({{1001, 32767}, {spread, oneDay}})
    ->ArgNames({"records", "oneDay"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(buildWithFile)
    ->ArgsProduct({{1001, 32767}, {spread, oneDay}})
    ->ArgNames({"records", "oneDay"})
    ->Unit(benchmark::kMillisecond);
