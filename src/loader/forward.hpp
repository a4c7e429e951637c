// SPDX-License-Identifier: MIT
#pragma once
// The definitions a loader makes from its list of functions. A list names
// each function once, with its number of arguments:
//
//   #define ZWRK_ICAL_FUNCTIONS(F) F(1, icalcomponent_free) F(2, icalcomponent_add_property) ...
//
// From it come the library with the names to look up and their numbers
// (ZWRK_LOADER_LIBRARY), and one definition per function
// (ZWRK_LOADER_DEFINE) whose result and argument types are those of the
// header's declaration, so the definition is always the header's
// prototype; a number that does not match the header stops the build.

#include <cstddef>
#include <tuple>

#include "loader/library.hpp"

// A header's function types can carry attributes (a printf-like callback's
// format), which a type taken apart by a template does not keep; the
// types themselves are the same.
#ifdef __GNUC__
#pragma GCC diagnostic ignored "-Wignored-attributes"
#endif

namespace zwrk::loader {

template <typename F>
struct Signature;  // variadic functions have none: they need a forwarder of their own
template <typename R, typename... A>
struct Signature<R (*)(A...)> {
    using Result = R;
    using Arguments = std::tuple<A...>;
    static constexpr std::size_t count = sizeof...(A);
};
template <typename F>
using Result = typename Signature<F>::Result;
template <typename F, std::size_t I>
using Argument = std::tuple_element_t<I, typename Signature<F>::Arguments>;
template <typename F>
inline constexpr std::size_t argumentCount = Signature<F>::count;

}  // namespace zwrk::loader

#define ZWRK_LOADER_NAME(count, name) #name,
#define ZWRK_LOADER_INDEX(count, name) index_##name,

#define ZWRK_LOADER_TYPE(name) decltype(&::name)
#define ZWRK_LOADER_PARAM(name, i) ::zwrk::loader::Argument<ZWRK_LOADER_TYPE(name), i> a##i
#define ZWRK_LOADER_P0(name)
#define ZWRK_LOADER_P1(name) ZWRK_LOADER_PARAM(name, 0)
#define ZWRK_LOADER_P2(name) ZWRK_LOADER_P1(name), ZWRK_LOADER_PARAM(name, 1)
#define ZWRK_LOADER_P3(name) ZWRK_LOADER_P2(name), ZWRK_LOADER_PARAM(name, 2)
#define ZWRK_LOADER_P4(name) ZWRK_LOADER_P3(name), ZWRK_LOADER_PARAM(name, 3)
#define ZWRK_LOADER_P5(name) ZWRK_LOADER_P4(name), ZWRK_LOADER_PARAM(name, 4)
#define ZWRK_LOADER_P6(name) ZWRK_LOADER_P5(name), ZWRK_LOADER_PARAM(name, 5)
#define ZWRK_LOADER_P7(name) ZWRK_LOADER_P6(name), ZWRK_LOADER_PARAM(name, 6)
#define ZWRK_LOADER_P8(name) ZWRK_LOADER_P7(name), ZWRK_LOADER_PARAM(name, 7)
#define ZWRK_LOADER_A0
#define ZWRK_LOADER_A1 a0
#define ZWRK_LOADER_A2 ZWRK_LOADER_A1, a1
#define ZWRK_LOADER_A3 ZWRK_LOADER_A2, a2
#define ZWRK_LOADER_A4 ZWRK_LOADER_A3, a3
#define ZWRK_LOADER_A5 ZWRK_LOADER_A4, a4
#define ZWRK_LOADER_A6 ZWRK_LOADER_A5, a5
#define ZWRK_LOADER_A7 ZWRK_LOADER_A6, a6
#define ZWRK_LOADER_A8 ZWRK_LOADER_A7, a7

// The library of a list of names (every name looked up: the list of
// functions and any variadic function or variable beside it) in the
// loader's file: `library()`, and `index_NAME` for each name.
#define ZWRK_LOADER_LIBRARY(LOOKUPS, soname, package)                  \
    namespace {                                                        \
    constexpr const char* names[] = {LOOKUPS(ZWRK_LOADER_NAME)};       \
    enum Index : std::size_t { LOOKUPS(ZWRK_LOADER_INDEX) };           \
    /* One per process, as the library is. */                          \
    ::zwrk::loader::Library& library() {                               \
        static ::zwrk::loader::Library opened(soname, package, names); \
        return opened;                                                 \
    }                                                                  \
    }

// The pointer looked up for `name`, with the header's type.
#define ZWRK_LOADER_CALL(name) reinterpret_cast<ZWRK_LOADER_TYPE(name)>(library().function(index_##name))

// The name in parentheses: a library that also offers the function as a
// macro keeps its macro out of the definition.
#define ZWRK_LOADER_DEFINE(count, name)                                                \
    ::zwrk::loader::Result<ZWRK_LOADER_TYPE(name)>(name)(ZWRK_LOADER_P##count(name)) { \
        static_assert(::zwrk::loader::argumentCount<ZWRK_LOADER_TYPE(name)> == count,  \
                      #name ": the header declares another number of arguments");      \
        return ZWRK_LOADER_CALL(name)(ZWRK_LOADER_A##count);                           \
    }
