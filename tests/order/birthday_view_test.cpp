// SPDX-License-Identifier: MIT
#include "order/birthday_view.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "database/database_file.hpp"
#include "order/view_harness.hpp"

namespace zwrk::order {
namespace {

using testing::Person;
using testing::ProgressCall;
using testing::storeNumber;
using testing::ViewHarness;

// Checks that building the birthday view yields record numbers ordered by the text of month and
// day, and that a build leaves seeks, progress calls and screen as expected. Most tests make
// people with bornOn, give them to a new ViewHarness and end in expectFinishedBuild. The SortView
// tests skip the files and feed keys straight to the sort; one compares the result with
// writtenOutSort, a second implementation that must break ties in the same way. Day and month are
// narrowed to one byte, so callers stay within 0 to 255, where 0 stands for a missing part.
Person bornOn(int day, int month) {
    Person person;
    person.day = static_cast<std::uint8_t>(day);
    person.month = static_cast<std::uint8_t>(month);
    person.year = 1970;
    return person;
}

// Lets a test compute a person's key itself with birthdayKey, without going through the file or
// the view.
database::RecordDate dateOf(const Person& person) {
    database::RecordDate date;
    date.day = person.day;
    date.month = person.month;
    storeNumber(date.year, person.year);
    return date;
}

std::string text(const Person& person) { return std::to_string(person.day) + "." + std::to_string(person.month) + "."; }

// True when the view holds each number from 0 to count - 1 exactly once. The sorted copy must
// equal its own positions, so a duplicate such as {0, 0, 2} fails at position 1. The size is
// compared first because the loop reads count elements.
bool isPermutation(const std::vector<std::int16_t>& view, std::size_t count) {
    if (view.size() != count) return false;
    std::vector<std::int16_t> sorted = view;
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t i = 0; i < count; ++i)
        if (sorted[i] != static_cast<std::int16_t>(i)) return false;
    return true;
}

// Offsets in ascending record order. Compared as a whole vector with the noted seeks, they reveal
// a skipped, repeated or reordered read alike.
std::vector<std::uint64_t> seeksOfEveryRecordOnce(std::size_t count) {
    std::vector<std::uint64_t> seeks;
    for (std::size_t r = 0; r < count; ++r) seeks.push_back(r * database::recordSize);
    return seeks;
}

// What every build leaves, whatever the records: each record read once in
// record order, one progress call per pass, the status area blanked at the
// start and the end and nothing else on rows 23 and 24 touched, and the
// colours black on black.
void expectFinishedBuild(const ViewHarness& h, std::size_t count) {
    EXPECT_EQ(h.seeks, seeksOfEveryRecordOnce(count));
    // The count becomes a signed int before 1 is taken off, so an empty database gives -1 and no
    // passes instead of a wrapped unsigned value.
    const std::uint16_t total = passCount(static_cast<std::int16_t>(static_cast<int>(count) - 1));
    // The loop below relies on this length. An ASSERT leaves only this helper, and the calling
    // test goes on.
    ASSERT_EQ(h.calls.size(), total);
    for (std::size_t i = 0; i < h.calls.size(); ++i) {
        EXPECT_EQ(h.calls[i].done, i + 1);
        EXPECT_EQ(h.calls[i].total, total);
        EXPECT_TRUE(h.calls[i].restBlank) << h.calls[i];
    }
    // Without a pass there is no last call, and back() on an empty vector would be undefined.
    if (total > 0) {
        EXPECT_EQ(h.calls.back().caption, "Alphabetisch sortieren: 100%");
    }
    EXPECT_EQ(h.watch.blankings, 2);

    // The caption line of a drawing also covers columns 2 and 79 of row 23.
    const console::Screen& screen = h.console.screen();
    const bool drawn = total > 0;
    const auto marked = [&](int column, int row) {
        return screen.cell(Column(column), Row(row)).glyph == testing::mark;
    };
    // Columns 3 to 78 must be blank while the marks set by the harness survive in columns 1 and
    // 80. A write outside the status area would replace a mark.
    for (const int row : {23, 24}) {
        SCOPED_TRACE("row " + std::to_string(row));
        EXPECT_TRUE(testing::blankInBlack(screen, row, 3, 78));
        EXPECT_TRUE(marked(1, row) && marked(80, row));
    }
    // The bar starts in column 3 and has at most 76 cells, so it ends in column 78 and leaves
    // these two marks on row 24 in place.
    EXPECT_TRUE(marked(2, 24) && marked(79, 24));
    // Blanking covers columns 3 to 78 only. Columns 2 and 79 of row 23 therefore keep their marks
    // unless a caption line was drawn over them.
    if (drawn) {
        EXPECT_TRUE(testing::blankInBlack(screen, 23, 2, 2) && testing::blankInBlack(screen, 23, 79, 79));
    } else {
        EXPECT_TRUE(marked(2, 23) && marked(79, 23));
    }
    const console::Attributes black{console::Colour{0}, console::Colour{0}};
    EXPECT_EQ(screen.attributes(), black);
}

// The keys through the view never decrease, and each key is the one of its
// own record: the sort moved record numbers only.
void expectOrderedByKey(const ViewHarness& h, const std::vector<Person>& people) {
    // Must come first: the loops below use the view's entries as subscripts, and a failed ASSERT
    // returns before a wrong number is used.
    ASSERT_TRUE(isPermutation(h.view.viewIndex, people.size()));
    ASSERT_EQ(h.view.viewKeys.size(), people.size());
    // viewKeys is indexed by record number, not by position in the view. Position p is reached
    // through viewIndex[p].
    for (std::size_t r = 0; r < people.size(); ++r)
        ASSERT_EQ(h.view.viewKeys[r], birthdayKey(dateOf(people[r]))) << "record " << r;
    // Starts at 1 to compare neighbours, so views of no or one record have nothing to compare.
    for (std::size_t p = 1; p < people.size(); ++p) {
        const auto& before = h.view.viewKeys[static_cast<std::size_t>(h.view.viewIndex[p - 1])];
        const auto& after = h.view.viewKeys[static_cast<std::size_t>(h.view.viewIndex[p])];
        ASSERT_LE(before, after) << "position " << p;
    }
}

TEST(BirthdayKey, IsTheMonthTextTheByte255AndTheDayText) {
    struct Case {
        int day;
        int month;
        std::string key;
    };
    // A part below 10 gets a leading zero, a part of 0 gives no text at all, and byte 255 is there
    // in every case. The octal escape \377 ends after three digits, so day digits may follow it; a
    // hexadecimal escape would take them in, which is why \xFF stands only at the end of a text.
    const Case cases[] = {
        {24, 12,
         "12"
         "\37724"},
        {3, 5,
         "05"
         "\37703"},
        {0, 0, "\xFF"},
        {0, 3,
         "03"
         "\xFF"},
        {5, 0, "\37705"},
        {31, 100,
         "100"
         "\37731"},
        {255, 255,
         "255"
         "\377255"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.day) + "." + std::to_string(c.month) + ".");
        EXPECT_EQ(birthdayKey(dateOf(bornOn(c.day, c.month))).str(), c.key);
    }
}

TEST(PassCount, CountsTheHalvingsOfTheFirstGap) {
    struct Case {
        std::int16_t lastPosition;
        std::uint16_t total;
    };
    // The first gap is half the last position, and one pass is made for each gap down to 1.
    // Position 8 gives the gaps 4, 2 and 1, so 3 passes. Position 1 would halve to 0 but still
    // counts one pass, and positions of 0 or less count none.
    const Case cases[] = {
        {-32768, 0}, {-1, 0},    {0, 0},     {1, 1},      {2, 1},      {3, 1},      {4, 2},      {7, 2},     {8, 3},
        {15, 3},     {16, 4},    {31, 4},    {32, 5},     {63, 5},     {64, 6},     {127, 6},    {128, 7},   {255, 7},
        {256, 8},    {511, 8},   {512, 9},   {1000, 9},   {1023, 9},   {1024, 10},  {2047, 10},  {2048, 11}, {4095, 11},
        {4096, 12},  {8191, 12}, {8192, 13}, {16383, 13}, {16384, 14}, {32766, 14}, {32767, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("lastPosition " + std::to_string(c.lastPosition));
        EXPECT_EQ(passCount(c.lastPosition), c.total);
    }
}

TEST(BirthdayView, EmptyDatabaseReadsNothingMakesNoPassAndStillBlanksTwice) {
    ViewHarness h;
    h.write({});
    // A value planted before the build. Finding it unchanged afterwards shows that no record was
    // read into currentRecord.
    storeNumber(h.currentRecord.serial, 4711);
    h.build(-1);
    EXPECT_TRUE(h.view.viewIndex.empty());
    EXPECT_TRUE(h.view.viewKeys.empty());
    EXPECT_EQ(h.files.calls(testing::FileStep::open), 0U);
    EXPECT_EQ(h.currentRecord.serial.value(), 4711);
    expectFinishedBuild(h, 0);
}

// A single record has last position 0, so it is read and gets its key, but there is no pair to
// compare and no progress is drawn.
TEST(BirthdayView, OneRecordIsReadOnceAndNeedsNoPass) {
    ViewHarness h;
    EXPECT_EQ(h.build({bornOn(24, 12)}), std::vector<std::int16_t>{0});
    EXPECT_EQ(h.view.viewKeys.at(0).str(),
              "12"
              "\37724");
    EXPECT_EQ(h.currentRecord.birthDate.day, 24);
    expectFinishedBuild(h, 1);
}

// Records born on the same day end in the order the exact passes give them.
TEST(BirthdayView, SmallDatabasesEndInTheOrderOfTheExactPasses) {
    const Person dec24 = bornOn(24, 12);
    const Person mar1 = bornOn(1, 3);
    const std::string done = "Alphabetisch sortieren: 100%";
    const std::string half = "Alphabetisch sortieren: 50%";
    struct Case {
        const char* name;
        std::vector<Person> people;
        std::vector<std::int16_t> view;
        std::vector<ProgressCall> calls;
    };
    // In the case of five, gap 2 compares positions 2 and 4 and exchanges records 2 and 4, then
    // positions 0 and 2 and exchanges records 0 and 4. That gives 4, 1, 0, 3, 2, and gap 1 finds
    // nothing greater. Records 0 to 3 share a day yet leave record order, so these views pin down
    // the exact steps and not just a sorted result.
    const Case cases[] = {
        {"two, gap 1", {dec24, mar1}, {1, 0}, {{1, 1, done, 76, true}}},
        {"five, gaps 2 and 1",
         {dec24, dec24, dec24, dec24, mar1},
         {4, 1, 0, 3, 2},
         {{1, 2, half, 38, true}, {2, 2, done, 76, true}}},
        {"six, gaps 2 and 1",
         {dec24, dec24, dec24, dec24, dec24, mar1},
         {5, 0, 2, 1, 4, 3},
         {{1, 2, half, 38, true}, {2, 2, done, 76, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewHarness h;
        EXPECT_EQ(h.build(c.people), c.view);
        EXPECT_EQ(h.calls, c.calls);
        // The last record read is the last record of the file.
        EXPECT_EQ(h.currentRecord.birthDate.month, c.people.back().month);
        expectFinishedBuild(h, c.people.size());
    }
}

// The order follows from the bytes of the keys. Month 100 precedes month 10 because its third
// character '0' is below the byte 255 that ends the text "10". Day 100 follows day 10 because "10"
// is a prefix of "100". A key without a month begins with byte 255, above every digit.
TEST(BirthdayView, OrdersByMonthThenDayAsTheKeyTextsCompare) {
    // Ascending. Day 0 first in its month; three-digit months and days sort
    // by their text (month 100 before 10, day 100 after 10, day 255 between
    // 24 and 31); month 0 after December, its day 0 first.
    const std::vector<Person> ascending = {
        bornOn(1, 1),   bornOn(0, 3),   bornOn(1, 3),   bornOn(1, 3),   bornOn(1, 3),    bornOn(2, 3),
        bornOn(9, 5),   bornOn(10, 5),  bornOn(100, 5), bornOn(30, 9),  bornOn(1, 100),  bornOn(1, 10),
        bornOn(30, 11), bornOn(1, 123), bornOn(0, 12),  bornOn(24, 12), bornOn(255, 12), bornOn(31, 12),
        bornOn(31, 12), bornOn(1, 255), bornOn(0, 0),   bornOn(1, 0),   bornOn(5, 0),    bornOn(31, 0),
    };
    struct Arrangement {
        const char* name;
        std::vector<Person> people;
    };
    std::vector<Arrangement> arrangements = {{"ascending", ascending}, {"descending", ascending}};
    std::reverse(arrangements[1].people.begin(), arrangements[1].people.end());
    // The expected order is the same for every arrangement, so the test doesn't depend on which
    // permutation a seed produces.
    for (const unsigned seed : {1u, 2u, 3u}) {
        Arrangement shuffled{"shuffled", ascending};
        std::shuffle(shuffled.people.begin(), shuffled.people.end(), std::mt19937(seed));
        arrangements.push_back(shuffled);
    }
    for (const Arrangement& a : arrangements) {
        SCOPED_TRACE(a.name);
        ViewHarness h;
        const std::vector<std::int16_t> view = h.build(a.people);
        ASSERT_TRUE(isPermutation(view, ascending.size()));
        // Compares dates, not record numbers: 1.3. occurs three times and 31.12. twice, and the
        // order among equal dates depends on the arrangement.
        for (std::size_t p = 0; p < ascending.size(); ++p)
            EXPECT_EQ(text(a.people[static_cast<std::size_t>(view[p])]), text(ascending[p])) << "position " << p;
        expectFinishedBuild(h, a.people.size());
    }
}

TEST(BirthdayView, LargeDatabasesComeOutInCalendarOrder) {
    struct Case {
        std::size_t records;
        std::uint16_t passes;
    };
    // 1001 records have last position 1000 and first gap 500, then 250, 125, 62, 31, 15, 7, 3 and
    // 1, which makes 9 passes. 1500 records start at gap 749 and need 10.
    const Case cases[] = {{1001, 9}, {1500, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.records) + " records");
        std::mt19937 random(static_cast<unsigned>(c.records));
        std::vector<Person> people;
        for (std::size_t r = 0; r < c.records; ++r)
            people.push_back(
                bornOn(std::uniform_int_distribution(1, 31)(random), std::uniform_int_distribution(1, 12)(random)));
        ViewHarness h;
        const std::vector<std::int16_t> view = h.build(people);
        ASSERT_TRUE(isPermutation(view, c.records));
        for (std::size_t p = 1; p < c.records; ++p) {
            const Person& before = people[static_cast<std::size_t>(view[p - 1])];
            const Person& after = people[static_cast<std::size_t>(view[p])];
            // Comparing numbers is valid here because months 1 to 12 and days 1 to 31 all give
            // two-digit texts, whose order is the numeric one. This check doesn't use birthdayKey,
            // so a wrong key can't hide a wrong order.
            ASSERT_LE(std::pair(before.month, before.day), std::pair(after.month, after.day)) << "position " << p;
        }
        EXPECT_EQ(h.calls.size(), c.passes);
        expectFinishedBuild(h, c.records);
    }
}

TEST(BirthdayView, RandomDatabasesGiveAPermutationWithKeysNeverDecreasing) {
    std::mt19937 random(20240301);
    // The smallest sizes are listed outright, as they are where the first gap is 0 or 1 and random
    // sizes would seldom hit them.
    std::vector<std::size_t> sizes = {0, 1, 2, 3, 2000};
    for (int i = 0; i < 20; ++i) sizes.push_back(std::uniform_int_distribution<std::size_t>(0, 2000)(random));
    for (const std::size_t size : sizes) {
        SCOPED_TRACE(std::to_string(size) + " records");
        // Mostly plausible dates, missing parts included; now and then any byte.
        std::vector<Person> people;
        for (std::size_t r = 0; r < size; ++r) {
            // About one record in sixteen draws both parts from the whole byte range. Text order
            // and numeric order differ for such dates, so the result is checked by key.
            const bool wild = std::uniform_int_distribution(0, 15)(random) == 0;
            people.push_back(bornOn(std::uniform_int_distribution(0, wild ? 255 : 31)(random),
                                    std::uniform_int_distribution(0, wild ? 255 : 12)(random)));
        }
        ViewHarness h;
        h.build(people);
        expectOrderedByKey(h, people);
        expectFinishedBuild(h, size);
    }
}

// The record count reaches 32767; no position or gap may wrap on the way.
TEST(BirthdayView, HoldsAndOrdersAsManyRecordsAsTheCountCanExpress) {
    const std::size_t records = database::maximumRecords;
    std::mt19937 random(32767);
    std::vector<Person> people;
    for (std::size_t r = 0; r < records; ++r)
        people.push_back(
            bornOn(std::uniform_int_distribution(0, 31)(random), std::uniform_int_distribution(0, 12)(random)));
    ViewHarness h;
    h.build(people);
    expectOrderedByKey(h, people);
    // The literal 14 checks the count independently, since expectFinishedBuild takes its total
    // from passCount itself. Last position 32766 gives first gap 16383, which reaches 1 at the
    // 14th gap.
    EXPECT_EQ(h.calls.size(), 14u);
    expectFinishedBuild(h, records);
}

// Only a strictly greater key moves a record, so when every key is the same
// no record moves at all.
TEST(SortView, LeavesRecordsOfOneDayInRecordOrder) {
    for (const std::size_t records : {2u, 5u, 1001u, 32767u}) {
        SCOPED_TRACE(std::to_string(records) + " records");
        ViewHarness h;
        h.sortKeys(std::vector<BirthdayKey>(records, birthdayKey(dateOf(bornOn(24, 12)))));
        std::vector<std::int16_t> identity(records);
        // Numbers run from 0 to records - 1, so even the largest case stays within a signed 16-bit
        // integer.
        std::iota(identity.begin(), identity.end(), std::int16_t{0});
        EXPECT_EQ(h.view.viewIndex, identity);
        EXPECT_EQ(h.calls.size(), passCount(static_cast<std::int16_t>(records - 1)));
    }
}

// A key upper-cased as a whole text: only the letters a to z change.
BirthdayKey upperCaseText(const BirthdayKey& key) {
    std::string bytes = key.str();
    // Tests the range directly, not through the locale. Digits, zero bytes and byte 255 pass
    // through unchanged.
    for (char& c : bytes)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return BirthdayKey(bytes);
}

// The sort written out step by step: the halving gaps, j in increasing
// order, and for each j the comparison of the upper-cased keys as texts,
// exchanging and stepping back by the gap while the first is strictly
// greater. The view's own sort must give exactly this order, equal keys
// included.
std::vector<std::int16_t> writtenOutSort(const std::vector<BirthdayKey>& keys) {
    // Is -1 without keys. The gap is then 0, the loop is skipped and the empty index is returned.
    const int last = static_cast<int>(keys.size()) - 1;
    std::vector<std::int16_t> index(keys.size());
    std::iota(index.begin(), index.end(), std::int16_t{0});
    const auto at = [&](int position) { return static_cast<std::size_t>(position); };
    // Two keys need the special case: 1 / 2 is 0, which would skip their only comparison.
    int g = last == 1 ? 1 : last > 0 ? last / 2 : 0;
    while (g > 0) {
        // The bound keeps k + g at or below the last position, because k starts at j and only
        // falls.
        for (int j = 0; j <= last - g; ++j) {
            int k = j;
            for (;;) {
                const BirthdayKey a = upperCaseText(keys[at(index[at(k)])]);
                const BirthdayKey b = upperCaseText(keys[at(index[at(k + g)])]);
                // Strictly greater is what ends the loop: after an exchange at position 0 the same
                // pair is compared once more, is now in order and breaks out. Exchanging equal
                // keys would never finish.
                if (!(a > b)) break;
                std::swap(index[at(k)], index[at(k + g)]);
                // A step that would pass the front goes to position 0 instead of stopping. With k
                // = 1 and g = 2 the next comparison is of positions 0 and 2, outside the chain of
                // positions 1, 3 and 5. This can move equal keys, so it has to match the view's
                // sort.
                k = k > g ? k - g : 0;
            }
        }
        g /= 2;
    }
    return index;
}

// Key sets the view makes and ones it never makes: birthday keys of few or
// many distinct days, three-digit months and days, and arbitrary bytes up to
// the key's 12 characters, lower-case letters (which compare as capitals)
// and zero bytes among them.
TEST(SortView, FollowsTheWrittenOutStepsForAnyKeys) {
    std::mt19937 random(4711);
    const auto any = [&](int lo, int hi) { return std::uniform_int_distribution(lo, hi)(random); };
    const auto birthdayKeys = [&](std::size_t count, int days, int highest) {
        std::vector<BirthdayKey> keys;
        for (std::size_t i = 0; i < count; ++i)
            keys.push_back(birthdayKey(dateOf(bornOn(any(0, highest) % (days + 1), any(0, highest) % 13))));
        return keys;
    };
    const auto arbitraryKeys = [&](std::size_t count, const std::string& alphabet) {
        std::vector<BirthdayKey> keys;
        for (std::size_t i = 0; i < count; ++i) {
            // Lengths run from 0 to 12, so empty keys occur too.
            std::string key(static_cast<std::size_t>(any(0, 12)), ' ');
            for (char& c : key) c = alphabet[static_cast<std::size_t>(any(0, static_cast<int>(alphabet.size()) - 1))];
            keys.push_back(BirthdayKey(key));
        }
        return keys;
    };
    std::string everyByte;
    for (int b = 0; b < 256; ++b) everyByte.push_back(static_cast<char>(b));
    struct Case {
        std::string what;
        std::vector<BirthdayKey> keys;
    };
    std::vector<Case> cases = {
        {"letters in both cases", {BirthdayKey("b"), BirthdayKey("A"), BirthdayKey("a"), BirthdayKey("B")}},
        {"a prefix and its longer key", {BirthdayKey("03\3771"), BirthdayKey("03\xFF")}},
    };
    for (const std::size_t count : {2u, 3u, 5u, 17u, 100u, 1001u, 5000u}) {
        const std::string n = std::to_string(count);
        cases.push_back({n + " birthday keys", birthdayKeys(count, 31, 255)});
        cases.push_back({n + " birthday keys of three days", birthdayKeys(count, 2, 31)});
        // The explicit length 5 keeps the zero byte, at which construction from the bare literal
        // would stop.
        cases.push_back({n + " keys of a, A, b, B and 0", arbitraryKeys(count, std::string("aAbB\0", 5))});
        cases.push_back({n + " keys of any bytes", arbitraryKeys(count, everyByte)});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ViewHarness h;
        h.sortKeys(c.keys);
        // Equality of the whole index also checks where ties end up, which an ordering check would
        // miss.
        ASSERT_EQ(h.view.viewIndex, writtenOutSort(c.keys));
    }
    // Checks the reference against a result worked out by hand. For b, A, a, B the only gap is 1:
    // b is exchanged with A and then with a, while A and a, like b and B, compare equal and stay.
    EXPECT_EQ(writtenOutSort(cases[0].keys), (std::vector<std::int16_t>{1, 2, 0, 3}));
}

}  // namespace
}  // namespace zwrk::order
