// SPDX-License-Identifier: MIT
#pragma once
// A fresh folder for one test, removed again with everything in it.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zwrk::testing {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    [[nodiscard]] const std::filesystem::path& path() const { return path_; }
    [[nodiscard]] std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Makes `dir` the working directory for its lifetime.
class ScopedWorkingDir {
public:
    explicit ScopedWorkingDir(const std::filesystem::path& dir);
    ~ScopedWorkingDir();
    ScopedWorkingDir(const ScopedWorkingDir&) = delete;
    ScopedWorkingDir& operator=(const ScopedWorkingDir&) = delete;

private:
    std::filesystem::path previous_;
};

// Folders nested `levels` deep in `dir`, each name `nameLength` characters
// long: each short, all together longer than any path may be (PATH_MAX).
// Made, filled and removed through descriptors, never by the whole path.
class DeepFolders {
public:
    DeepFolders(const std::filesystem::path& dir, std::size_t levels, std::size_t nameLength = 200);
    ~DeepFolders();
    DeepFolders(const DeepFolders&) = delete;
    DeepFolders& operator=(const DeepFolders&) = delete;

    // From the top down.
    [[nodiscard]] const std::vector<std::string>& names() const { return names_; }
    // Writes a file into the deepest folder.
    void writeAtBottom(const std::string& name, std::string_view bytes);

private:
    std::vector<int> fds_;  // dir, then each folder
    std::vector<std::string> names_;
    std::vector<std::string> files_;
};

}  // namespace zwrk::testing
