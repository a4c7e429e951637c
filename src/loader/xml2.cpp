// SPDX-License-Identifier: MIT
// Every libxml2 function the program calls, defined here and forwarded to
// the library opened at run time, and its xmlFree. Another function is one
// more line in the list: its number of arguments, then its name.
#include "loader/xml2.hpp"

#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlstring.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include "loader/forward.hpp"

#define ZWRK_XML2_FUNCTIONS(F)   \
    F(5, xmlReadMemory)          \
    F(1, xmlFreeDoc)             \
    F(1, xmlDocGetRootElement)   \
    F(1, xmlNodeGetContent)      \
    F(2, xmlStrcmp)              \
    F(2, xmlSetGenericErrorFunc) \
    F(2, xmlSetStructuredErrorFunc)

// What frees the library's strings: a variable in this libxml2 build, a
// function that gives the thread's one in a build with per-thread
// allocators.
#ifdef LIBXML_THREAD_ALLOC_ENABLED
#define ZWRK_XML2_FREE(F) F(0, __xmlFree)
#else
#define ZWRK_XML2_FREE(F) F(0, xmlFree)
#endif

#define ZWRK_XML2_LOOKUPS(F) ZWRK_XML2_FUNCTIONS(F) ZWRK_XML2_FREE(F)

ZWRK_LOADER_LIBRARY(ZWRK_XML2_LOOKUPS, zwrk::loader::xml2Soname, zwrk::loader::xml2Package)

namespace {

#ifndef LIBXML_THREAD_ALLOC_ENABLED
// The library's own xmlFree, read at every call: xmlMemSetup may change it.
void freeThroughLibrary(void* memory) { (*static_cast<xmlFreeFunc*>(library().variable(index_xmlFree)))(memory); }
#endif

}  // namespace

const std::optional<std::string>& zwrk::loader::requireXml2() { return library().require(); }

extern "C" {
ZWRK_XML2_FUNCTIONS(ZWRK_LOADER_DEFINE)
#ifdef LIBXML_THREAD_ALLOC_ENABLED
ZWRK_XML2_FREE(ZWRK_LOADER_DEFINE)
#else
xmlFreeFunc xmlFree = freeThroughLibrary;
#endif
}
