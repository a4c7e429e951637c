// SPDX-License-Identifier: MIT
#pragma once
// A database file in a folder of its own, made the working folder while it
// lives, so that the file goes by the reminder's relative name: for the
// benchmarks that read one.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "database/address_record.hpp"

class DatabaseFolder {
public:
    explicit DatabaseFolder(const std::vector<zwrk::database::AddressRecord>& records)
        : previous_(std::filesystem::current_path()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "zwrk-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        folder_ = pattern;
        std::ofstream out(folder_ / "zwrk1_2.dat", std::ios::binary);
        for (const auto& record : records)
            out.write(reinterpret_cast<const char*>(record.bytes()), zwrk::database::recordSize);
        if (!out) throw std::runtime_error("cannot write the database");
        std::filesystem::current_path(folder_);
    }
    ~DatabaseFolder() {
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(folder_);
    }
    DatabaseFolder(const DatabaseFolder&) = delete;
    DatabaseFolder& operator=(const DatabaseFolder&) = delete;

private:
    std::filesystem::path previous_;
    std::filesystem::path folder_;
};
