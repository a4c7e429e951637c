#include "order/birthday_view.hpp"

#include <algorithm>
#include <numeric>

#include "database/database_file.hpp"
#include "textutil/text_helpers.hpp"

namespace zwrk::order {

BirthdayKey birthdayKey(const database::RecordDate& birthDate) {
    return BirthdayKey(textutil::twoDigitText(birthDate.month) + "\xFF" + textutil::twoDigitText(birthDate.day));
}

std::uint16_t passCount(std::int16_t lastPosition) {
    int g = lastPosition == 1 ? 1 : (lastPosition > 0 ? lastPosition / 2 : 0);
    std::uint16_t total = 0;
    for (; g > 0; g /= 2) ++total;
    return total;
}

void clearStatusArea(console::ConsoleServices& console) {
    console.textColour(statusForeground);
    console.backgroundColour(statusBackground);
    console.goTo(Column(3), Row(23));
    textutil::writeRepeated(console, " ", 76);
    console.goTo(Column(3), Row(24));
    textutil::writeRepeated(console, " ", 76);
}

void showProgress(SortedView&, console::ConsoleServices&, std::uint16_t, std::uint16_t, const Text&) {}

// Placeholder until the sort lands: a stable sort by key.
void sortView(SortedView& view, std::int16_t lastPosition, console::ConsoleServices& console) {
    clearStatusArea(console);
    std::stable_sort(view.viewIndex.begin(), view.viewIndex.begin() + (lastPosition + 1),
                     [&](std::int16_t a, std::int16_t b) {
                         return view.viewKeys[static_cast<std::size_t>(a)] < view.viewKeys[static_cast<std::size_t>(b)];
                     });
    clearStatusArea(console);
}

void buildBirthdayView(SortedView& view, std::int16_t lastPosition, ViewContext context) {
    const std::size_t count = lastPosition >= 0 ? static_cast<std::size_t>(lastPosition) + 1 : 0;
    view.viewIndex.resize(count);
    view.viewKeys.resize(count);
    std::iota(view.viewIndex.begin(), view.viewIndex.end(), std::int16_t{0});
    for (std::size_t p = 0; p < count; ++p) {
        database::readRecord(context.files, database::databaseName, view.viewIndex[p], context.currentRecord);
        view.viewKeys[p] = birthdayKey(context.currentRecord.birthDate);
    }
    sortView(view, lastPosition, context.console);
}

}  // namespace zwrk::order
