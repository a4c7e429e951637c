// SPDX-License-Identifier: MIT
#pragma once
// The file access the database operations make, behind one small interface
// so that tests can fail any single step. Every step returns an error
// number of the run-time error report: 0 for success, 2 file not found,
// 3 path not found, 4 too many open files, 5 access denied, 100 a short
// read, 161 a read fault, 162 any other failure. Every file that is not
// a regular one gives 5, at whichever step it shows.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "common/exit_codes.hpp"

namespace zwrk::database {

using ErrorNumber = int;
inline constexpr ErrorNumber noError = 0;

class FileAccess {
public:
    using Handle = int;
    virtual ~FileAccess() = default;
    // Opens an existing file for reading, never for writing.
    virtual ErrorNumber open(const std::string& name, Handle& handle) = 0;
    // The size of an open regular file; anything else is refused (5).
    virtual ErrorNumber sizeInBytes(Handle handle, std::uint64_t& size) = 0;
    virtual ErrorNumber seek(Handle handle, std::uint64_t offset) = 0;
    // Reads up to into.size() bytes; `got` tells how many arrived.
    virtual ErrorNumber read(Handle handle, std::span<std::uint8_t> into, std::size_t& got) = 0;
    virtual ErrorNumber close(Handle handle) = 0;
};

// The real files of this machine, through POSIX calls.
class SystemFiles final : public FileAccess {
public:
    ErrorNumber open(const std::string& name, Handle& handle) override;
    ErrorNumber sizeInBytes(Handle handle, std::uint64_t& size) override;
    ErrorNumber seek(Handle handle, std::uint64_t offset) override;
    ErrorNumber read(Handle handle, std::span<std::uint8_t> into, std::size_t& got) override;
    ErrorNumber close(Handle handle) override;
};

// The error number for a system error code (errno).
[[nodiscard]] ErrorNumber errorNumberFor(int systemError);

}  // namespace zwrk::database
