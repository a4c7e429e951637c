// SPDX-License-Identifier: MIT
#include "app/libraries.hpp"

#include "loader/library.hpp"

namespace zwrk::app {

// Asks in list order and throws at the first missing library, so later ones go unasked.
void requireLibraries(std::initializer_list<Require> libraries) {
    for (const Require require : libraries)
        if (const auto& missing = require()) throw loader::LibraryMissing(*missing);
}

}  // namespace zwrk::app
