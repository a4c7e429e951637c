// SPDX-License-Identifier: MIT
#include "loader/library.hpp"

#include <dlfcn.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

namespace zwrk::loader {

namespace {

// Whether an open failed for want of memory: the loader's message names
// that reason, or it could not map a segment of a library (glibc leaves
// out why then) while a limit on the address space or the data segment
// is in force, which is what such a mapping runs into.
bool outOfMemory(const char* error) {
    if (error == nullptr) return false;
    const std::string_view message(error);
    if (message.find(std::strerror(ENOMEM)) != std::string_view::npos) return true;
    if (message.find("failed to map segment") == std::string_view::npos) return false;
    for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
        rlimit limit{};
        if (::getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) return true;
    }
    return false;
}

}  // namespace

Library::Library(std::string_view soname, std::string_view package, std::span<const char* const> names)
    : soname_(soname), package_(package), names_(names) {}

const std::optional<std::string>& Library::require() {
    std::call_once(once_, [this] { load(); });
    // Thrown here, not from the call_once, which would not pass it on.
    if (memoryShort_) throw std::bad_alloc();
    return failure_;
}

Function Library::function(std::size_t index) {
    void* address = variable(index);
    // dlsym hands a function over as an object pointer.
    Function function = nullptr;
    static_assert(sizeof function == sizeof address);
    std::memcpy(&function, &address, sizeof function);
    return function;
}

void* Library::variable(std::size_t index) {
    if (!found_.load(std::memory_order_acquire))
        if (const auto& failure = require()) throw LibraryMissing(*failure);
    return addresses_[index];
}

void Library::load() {
    std::string path = soname_;
    if (const char* folder = ::secure_getenv(libraryDirVariable); folder != nullptr && *folder != '\0')
        path = std::string(folder) + "/" + soname_;
    // Bound at once, so that a library whose own dependencies are missing
    // fails here and not in the middle of a run. Never closed: its
    // functions stay valid for the rest of the process.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        // The library is there, the memory for it is not: the run ends as
        // on any other lack of memory.
        if (outOfMemory(::dlerror()))
            memoryShort_ = true;
        else
            failure_ = missingLibraryLine(soname_, package_);
        return;
    }
    std::vector<void*> found;
    found.reserve(names_.size());
    for (const char* name : names_) {
        // Searches the library and the libraries it needs (GLib's
        // functions come through libnotify's handle).
        void* address = ::dlsym(handle, name);
        if (address == nullptr) {
            failure_ = missingFunctionLine(soname_, name, package_);
            return;
        }
        found.push_back(address);
    }
    addresses_ = std::move(found);
    found_.store(true, std::memory_order_release);
}

std::string missingLibraryLine(std::string_view soname, std::string_view package) {
    // "library ... not found; please install the package ..."
    return "zwrk-birthdays: Bibliothek " + std::string(soname) + " nicht gefunden; bitte das Paket " +
           std::string(package) + " installieren\n";
}

std::string missingFunctionLine(std::string_view soname, std::string_view function, std::string_view package) {
    // "library ... lacks the function ...; please update the package ..."
    return "zwrk-birthdays: der Bibliothek " + std::string(soname) + " fehlt die Funktion " + std::string(function) +
           "; bitte das Paket " + std::string(package) + " aktualisieren\n";
}

}  // namespace zwrk::loader
