// SPDX-License-Identifier: MIT
#include "order/birthday_view.hpp"

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <string>
#include <unordered_map>
#include <utility>

#include "common/ascii_case.hpp"
#include "textutil/text_helpers.hpp"

namespace zwrk::order {

namespace {

const Text progressCaption = "Alphabetisch sortieren";  // "sorting alphabetically"
const Text barCell = "\xB2";                            // character 178, a dense shade
constexpr int barColour = 14;                           // yellow
constexpr std::uint16_t statusWidth = 76;               // columns 3 to 78

// The gap of the first pass. Halving a lastPosition of 1 would give no pass
// at all and leave two records unsorted, so it gets the gap 1.
int firstGap(int lastPosition) {
    if (lastPosition == 1) return 1;
    return lastPosition > 0 ? lastPosition / 2 : 0;
}

// Keys compare upper-cased, byte by byte as unsigned values, a prefix
// before the longer key. Only a strictly greater key is moved behind. The
// bytes are upper-cased as they are compared: this is the order of the two
// keys upper-cased as whole texts, without making two 255-character texts
// for every comparison, which cost more than the whole sort else.
bool keyIsGreater(const BirthdayKey& a, const BirthdayKey& b) {
    const std::size_t common = std::min(a.length(), b.length());
    for (std::size_t i = 0; i < common; ++i) {
        const unsigned char x = asciiUpper(a[i]);
        const unsigned char y = asciiUpper(b[i]);
        if (x != y) return x > y;
    }
    return a.length() > b.length();
}

// The nearest whole percentage, an exact half going to the even one, as
// the default rounding of 100.0 * done / total gives it; in whole numbers,
// so that no run needs the maths library for it.
std::uint8_t progressPercent(std::uint16_t done, std::uint16_t total) {
    if (total == 0) return 100;  // nothing to do is done
    done = std::min(done, total);
    const std::uint32_t hundredfold = 100U * done;
    std::uint32_t percent = hundredfold / total;
    const std::uint32_t twiceRest = 2 * (hundredfold % total);
    if (twiceRest > total || (twiceRest == total && percent % 2 == 1)) ++percent;
    return static_cast<std::uint8_t>(percent);
}

}  // namespace

BirthdayKey birthdayKey(const database::RecordDate& birthDate) {
    // At most 3 + 1 + 3 bytes: nothing is cut off.
    BirthdayKey key(textutil::twoDigitText(birthDate.month));
    key += "\xFF";
    key += textutil::twoDigitText(birthDate.day);
    return key;
}

std::uint16_t passCount(std::int16_t lastPosition) {
    std::uint16_t total = 0;
    for (int g = firstGap(lastPosition); g > 0; g /= 2) ++total;
    return total;
}

void clearStatusArea(console::ConsoleServices& console) {
    console.textColour(statusForeground);
    console.backgroundColour(statusBackground);
    console.goTo(Column(3), Row(23));
    textutil::writeRepeated(console, " ", statusWidth);
    console.goTo(Column(3), Row(24));
    textutil::writeRepeated(console, " ", statusWidth);
}

// The redraw value is the percentage in the caption, and the bar fills the
// nearest whole number of cells to 76 x percentage / 100 (never an exact
// half). What a drawing shows therefore depends on that value alone, so a
// call with the value of the last drawing would only draw the same again and
// draws nothing. The percentage rises with every pass, so each pass draws.
void showProgress(SortedView& view, console::ConsoleServices& console, std::uint16_t done, std::uint16_t total,
                  const Text& caption) {
    const std::uint8_t percent = progressPercent(done, total);
    if (percent == view.lastProgress) return;
    view.lastProgress = percent;

    console.textColour(statusForeground);
    console.backgroundColour(statusBackground);
    console.goTo(Column(2), Row(23));
    const Text line = caption + ": " + textutil::numberText(percent, 2) + "%";
    console.writeText(textutil::centreText(line, 78));

    console.textColour(barColour);
    console.goTo(Column(3), Row(24));
    const auto cells = static_cast<std::uint16_t>((statusWidth * percent + 50) / 100);
    textutil::writeRepeated(console, barCell, cells);
}

namespace {

// A key upper-cased and packed into two words with its length, so that
// finding its kind is a hash of two numbers, not of a text.
struct PackedKey {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    bool operator==(const PackedKey&) const = default;
};
static_assert(BirthdayKey::capacity <= 15, "a key, upper-cased, and its length fit in two words");

PackedKey packedUpper(const BirthdayKey& key) {
    PackedKey packed;
    for (std::size_t i = 0; i < key.length(); ++i) {
        const std::uint64_t byte = asciiUpper(key[i]);
        if (i < 8)
            packed.low |= byte << (8 * i);
        else
            packed.high |= byte << (8 * (i - 8));
    }
    packed.high |= static_cast<std::uint64_t>(key.length()) << 56;
    return packed;
}

struct PackedKeyHash {
    std::size_t operator()(const PackedKey& key) const {
        return static_cast<std::size_t>((key.low ^ (key.high * 0x9E3779B97F4A7C15ULL)) * 0xC2B2AE3D27D4EB4FULL >> 17);
    }
};

// Each record's key as a number with the keys' order: equal keys get equal
// numbers, a greater key a greater one. The passes then compare numbers
// instead of texts, which is the same comparison in every step (so the same
// exchanges), at a fraction of its cost.
// (At most 32767 records, so at most that many distinct keys: a rank fits
// in 16 bits, which keeps the sort's extra memory to two bytes a record.)
std::vector<std::uint16_t> keyRanks(const std::vector<BirthdayKey>& keys) {
    // The distinct keys (equal when upper-cased), then those few sorted.
    std::unordered_map<PackedKey, std::uint16_t, PackedKeyHash> distinct;
    std::vector<std::uint16_t> rank(keys.size());
    std::vector<std::size_t> firstOfKind;
    for (std::size_t r = 0; r < keys.size(); ++r) {
        const auto kindNumber = static_cast<std::uint16_t>(firstOfKind.size());
        const auto [found, added] = distinct.try_emplace(packedUpper(keys[r]), kindNumber);
        if (added) firstOfKind.push_back(r);
        rank[r] = found->second;  // its kind, until the kinds are ranked
    }
    std::vector<std::uint16_t> kinds(firstOfKind.size());
    std::iota(kinds.begin(), kinds.end(), std::uint16_t{0});
    std::sort(kinds.begin(), kinds.end(), [&](std::uint16_t a, std::uint16_t b) {
        return keyIsGreater(keys[firstOfKind[b]], keys[firstOfKind[a]]);
    });
    std::vector<std::uint16_t> rankOfKind(kinds.size());
    for (std::size_t n = 0; n < kinds.size(); ++n) rankOfKind[kinds[n]] = static_cast<std::uint16_t>(n);
    for (std::uint16_t& r : rank) r = rankOfKind[r];
    return rank;
}

// One pass of the exchange sort with gap g over viewIndex[0..last].
void sortPass(std::vector<std::int16_t>& index, const std::vector<std::uint16_t>& rank, int last, int g) {
    const auto rankOf = [&](int position) {
        return rank[static_cast<std::size_t>(index[static_cast<std::size_t>(position)])];
    };
    for (int j = 0; j <= last - g; ++j) {
        int k = j;
        while (rankOf(k) > rankOf(k + g)) {
            std::swap(index[static_cast<std::size_t>(k)], index[static_cast<std::size_t>(k + g)]);
            k = k > g ? k - g : 0;
        }
    }
}

}  // namespace

void ProgressDisplay::begun() { clearStatusArea(console_); }

void ProgressDisplay::passDone(std::uint16_t done, std::uint16_t total) {
    showProgress(view_, console_, done, total, progressCaption);
}

void ProgressDisplay::ended() { clearStatusArea(console_); }

// A gap-halving exchange sort of the record numbers. Records born on the
// same day come out in the order these exact steps give them: the gaps, the
// order of j, and an exchange only on a strictly greater key.
void sortView(SortedView& view, std::int16_t lastPosition, SortProgress* progress) {
    if (progress != nullptr) progress->begun();

    // Positions and gaps are ints: with lastPosition up to 32766 no sum of a
    // position and a gap may wrap as a 16-bit number would.
    const int last = lastPosition;

    const std::uint16_t total = passCount(lastPosition);
    const std::vector<std::uint16_t> rank = keyRanks(view.viewKeys);
    std::uint16_t done = 0;
    for (int g = firstGap(last); g > 0; g /= 2) {
        sortPass(view.viewIndex, rank, last, g);
        ++done;
        if (progress != nullptr) progress->passDone(done, total);
    }

    if (progress != nullptr) progress->ended();
}

void buildBirthdayView(SortedView& view, std::int16_t lastPosition, database::Database database,
                       database::AddressRecord& currentRecord, SortProgress* progress) {
    const std::size_t count = lastPosition >= 0 ? static_cast<std::size_t>(lastPosition) + 1 : 0;
    view.viewIndex.resize(count);
    view.viewKeys.resize(count);
    std::iota(view.viewIndex.begin(), view.viewIndex.end(), std::int16_t{0});
    // While viewIndex is still the identity, position p reads record p, so
    // every key is stored under its own record number.
    for (std::size_t p = 0; p < count; ++p) {
        database.readRecord(view.viewIndex[p], currentRecord);
        view.viewKeys[p] = birthdayKey(currentRecord.birthDate);
    }
    sortView(view, lastPosition, progress);
}

void buildBirthdayView(SortedView& view, std::int16_t lastPosition, ViewContext context) {
    ProgressDisplay display(view, context.console);
    buildBirthdayView(view, lastPosition, context.database, context.currentRecord, &display);
}

}  // namespace zwrk::order
