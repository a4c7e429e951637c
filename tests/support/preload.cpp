// SPDX-License-Identifier: MIT
#include "support/preload.hpp"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <system_error>

namespace zwrk::testing {
namespace fs = std::filesystem;

namespace {

// The copies of one test program; removed by the process that made them, not
// by a child that forked from it and ends the same way.
class Copies {
public:
    Copies() = default;
    Copies(const Copies&) = delete;
    Copies& operator=(const Copies&) = delete;
    ~Copies() {
        if (folder_.empty() || ::getpid() != owner_) return;
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    const std::string& of(const std::string& library) {
        auto found = copies_.find(library);
        if (found != copies_.end()) return found->second;
        if (folder_.empty()) {
            std::string pattern = (fs::temp_directory_path() / "zwrk-preload-XXXXXX").string();
            if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed for " + pattern);
            folder_ = pattern;
            owner_ = ::getpid();
            // Readable by all: some runs give up root before the library is loaded.
            fs::permissions(folder_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                         fs::perms::others_read | fs::perms::others_exec);
        }
        const fs::path copy = folder_ / fs::path(library).filename();
        fs::copy_file(library, copy, fs::copy_options::overwrite_existing);
        return copies_.emplace(library, copy.string()).first->second;
    }

private:
    fs::path folder_;
    pid_t owner_ = 0;
    std::map<std::string, std::string> copies_;
};

}  // namespace

std::string preloadable(const std::string& library) {
    if (library.find_first_of(" :") == std::string::npos) return library;
    static Copies copies;
    return copies.of(library);
}

}  // namespace zwrk::testing
