// SPDX-License-Identifier: MIT
#pragma once
// A mode's integration libraries, asked for before the mode does anything.

#include <initializer_list>
#include <optional>
#include <string>

namespace zwrk::app {

// A loader's question (loader::requireIcal and the others): nothing when
// its library is there, else the line that names the package to install.
using Require = const std::optional<std::string>& (*)();

// Stops the run (loader::LibraryMissing) when one of them is missing.
void requireLibraries(std::initializer_list<Require> libraries);

}  // namespace zwrk::app
