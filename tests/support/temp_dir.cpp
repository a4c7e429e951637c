// SPDX-License-Identifier: MIT
#include "support/temp_dir.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>

namespace zwrk::testing {

// Gives tests folders to work in and clears them away: a uniquely named one in the system's
// temporary directory, a working directory that is put back, and a chain of nested folders reached
// by descriptors. Constructors do the work and throw on failure, destructors undo it without
// throwing, so the scope of the object decides when the clean-up happens.
TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zwrk-test-XXXXXX").string();
    // mkdtemp overwrites the six X in place, so pattern names the real folder only after this
    // call.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // A test may have taken the owner's rights from the folder, and remove_all could not empty it
    // then.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

ScopedWorkingDir::ScopedWorkingDir(const std::filesystem::path& dir) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
}

ScopedWorkingDir::~ScopedWorkingDir() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
}

DeepFolders::DeepFolders(const std::filesystem::path& dir, std::size_t levels, std::size_t nameLength) {
    fds_.push_back(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (std::size_t level = 0; level < levels; ++level) {
        std::string name(nameLength, static_cast<char>('a' + level % 26));
        if (fds_.back() < 0 || ::mkdirat(fds_.back(), name.c_str(), 0755) != 0)
            throw std::runtime_error("cannot make the deep folders");
        fds_.push_back(::openat(fds_.back(), name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        names_.push_back(std::move(name));
    }
}

DeepFolders::~DeepFolders() {
    for (const std::string& file : files_) ::unlinkat(fds_.back(), file.c_str(), 0);
    // Deepest first, because AT_REMOVEDIR takes only empty folders. fds_ has one entry more than
    // names_: the folder names_[level - 1] is open as fds_[level], and its parent is fds_[level -
    // 1].
    for (std::size_t level = names_.size(); level > 0; --level) {
        ::close(fds_[level]);
        ::unlinkat(fds_[level - 1], names_[level - 1].c_str(), AT_REMOVEDIR);
    }
    ::close(fds_[0]);
}

void DeepFolders::writeAtBottom(const std::string& name, std::string_view bytes) {
    const int fd = ::openat(fds_.back(), name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot write into the deepest folder");
    // Noted before the write is checked, so that a half-written file is removed too and its folder
    // can go.
    files_.push_back(name);
    const bool written = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    ::close(fd);
    if (!written) throw std::runtime_error("cannot write into the deepest folder");
}

}  // namespace zwrk::testing
