// SPDX-License-Identifier: MIT
#pragma once
// The 1221-byte record of the address book's database file "zwrk1_2.dat":
// fields one after another without gaps, integers little-endian, texts as a
// length byte followed by the field's character bytes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/counted_string.hpp"

namespace zwrk::database {

inline constexpr std::size_t recordSize = 1221;

// A signed 16-bit integer as the file stores it, low byte first.
struct LittleEndian16 {
    std::array<std::uint8_t, 2> bytes{};
    [[nodiscard]] constexpr std::int16_t value() const {
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8)));
    }
};

// A text field of N characters: one length byte, then N character bytes.
// The length byte is taken as stored, even when it exceeds N.
template <std::size_t N>
struct StoredText {
    std::uint8_t length = 0;
    std::array<std::uint8_t, N> chars{};
};

// Day, month and year; a component of 0 stands for a missing value.
struct RecordDate {
    std::uint8_t day = 0;
    std::uint8_t month = 0;
    LittleEndian16 year;
};

struct AddressRecord {
    LittleEndian16 serial;
    std::uint8_t remindFlag = 0;  // non-zero: announce this person's birthday
    StoredText<70> text1;
    StoredText<35> name1;  // first word of the displayed name
    StoredText<35> name2;  // second word of the displayed name
    StoredText<35> name3;
    StoredText<35> name4;
    StoredText<70> text2;
    StoredText<70> text3;
    StoredText<10> code1;
    StoredText<70> text4;
    StoredText<70> text5;
    RecordDate birthDate;
    StoredText<35> entry1;
    StoredText<35> entry2;
    StoredText<35> entry3;
    StoredText<35> entry4;
    StoredText<35> entry5;
    StoredText<35> entry6;
    StoredText<70> text6;
    StoredText<10> code2;
    StoredText<70> text7;
    StoredText<70> text8;
    StoredText<255> note;
    RecordDate date1;
    RecordDate date2;

    [[nodiscard]] const std::uint8_t* bytes() const { return reinterpret_cast<const std::uint8_t*>(this); }
    [[nodiscard]] std::uint8_t* bytes() { return reinterpret_cast<std::uint8_t*>(this); }
};

static_assert(sizeof(AddressRecord) == recordSize);
static_assert(alignof(AddressRecord) == 1);
static_assert(offsetof(AddressRecord, serial) == 0);
static_assert(offsetof(AddressRecord, remindFlag) == 2);
static_assert(offsetof(AddressRecord, text1) == 3);
static_assert(offsetof(AddressRecord, name1) == 74);
static_assert(offsetof(AddressRecord, name2) == 110);
static_assert(offsetof(AddressRecord, name3) == 146);
static_assert(offsetof(AddressRecord, name4) == 182);
static_assert(offsetof(AddressRecord, text2) == 218);
static_assert(offsetof(AddressRecord, text3) == 289);
static_assert(offsetof(AddressRecord, code1) == 360);
static_assert(offsetof(AddressRecord, text4) == 371);
static_assert(offsetof(AddressRecord, text5) == 442);
static_assert(offsetof(AddressRecord, birthDate) == 513);
static_assert(offsetof(AddressRecord, entry1) == 517);
static_assert(offsetof(AddressRecord, entry2) == 553);
static_assert(offsetof(AddressRecord, entry3) == 589);
static_assert(offsetof(AddressRecord, entry4) == 625);
static_assert(offsetof(AddressRecord, entry5) == 661);
static_assert(offsetof(AddressRecord, entry6) == 697);
static_assert(offsetof(AddressRecord, text6) == 733);
static_assert(offsetof(AddressRecord, code2) == 804);
static_assert(offsetof(AddressRecord, text7) == 815);
static_assert(offsetof(AddressRecord, text8) == 886);
static_assert(offsetof(AddressRecord, note) == 957);
static_assert(offsetof(AddressRecord, date1) == 1213);
static_assert(offsetof(AddressRecord, date2) == 1217);

// The text of a field of `record`. A length byte beyond the field's capacity
// is used unchanged: the text runs on into the bytes that follow, up to the
// end of the record.
template <std::size_t N>
[[nodiscard]] Text textOf(const AddressRecord& record, const StoredText<N>& field) {
    const auto offset = static_cast<std::size_t>(reinterpret_cast<const std::uint8_t*>(&field) - record.bytes());
    const std::size_t available = recordSize - offset - 1;
    const std::size_t length = field.length < available ? field.length : available;
    return Text(std::string_view(reinterpret_cast<const char*>(record.bytes() + offset + 1), length));
}

}  // namespace zwrk::database
