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

#define ZWRK_XML2_FUNCTIONS(F)          \
    F(0, xmlInitParser)                 \
    F(0, xmlCleanupParser)              \
    F(5, xmlReadMemory)                 \
    F(0, xmlNewParserCtxt)              \
    F(6, xmlCtxtReadMemory)             \
    F(1, xmlFreeParserCtxt)             \
    F(1, xmlNewDoc)                     \
    F(1, xmlFreeDoc)                    \
    F(1, xmlDocGetRootElement)          \
    F(2, xmlDocSetRootElement)          \
    F(2, xmlNewNode)                    \
    F(4, xmlNewDocNode)                 \
    F(4, xmlNewChild)                   \
    F(4, xmlNewTextChild)               \
    F(2, xmlAddChild)                   \
    F(3, xmlNewNs)                      \
    F(2, xmlSetNs)                      \
    F(3, xmlSearchNsByHref)             \
    F(3, xmlNewProp)                    \
    F(2, xmlGetProp)                    \
    F(3, xmlGetNsProp)                  \
    F(1, xmlNodeGetContent)             \
    F(2, xmlNodeSetContent)             \
    F(3, xmlNodeListGetString)          \
    F(3, xmlDocDumpMemory)              \
    F(4, xmlDocDumpFormatMemory)        \
    F(5, xmlDocDumpFormatMemoryEnc)     \
    F(2, xmlStrcmp)                     \
    F(2, xmlStrEqual)                   \
    F(1, xmlStrlen)                     \
    F(1, xmlStrdup)                     \
    F(2, xmlSetGenericErrorFunc)        \
    F(2, xmlSetStructuredErrorFunc)     \
    F(0, xmlGetLastError)               \
    F(0, xmlResetLastError)             \
    F(1, xmlXPathNewContext)            \
    F(1, xmlXPathFreeContext)           \
    F(3, xmlXPathRegisterNs)            \
    F(2, xmlXPathEvalExpression)        \
    F(1, xmlXPathFreeObject)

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
void freeThroughLibrary(void* memory) {
    (*static_cast<xmlFreeFunc*>(library().variable(index_xmlFree)))(memory);
}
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
