// SPDX-License-Identifier: MIT
#pragma once
// The name to give LD_PRELOAD for a fault library of the test build.

#include <string>

namespace zwrk::testing {

// The dynamic loader splits LD_PRELOAD at spaces and colons and knows no
// quoting, so a library in a build folder whose path holds either (a clone
// in "~/Eigene Projekte", say) cannot be named there as it is: such a library
// is copied once into a folder of its own under the temporary folder, which
// goes again when the test program ends. Any other path comes back as it is.
[[nodiscard]] std::string preloadable(const std::string& library);

}  // namespace zwrk::testing
