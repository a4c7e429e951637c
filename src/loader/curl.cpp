// SPDX-License-Identifier: MIT
// Every libcurl function the program calls, defined here and forwarded to
// the library opened at run time. Another function is one more line in the
// list: its number of arguments, then its name. The two variadic ones have
// forwarders of their own below the list.

// The type-checking macros would stand in for the definitions.
#define CURL_DISABLE_TYPECHECK
#include "loader/curl.hpp"

#include <curl/curl.h>

#include <cstdarg>

#include "loader/forward.hpp"

#define ZWRK_CURL_FUNCTIONS(F) \
    F(1, curl_global_init)     \
    F(0, curl_global_cleanup)  \
    F(0, curl_easy_init)       \
    F(1, curl_easy_perform)    \
    F(1, curl_easy_cleanup)    \
    F(1, curl_easy_reset)      \
    F(1, curl_easy_strerror)   \
    F(1, curl_free)            \
    F(2, curl_slist_append)    \
    F(1, curl_slist_free_all)  \
    F(0, curl_url)             \
    F(1, curl_url_cleanup)     \
    F(4, curl_url_set)         \
    F(4, curl_url_get)         \
    F(6, curl_easy_header)     \
    F(2, curl_getdate)

// Looked up with the others, forwarded by hand.
#define ZWRK_CURL_VARIADIC(F) \
    F(3, curl_easy_setopt)    \
    F(3, curl_easy_getinfo)

#define ZWRK_CURL_LOOKUPS(F) ZWRK_CURL_FUNCTIONS(F) ZWRK_CURL_VARIADIC(F)

ZWRK_LOADER_LIBRARY(ZWRK_CURL_LOOKUPS, zwrk::loader::curlSoname, zwrk::loader::curlPackage)

const std::optional<std::string>& zwrk::loader::requireCurl() { return library().require(); }

// va_start after an enumeration: what curl itself does with these
// prototypes, and sound on every ABI that passes an int-sized enumeration
// as an int. Clang warns of it in C++ all the same.
#ifdef __clang__
#pragma clang diagnostic ignored "-Wvarargs"
#endif

extern "C" {
ZWRK_CURL_FUNCTIONS(ZWRK_LOADER_DEFINE)

// An option's number says the type of its one argument: each type has its
// range of 10000 numbers (CURLOPTTYPE_*), and the argument is passed on as
// that type.
CURLcode curl_easy_setopt(CURL* curl, CURLoption option, ...) {
    const auto real = ZWRK_LOADER_CALL(curl_easy_setopt);
    std::va_list arguments;
    va_start(arguments, option);
    CURLcode result = CURLE_OK;
    if (option < CURLOPTTYPE_OBJECTPOINT)
        result = real(curl, option, va_arg(arguments, long));
    else if (option < CURLOPTTYPE_FUNCTIONPOINT)  // also strings, lists and callback data
        result = real(curl, option, va_arg(arguments, void*));
    else if (option < CURLOPTTYPE_OFF_T)
        result = real(curl, option, va_arg(arguments, void (*)()));
    else if (option < CURLOPTTYPE_BLOB)
        result = real(curl, option, va_arg(arguments, curl_off_t));
    else
        result = real(curl, option, va_arg(arguments, curl_blob*));
    va_end(arguments);
    return result;
}

// Every CURLINFO_* takes a pointer to where the answer goes.
CURLcode curl_easy_getinfo(CURL* curl, CURLINFO info, ...) {
    const auto real = ZWRK_LOADER_CALL(curl_easy_getinfo);
    std::va_list arguments;
    va_start(arguments, info);
    void* answer = va_arg(arguments, void*);
    va_end(arguments);
    return real(curl, info, answer);
}
}
