// SPDX-License-Identifier: MIT
#include "support/faulty_files.hpp"

#include <algorithm>

namespace zwrk::testing {

// Passes file calls on to inner_ and works the planned faults and changes into them. The planning
// methods fill faults_ and changes_; each file call then goes through nextCall, which counts it
// and looks up what is planned for that number. Calls that reach inner_ are reported through
// observed. open_ holds the live handles, against which later calls are checked. A plan must be
// made before its call comes, since the counters only go up.
const char* nameOf(FileStep step) {
    switch (step) {
        case FileStep::open:
            return "open";
        case FileStep::size:
            return "size";
        case FileStep::seek:
            return "seek";
        case FileStep::read:
            return "read";
        case FileStep::close:
            return "close";
    }
    return "?";
}

// inner_ refers to a member of this same object, so a copy would still use the system_ of the
// first one.
FaultyFiles::FaultyFiles() : inner_(system_) {}

FaultyFiles::FaultyFiles(database::FileAccess& inner) : inner_(inner) {}

// If two faults name the same call, the one planned first wins. For a read, noError here means a
// short read of 0 bytes.
FaultyFiles& FaultyFiles::failAt(FileStep step, std::size_t nth, database::ErrorNumber number) {
    faults_.push_back({step, nth, number, 0});
    return *this;
}

FaultyFiles& FaultyFiles::shortReadAt(std::size_t nth, std::size_t bytes) {
    faults_.push_back({FileStep::read, nth, database::noError, bytes});
    return *this;
}

FaultyFiles& FaultyFiles::before(FileStep step, std::size_t nth, std::function<void()> change) {
    // Unlike a fault, a second change for the same call replaces the first.
    changes_[{step, nth}] = std::move(change);
    return *this;
}

FaultyFiles& FaultyFiles::observe(std::function<void(const FileCall&)> observer) {
    observer_ = std::move(observer);
    return *this;
}

database::ErrorNumber FaultyFiles::observed(FileStep step, Handle handle, std::uint64_t offset,
                                            database::ErrorNumber result) {
    // nextCall has already raised the counter, so it holds the number of this very call.
    if (observer_) observer_({step, calls_[index(step)], handle, offset, result});
    return result;
}

// The change runs even when the call is then made to fail. The pointer returned leads into faults_
// and holds only until another fault is added.
const FaultyFiles::Fault* FaultyFiles::nextCall(FileStep step) {
    const std::size_t call = ++calls_[index(step)];
    if (const auto change = changes_.find({step, call}); change != changes_.end()) change->second();
    const auto found =
        std::find_if(faults_.begin(), faults_.end(), [&](const Fault& f) { return f.step == step && f.nth == call; });
    return found == faults_.end() ? nullptr : &*found;
}

// Only counts; the call still goes on with the handle as given.
void FaultyFiles::checkHandle(Handle handle) {
    if (!open_.contains(handle)) ++strayUses_;
}

database::ErrorNumber FaultyFiles::open(const std::string& name, Handle& handle) {
    if (const Fault* fault = nextCall(FileStep::open)) return fault->number;
    const database::ErrorNumber result = inner_.open(name, handle);
    if (result == database::noError) {
        ++opened_;
        open_.insert(handle);
    }
    return observed(FileStep::open, result == database::noError ? handle : -1, 0, result);
}

database::ErrorNumber FaultyFiles::sizeInBytes(Handle handle, std::uint64_t& size) {
    checkHandle(handle);
    if (const Fault* fault = nextCall(FileStep::size)) return fault->number;
    return observed(FileStep::size, handle, 0, inner_.sizeInBytes(handle, size));
}

database::ErrorNumber FaultyFiles::seek(Handle handle, std::uint64_t offset) {
    checkHandle(handle);
    if (const Fault* fault = nextCall(FileStep::seek)) return fault->number;
    return observed(FileStep::seek, handle, offset, inner_.seek(handle, offset));
}

database::ErrorNumber FaultyFiles::read(Handle handle, std::span<std::uint8_t> into, std::size_t& got) {
    checkHandle(handle);
    if (const Fault* fault = nextCall(FileStep::read)) {
        got = 0;
        if (fault->number != database::noError) return fault->number;
        // The smaller size is taken because a span's first() must not ask for more than it has: 10
        // bytes planned for a buffer of 4 gives 4.
        return observed(FileStep::read, handle, 0,
                        inner_.read(handle, into.first(std::min(fault->bytes, into.size())), got));
    }
    return observed(FileStep::read, handle, 0, inner_.read(handle, into, got));
}

database::ErrorNumber FaultyFiles::close(Handle handle) {
    const Fault* fault = nextCall(FileStep::close);
    if (!open_.contains(handle)) {
        // Never hand a handle we did not open to the real close: it might
        // belong to someone else in this process.
        ++strayUses_;
        return fault ? fault->number : errorGeneralFailure;
    }
    // Forgotten before the real close, so a second close of this handle counts as stray even if
    // this one fails.
    open_.erase(handle);
    ++closed_;
    const database::ErrorNumber result = observed(FileStep::close, handle, 0, inner_.close(handle));
    // The observer has seen the real result; the caller gets the planned one.
    return fault ? fault->number : result;
}

}  // namespace zwrk::testing
