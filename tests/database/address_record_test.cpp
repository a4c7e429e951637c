// SPDX-License-Identifier: MIT
// The byte layout of a record and the reading of its text fields.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "database/address_record.hpp"
#include "support/record_builder.hpp"

namespace zwrk::database {
namespace {

using testing::makeRecord;
using testing::recordBytes;
using testing::storeNumber;
using testing::storeText;

// offset is that of the length byte, and the text begins one byte later. The two functions hide
// which member is meant, so one loop can write and read them all through the same calls.
struct TextField {
    const char* name;
    std::size_t offset;
    std::size_t capacity;
    std::function<void(AddressRecord&, std::string_view)> store;
    std::function<Text(const AddressRecord&)> text;
};

// A macro because the member name is needed in two forms, as a string for the trace and as r.f in
// both lambdas. It is undefined again after the table.
#define ZWRK_FIELD(f, offset, capacity)                                                                          \
    TextField {                                                                                                  \
#f, offset, capacity,                                                                                    \
            [](AddressRecord & r,                                                                                \
               std::string_view t) { storeText(r.f, t); }, [](const AddressRecord& r) { return textOf(r, r.f); } \
    }

// Every text field with the offset of its length byte in the file.
const std::vector<TextField> textFields = {
    ZWRK_FIELD(text1, 3, 70),    ZWRK_FIELD(name1, 74, 35),   ZWRK_FIELD(name2, 110, 35),  ZWRK_FIELD(name3, 146, 35),
    ZWRK_FIELD(name4, 182, 35),  ZWRK_FIELD(text2, 218, 70),  ZWRK_FIELD(text3, 289, 70),  ZWRK_FIELD(code1, 360, 10),
    ZWRK_FIELD(text4, 371, 70),  ZWRK_FIELD(text5, 442, 70),  ZWRK_FIELD(entry1, 517, 35), ZWRK_FIELD(entry2, 553, 35),
    ZWRK_FIELD(entry3, 589, 35), ZWRK_FIELD(entry4, 625, 35), ZWRK_FIELD(entry5, 661, 35), ZWRK_FIELD(entry6, 697, 35),
    ZWRK_FIELD(text6, 733, 70),  ZWRK_FIELD(code2, 804, 10),  ZWRK_FIELD(text7, 815, 70),  ZWRK_FIELD(text8, 886, 70),
    ZWRK_FIELD(note, 957, 255),
};

#undef ZWRK_FIELD

// Through unsigned char, so that 0x81 prints as 129 and not as a negative number.
std::string byteAt(const std::string& bytes, std::size_t offset) {
    return std::to_string(static_cast<unsigned char>(bytes[offset]));
}

// A record in which every field holds something of its own, and the image
// of it built by hand, byte by byte, from the documented offsets.
TEST(AddressRecordLayout, EveryFieldAtItsOffsetAndYearsLittleEndian) {
    AddressRecord record = makeRecord({"J\x81rgen", "M\x81ller", 15, 6, 1990, 1});
    storeNumber(record.serial, 0x1234);
    record.date1 = {31, 12, {}};
    // -2 is 0xFFFE, stored low byte first as FE FF; -32768 below is 0x8000 and becomes 00 80.
    storeNumber(record.date1.year, -2);
    record.date2 = {1, 2, {}};
    storeNumber(record.date2.year, -32768);
    std::string image(recordSize, '\0');
    image[0] = '\x34';
    image[1] = '\x12';
    image[2] = '\x01';
    image.replace(513, 4, "\x0F\x06\xC6\x07");   // 15.6.1990, 1990 = 0x07C6
    image.replace(1213, 4, "\x1F\x0C\xFE\xFF");  // 31.12.-2
    // The length is given because the bytes hold a zero: as a plain literal the string would end
    // after 01 02, and replacing four bytes by two would shorten the image.
    image.replace(1217, 4, std::string("\x01\x02\x00\x80", 4));
    for (const TextField& f : textFields) {
        // A text as long as the field, so that a field placed one byte off
        // collides with its neighbour.
        std::string text = f.name;
        // Pads the name with a letter taken from the offset, 3 giving d and 74 giving w, so that
        // neighbours differ and a misplaced field shows. text1 becomes its five characters and 65
        // times d.
        text.resize(f.capacity, static_cast<char>('a' + f.offset % 26));
        // These two keep the short names from makeRecord. The image has zeros behind them, so the
        // unused rest of the field must be zero in the record too.
        if (std::string_view(f.name) == "name1") text = "J\x81rgen";
        if (std::string_view(f.name) == "name2") text = "M\x81ller";
        f.store(record, text);
        image[f.offset] = static_cast<char>(text.size());
        image.replace(f.offset + 1, text.size(), text);
    }

    const std::string bytes = recordBytes(record);
    ASSERT_EQ(bytes.size(), recordSize);
    for (std::size_t i = 0; i < recordSize; ++i) {
        if (bytes[i] != image[i]) {
            ADD_FAILURE() << "first difference at byte " << i << ": " << byteAt(bytes, i) << ", expected "
                          << byteAt(image, i);
            // One shifted field would make hundreds of bytes differ, so the first difference is
            // enough.
            break;
        }
    }
    EXPECT_EQ(record.birthDate.year.value(), 1990);
    EXPECT_EQ(record.date1.year.value(), -2);
    EXPECT_EQ(record.date2.year.value(), -32768);
    EXPECT_EQ(record.serial.value(), 0x1234);
    for (const TextField& f : textFields) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(f.text(record).view(), image.substr(f.offset + 1, static_cast<unsigned char>(image[f.offset])));
    }
}

TEST(AddressRecordText, OnlyTheCountedBytesAreTheText) {
    AddressRecord record = makeRecord({"Hans-Peter", "Schmidt", 1, 1, 1970, 1});
    // The bytes after Hans stay in the field; the shorter length alone hides them.
    record.name1.length = 4;
    EXPECT_EQ(textOf(record, record.name1), "Hans");
    record.name2.length = 0;
    EXPECT_EQ(textOf(record, record.name2), "");
}

TEST(AddressRecordText, AnOverlongLengthRunsOnIntoTheFollowingBytes) {
    AddressRecord record;
    const std::string own(35, 'n');
    storeText(record.name2, own);
    storeText(record.name3, "Wxyz-and-more");  // length byte 13
    // 40 is five past the capacity of 35: the text takes the 35 letters, then the length byte of
    // name3, 13, then its first four letters.
    record.name2.length = 40;
    EXPECT_EQ(textOf(record, record.name2).str(), own + "\x0DWxyz");
}

// At its full 255 a length byte takes every field as far as the record
// allows; by the layout no field can reach past byte 1221, the longest run
// (the note) ends with byte 1212.
TEST(AddressRecordText, ALengthOf255StaysInsideTheRecord) {
    AddressRecord record;
    // 7 is odd, so any 256 bytes in a row are all different and a text read one byte off cannot
    // match.
    for (std::size_t i = 0; i < recordSize; ++i) record.bytes()[i] = static_cast<std::uint8_t>(i * 7);
    const std::string bytes = recordBytes(record);
    for (const TextField& f : textFields) {
        SCOPED_TRACE(f.name);
        record.bytes()[f.offset] = 255;
        // Even the note has 1221 - 957 - 1 = 263 bytes behind its length byte, so the minimum is
        // 255 for each field here.
        const std::size_t want = std::min<std::size_t>(255, recordSize - f.offset - 1);
        EXPECT_EQ(f.text(record).view(), std::string_view(bytes).substr(f.offset + 1, want));
        // Puts the pattern back, so that the record matches the copy again for the next field; a
        // run can cover the length bytes of the fields behind it.
        record.bytes()[f.offset] = static_cast<std::uint8_t>(f.offset * 7);
    }
}

TEST(AddressRecordDate, YearsAreSigned16BitLittleEndian) {
    struct Case {
        std::uint8_t low, high;
        std::int16_t year;
    };
    const Case cases[] = {{0x00, 0x00, 0},      {0xE8, 0x07, 2024}, {0xFF, 0x7F, 32767},
                          {0x00, 0x80, -32768}, {0xFF, 0xFF, -1},   {0x01, 0x00, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.year);
        LittleEndian16 stored;
        stored.bytes = {c.low, c.high};
        EXPECT_EQ(stored.value(), c.year);
        LittleEndian16 written;
        // The other direction: storing the year must give the same two bytes, as 2024 = 0x07E8
        // gives E8 07.
        storeNumber(written, c.year);
        EXPECT_EQ(written.bytes, stored.bytes);
    }
}

}  // namespace
}  // namespace zwrk::database
