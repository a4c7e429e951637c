// SPDX-License-Identifier: MIT
#pragma once
// The database file held in memory, for fuzzing: a whole run reads it
// through the same FileAccess steps as a real file, without a disk access
// per input. Like the real file it can change between two operations: at a
// chosen open it shrinks, grows, is replaced by other bytes or reports a
// size beyond what the record count can express. The bytes themselves are
// never changed; the run only ever sees a window of them.

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>

#include "database/file_access.hpp"

namespace zwrk::fuzzing {

class MemoryFiles final : public database::FileAccess {
public:
    enum class Change { none, shrink, grow, replace, oversize };

    // `bytes` is the file; `change` happens just before open number
    // `atOpen` (1-based), with `amount` (0-255) saying by how much.
    MemoryFiles(std::span<const std::uint8_t> bytes, Change change, std::size_t atOpen, std::uint8_t amount);

    database::ErrorNumber open(const std::string& name, Handle& handle) override;
    database::ErrorNumber sizeInBytes(Handle handle, std::uint64_t& size) override;
    database::ErrorNumber seek(Handle handle, std::uint64_t offset) override;
    database::ErrorNumber read(Handle handle, std::span<std::uint8_t> into, std::size_t& got) override;
    database::ErrorNumber close(Handle handle) override;

    // Handles opened and not closed again.
    [[nodiscard]] std::size_t stillOpen() const { return positions_.size(); }

private:
    void applyChange();

    std::span<const std::uint8_t> all_;
    std::span<const std::uint8_t> visible_;  // what the file holds now
    std::uint64_t reportedSize_;
    Change change_;
    std::size_t atOpen_;
    std::uint8_t amount_;
    std::size_t opens_ = 0;
    Handle nextHandle_ = 3;
    std::map<Handle, std::uint64_t> positions_;
};

}  // namespace zwrk::fuzzing
