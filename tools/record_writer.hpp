// SPDX-License-Identifier: MIT
#pragma once
// Writing the fields of a record, as the address book does. The reminder
// only ever reads the file; this is for the programs that make databases:
// the sample database writer, the benchmarks' databases and the tests.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "database/address_record.hpp"

namespace zwrk::tools {

// Stores `text` into a field, at most N characters, the length byte set to match.
template <std::size_t N>
void storeText(database::StoredText<N>& field, std::string_view text) {
    field.length = static_cast<std::uint8_t>(text.size() < N ? text.size() : N);
    for (std::size_t i = 0; i < field.length; ++i) field.chars[i] = static_cast<std::uint8_t>(text[i]);
}

// Stores `value` low byte first.
constexpr void storeNumber(database::LittleEndian16& field, std::int16_t value) {
    const auto u = static_cast<std::uint16_t>(value);
    field.bytes = {static_cast<std::uint8_t>(u & 0xFF), static_cast<std::uint8_t>(u >> 8)};
}

}  // namespace zwrk::tools
