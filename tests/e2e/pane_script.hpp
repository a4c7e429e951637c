// SPDX-License-Identifier: MIT
#pragma once
// What the terminal tests run in a pane around the program, and how they
// read back what it left in their folder.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "vt_emulator.hpp"

namespace zwrk::e2e {

// Runs `call` between two snapshots of the terminal modes (stty.before,
// stty.after), then prints the exit code on the line where the shell would
// show its prompt, and keeps the pane open for the test to look at.
inline std::string framed(const std::string& call, const std::string& before = {}) {
    return "stty -g > stty.before; " + before + call + "; rc=$?; stty -g > stty.after; echo \"rc=$rc\"; exec sleep 600";
}

inline std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The first row that holds `text`, 0 if none does.
inline int rowOf(const testing::VtEmulator& vt, const std::string& text) {
    for (int r = 1; r <= vt.rows(); ++r)
        if (vt.rowText(r).find(text) != std::string::npos) return r;
    return 0;
}

}  // namespace zwrk::e2e
