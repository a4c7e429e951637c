// SPDX-License-Identifier: MIT
#include "support/record_builder.hpp"

#include <fstream>
#include <stdexcept>

namespace zwrk::testing {

// Turns people into address records and writes records out as a database file. Both forms of
// writeDatabase end in the one that takes records, which replaces the file's contents with the
// bytes of each record, back to back and without a header. Record n, counted from 0, thus starts
// at n * recordSize.
database::AddressRecord makeRecord(const Person& person) {
    database::AddressRecord record;
    record.remindFlag = person.remindFlag;
    storeText(record.name1, person.name1);
    storeText(record.name2, person.name2);
    record.birthDate.day = person.day;
    record.birthDate.month = person.month;
    storeNumber(record.birthDate.year, person.year);
    return record;
}

// The explicit length keeps zero bytes inside the record from ending the string.
std::string recordBytes(const database::AddressRecord& record) {
    return std::string(reinterpret_cast<const char*>(record.bytes()), database::recordSize);
}

void writeDatabase(const std::filesystem::path& file, const std::vector<database::AddressRecord>& records,
                   std::string_view trailing) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    for (const auto& record : records) out << recordBytes(record);
    out << trailing;
    // A failed open also shows here, since the stream stays failed through the writes.
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

void writeDatabase(const std::filesystem::path& file, const std::vector<Person>& people) {
    std::vector<database::AddressRecord> records;
    records.reserve(people.size());
    for (const auto& p : people) records.push_back(makeRecord(p));
    writeDatabase(file, records);
}

}  // namespace zwrk::testing
