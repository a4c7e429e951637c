// SPDX-License-Identifier: MIT
#pragma once
// One integration library, opened when the mode that needs it runs: the
// calendar, desktop and network libraries are no part of a login run, so
// the executable does not link them. Each loader (ical, notify, curl, xml2)
// defines the library's functions the code calls, with the prototypes of
// the library's own header, and forwards every call through a pointer that
// was looked up once. The executable exports none of these definitions, so
// the opened library never binds to them.

#include <atomic>
#include <cstddef>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/stopped_run.hpp"

namespace zwrk::loader {

// Where a test can make a library go missing: a folder in which the
// loaders look instead of the system's library path. Read with
// secure_getenv, so a set-user-ID start ignores it.
inline constexpr const char* libraryDirVariable = "ZWRK_LIBRARY_DIR";

// A function of the library as dlsym gives it, before it gets its own type.
using Function = void (*)();

// A library a mode needs is missing: the run stops with `require`'s line
// and exitUnavailable. A mode asks `require` first and stops with it; a shim
// called without that throws it too.
class LibraryMissing : public StoppedRun {
public:
    explicit LibraryMissing(std::string_view line) : StoppedRun(StoppedRun::saying(line, exitUnavailable)) {}
};

class Library {
public:
    // `soname` with its version ("libical.so.3"), the Debian package that
    // ships it, and the names of the functions to look up, in the order
    // `function` numbers them.
    Library(std::string_view soname, std::string_view package, std::span<const char* const> names);

    // Opens the library and looks up every name, the first time it is
    // asked; later calls give the first answer. Empty when every function
    // is there, otherwise the German line (ending in "\n") that names the
    // package to install. Throws std::bad_alloc when the library could not
    // be mapped for want of memory.
    [[nodiscard]] const std::optional<std::string>& require();

    // Function number `index` of the names; throws LibraryMissing when the
    // library or one of its functions is not there.
    [[nodiscard]] Function function(std::size_t index);
    // The address of name number `index` when it is a variable.
    [[nodiscard]] void* variable(std::size_t index);

    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

private:
    void load();

    std::string soname_;
    std::string package_;
    std::span<const char* const> names_;
    std::once_flag once_;
    std::vector<void*> addresses_;
    // Every name was found: a call takes its address without going through
    // the once flag again (an export makes hundreds of thousands of calls).
    std::atomic<bool> found_ = false;
    std::optional<std::string> failure_;
    bool memoryShort_ = false;  // the open failed for want of memory
};

// The line for a library that cannot be opened, and for one that lacks a
// function (an older release than the one the program was built for).
[[nodiscard]] std::string missingLibraryLine(std::string_view soname, std::string_view package);
[[nodiscard]] std::string missingFunctionLine(std::string_view soname, std::string_view function,
                                              std::string_view package);

}  // namespace zwrk::loader
