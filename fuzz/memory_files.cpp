// SPDX-License-Identifier: MIT
#include "memory_files.hpp"

#include <algorithm>
#include <cstring>

#include "database/address_record.hpp"
#include "database/database_file.hpp"

namespace zwrk::fuzzing {

namespace {
std::size_t part(std::size_t size, std::uint8_t amount) { return size * amount / 256; }
}  // namespace

MemoryFiles::MemoryFiles(std::span<const std::uint8_t> bytes, Change change, std::size_t atOpen, std::uint8_t amount)
    : all_(bytes), visible_(bytes), reportedSize_(bytes.size()), change_(change), atOpen_(atOpen), amount_(amount) {
    // A file that grows starts as a part of itself.
    if (change_ == Change::grow) visible_ = all_.first(part(all_.size(), amount_));
    reportedSize_ = visible_.size();
}

void MemoryFiles::applyChange() {
    switch (change_) {
        case Change::none:
            break;
        case Change::shrink:
            visible_ = all_.first(part(all_.size(), amount_));
            break;
        case Change::grow:
            visible_ = all_;
            break;
        case Change::replace:
            // Other bytes, of another length, out of step with the old records.
            visible_ = all_.subspan(std::min<std::size_t>(all_.size(), 1 + amount_ * 7U));
            break;
        case Change::oversize:
            // Far more records than a 16-bit count can hold; only the size
            // is asked before the run refuses the file, so no bytes back it.
            reportedSize_ = (static_cast<std::uint64_t>(database::maximumRecords) + 1 + amount_) * database::recordSize;
            return;
    }
    reportedSize_ = visible_.size();
}

database::ErrorNumber MemoryFiles::open(const std::string& name, Handle& handle) {
    if (++opens_ == atOpen_) applyChange();
    if (name != database::databaseName.str()) return errorFileNotFound;
    handle = nextHandle_++;
    positions_[handle] = 0;
    return database::noError;
}

database::ErrorNumber MemoryFiles::sizeInBytes(Handle handle, std::uint64_t& size) {
    if (!positions_.contains(handle)) return errorGeneralFailure;
    size = reportedSize_;
    return database::noError;
}

database::ErrorNumber MemoryFiles::seek(Handle handle, std::uint64_t offset) {
    const auto found = positions_.find(handle);
    if (found == positions_.end()) return errorGeneralFailure;
    // As lseek: any position, even past the end, where a read finds nothing.
    found->second = offset;
    return database::noError;
}

database::ErrorNumber MemoryFiles::read(Handle handle, std::span<std::uint8_t> into, std::size_t& got) {
    got = 0;
    const auto found = positions_.find(handle);
    if (found == positions_.end()) return errorGeneralFailure;
    const std::uint64_t at = found->second;
    if (at < visible_.size()) {
        got = static_cast<std::size_t>(std::min<std::uint64_t>(into.size(), visible_.size() - at));
        std::memcpy(into.data(), visible_.data() + at, got);
    }
    found->second = at + got;
    return database::noError;
}

database::ErrorNumber MemoryFiles::close(Handle handle) {
    return positions_.erase(handle) == 1 ? database::noError : errorGeneralFailure;
}

}  // namespace zwrk::fuzzing
