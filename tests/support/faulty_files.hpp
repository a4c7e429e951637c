// SPDX-License-Identifier: MIT
#pragma once
// The one file access of the tests: wraps another FileAccess (the real
// files by default) and passes every call on, except where a test planned
// otherwise. It fails the n-th call of a chosen step with a chosen error
// number, or makes the n-th read deliver fewer bytes than asked; it runs a
// change of the file (as another program would make it) just before the
// n-th call of a step; and it tells an observer of every call that reached
// the files. It also keeps count of the descriptors, so that a test can see
// that every successful open was closed again, whatever failed.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "database/file_access.hpp"

namespace zwrk::testing {

enum class FileStep { open, size, seek, read, close };
inline constexpr std::array<FileStep, 5> allFileSteps = {FileStep::open, FileStep::size, FileStep::seek, FileStep::read,
                                                         FileStep::close};
[[nodiscard]] const char* nameOf(FileStep step);

// One call that reached the files, as the observer is told of it.
struct FileCall {
    FileStep step;
    std::size_t nth;                      // 1-based among the calls of its step
    database::FileAccess::Handle handle;  // for an open: the new one, if it succeeded
    std::uint64_t offset;                 // for a seek
    database::ErrorNumber result;
};

class FaultyFiles final : public database::FileAccess {
public:
    FaultyFiles();  // over the real files of this machine
    explicit FaultyFiles(database::FileAccess& inner);
    FaultyFiles(const FaultyFiles&) = delete;
    FaultyFiles& operator=(const FaultyFiles&) = delete;

    // Call n of `step` (1-based, counted from construction) returns `number`.
    // A failed open opens nothing; a failed close still gives the descriptor
    // back, as a close that reports an error does.
    FaultyFiles& failAt(FileStep step, std::size_t nth, database::ErrorNumber number);
    // Read n delivers at most `bytes` bytes and reports success.
    FaultyFiles& shortReadAt(std::size_t nth, std::size_t bytes);
    // Runs `change` just before call n of `step`. A run opens the file once
    // to check it, once to count it and once per record read, so the open
    // number says where in the run a change falls.
    FaultyFiles& before(FileStep step, std::size_t nth, std::function<void()> change);
    // Told of every call that reached the files, just after it.
    FaultyFiles& observe(std::function<void(const FileCall&)> observer);

    [[nodiscard]] std::size_t calls(FileStep step) const { return calls_[index(step)]; }
    [[nodiscard]] std::size_t opened() const { return opened_; }  // opens that succeeded
    [[nodiscard]] std::size_t closed() const { return closed_; }  // closes of an open handle
    // Handles opened and not closed yet.
    [[nodiscard]] std::size_t stillOpen() const { return open_.size(); }
    // Calls made with a handle that was not open at the time.
    [[nodiscard]] std::size_t strayHandleUses() const { return strayUses_; }

    database::ErrorNumber open(const std::string& name, Handle& handle) override;
    database::ErrorNumber sizeInBytes(Handle handle, std::uint64_t& size) override;
    database::ErrorNumber seek(Handle handle, std::uint64_t offset) override;
    database::ErrorNumber read(Handle handle, std::span<std::uint8_t> into, std::size_t& got) override;
    database::ErrorNumber close(Handle handle) override;

private:
    struct Fault {
        FileStep step;
        std::size_t nth;
        database::ErrorNumber number;  // noError: a short read of `bytes`
        std::size_t bytes;
    };
    static std::size_t index(FileStep step) { return static_cast<std::size_t>(step); }
    // Counts the call, makes the change planned before it and returns the
    // fault planned for it, if any.
    const Fault* nextCall(FileStep step);
    void checkHandle(Handle handle);
    database::ErrorNumber observed(FileStep step, Handle handle, std::uint64_t offset, database::ErrorNumber result);

    database::SystemFiles system_;
    database::FileAccess& inner_;
    std::vector<Fault> faults_;
    std::map<std::pair<FileStep, std::size_t>, std::function<void()>> changes_;
    std::function<void(const FileCall&)> observer_;
    std::array<std::size_t, allFileSteps.size()> calls_{};
    std::set<Handle> open_;
    std::size_t opened_ = 0;
    std::size_t closed_ = 0;
    std::size_t strayUses_ = 0;
};

}  // namespace zwrk::testing
