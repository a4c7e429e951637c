#pragma once
// File access for tests of a database that another program changes while
// the reminder runs: wraps another FileAccess (the real files by default)
// and runs a change, such as deleting, truncating or replacing the file,
// just before the n-th open. A run opens the file once to check it, once
// to count it and once per record read, so the open number says where in
// the run the change falls.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>

#include "database/file_access.hpp"

namespace zwrk::testing {

class ChangingFiles final : public database::FileAccess {
public:
    ChangingFiles() : inner_(system_) {}
    explicit ChangingFiles(database::FileAccess& inner) : inner_(inner) {}
    ChangingFiles(const ChangingFiles&) = delete;
    ChangingFiles& operator=(const ChangingFiles&) = delete;

    // Runs `change` just before open number `nth` (1-based).
    ChangingFiles& beforeOpen(std::size_t nth, std::function<void()> change) {
        changes_[nth] = std::move(change);
        return *this;
    }
    [[nodiscard]] std::size_t opens() const { return opens_; }

    database::ErrorNumber open(const std::string& name, Handle& handle) override {
        if (const auto found = changes_.find(++opens_); found != changes_.end()) found->second();
        return inner_.open(name, handle);
    }
    database::ErrorNumber sizeInBytes(Handle handle, std::uint64_t& size) override {
        return inner_.sizeInBytes(handle, size);
    }
    database::ErrorNumber seek(Handle handle, std::uint64_t offset) override { return inner_.seek(handle, offset); }
    database::ErrorNumber read(Handle handle, std::span<std::uint8_t> into, std::size_t& got) override {
        return inner_.read(handle, into, got);
    }
    database::ErrorNumber close(Handle handle) override { return inner_.close(handle); }

private:
    database::SystemFiles system_;
    database::FileAccess& inner_;
    std::map<std::size_t, std::function<void()>> changes_;
    std::size_t opens_ = 0;
};

}  // namespace zwrk::testing
