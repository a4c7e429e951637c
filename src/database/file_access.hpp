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
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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
    // The entries of the current folder whose names equal `name` when ASCII
    // letters are compared without case, as the folder spells them, in byte
    // order; none for a name with a folder in it.
    [[nodiscard]] virtual std::vector<std::string> spellingsOf(const std::string& name);
};

// The real files of this machine, through POSIX calls.
//
// DOS never told upper from lower case, so a database copied from a DOS
// disk or a FAT stick arrives as ZWRK1_2.DAT. When a name is missing at its
// first open, the one entry of the folder that spells it in other cases is
// opened instead, and from then on for every step of the run, so that all
// of them read the same file. With two or more such entries none is taken.
class SystemFiles final : public FileAccess {
public:
    SystemFiles() = default;
    // Its memory of names points into itself.
    SystemFiles(const SystemFiles&) = delete;
    SystemFiles& operator=(const SystemFiles&) = delete;
    ErrorNumber open(const std::string& name, Handle& handle) override;
    ErrorNumber sizeInBytes(Handle handle, std::uint64_t& size) override;
    ErrorNumber seek(Handle handle, std::uint64_t offset) override;
    ErrorNumber read(Handle handle, std::span<std::uint8_t> into, std::size_t& got) override;
    ErrorNumber close(Handle handle) override;
    [[nodiscard]] std::vector<std::string> spellingsOf(const std::string& name) override;

private:
    // The name each asked-for name is opened under, decided at its first open.
    std::map<std::string, std::string, std::less<>> openedAs_;
    // The entry of the name opened last: a run opens one name for every
    // record, so most opens need no lookup (map entries stay where they are).
    const std::pair<const std::string, std::string>* last_ = nullptr;
};

// Whether two names are equal when the ASCII letters A-Z and a-z are
// compared without case; every other byte must be the same.
[[nodiscard]] bool sameIgnoringAsciiCase(std::string_view a, std::string_view b);

// The error number for a system error code (errno).
[[nodiscard]] ErrorNumber errorNumberFor(int systemError);

}  // namespace zwrk::database
