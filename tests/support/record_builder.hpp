// SPDX-License-Identifier: MIT
#pragma once
// Builds address records and database files for tests.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "database/address_record.hpp"
#include "tools/record_writer.hpp"

namespace zwrk::testing {

struct Person {
    std::string name1;  // code page 850 bytes
    std::string name2;
    std::uint8_t day = 0;
    std::uint8_t month = 0;
    std::int16_t year = 0;
    std::uint8_t remindFlag = 1;
};

// A record with the person's names, birth date and flag, other fields blank.
[[nodiscard]] database::AddressRecord makeRecord(const Person& person);
// Stores a text field (its length byte set to the text's length) or a number.
using tools::storeNumber;
using tools::storeText;

[[nodiscard]] std::string recordBytes(const database::AddressRecord& record);
// Writes the records one after another, plus `trailing` extra bytes.
void writeDatabase(const std::filesystem::path& file, const std::vector<database::AddressRecord>& records,
                   std::string_view trailing = {});
void writeDatabase(const std::filesystem::path& file, const std::vector<Person>& people);

}  // namespace zwrk::testing
