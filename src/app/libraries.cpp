// SPDX-License-Identifier: MIT
#include "app/libraries.hpp"

#include "app/user_output.hpp"

namespace zwrk::app {

bool librariesThere(std::initializer_list<Require> libraries) {
    for (const Require require : libraries)
        if (const auto& missing = require()) {
            complain(*missing);
            return false;
        }
    return true;
}

}  // namespace zwrk::app
