// SPDX-License-Identifier: MIT
#include "caldav/multistatus.hpp"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <climits>
#include <memory>

namespace zwrk::caldav {

namespace {

// Elements are matched by namespace URI and local name, so the prefix a server picks ("D:", "d:"
// or none) makes no difference.
constexpr std::string_view davNamespace = "DAV:";
constexpr std::string_view caldavNamespace = "urn:ietf:params:xml:ns:caldav";

struct DocumentDeleter {
    void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};

// The view borrows libxml2's memory and is valid only while the document lives; a null pointer
// reads as empty.
std::string_view view(const xmlChar* text) {
    return text != nullptr ? std::string_view(reinterpret_cast<const char*>(text)) : std::string_view();
}

// An element without a namespace never matches, whatever its name. A null node is accepted, so a
// document's root can be passed unchecked.
bool is(const xmlNode* node, std::string_view space, std::string_view name) {
    return node != nullptr && node->type == XML_ELEMENT_NODE && node->ns != nullptr && view(node->ns->href) == space &&
           view(node->name) == name;
}

// The element children of `node` with that name, in order.
template <typename Each>
void forChildren(const xmlNode* node, std::string_view space, std::string_view name, Each each) {
    // Direct children only: a "status" inside a propstat is not taken for the response's own.
    for (const xmlNode* child = node->children; child != nullptr; child = child->next)
        if (is(child, space, name)) each(child);
}

// `node` must not be null here, unlike in textOf and conditionsOf, which take the null this
// returns when nothing matches.
const xmlNode* firstChild(const xmlNode* node, std::string_view space, std::string_view name) {
    for (const xmlNode* child = node->children; child != nullptr; child = child->next)
        if (is(child, space, name)) return child;
    return nullptr;
}

// The element's text: its text and CDATA children, as the parser decoded
// them (entities and character references included).
std::string textOf(const xmlNode* node) {
    std::string text;
    if (node == nullptr) return text;
    for (const xmlNode* child = node->children; child != nullptr; child = child->next)
        if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) text += view(child->content);
    return text;
}

std::string_view trimmed(std::string_view text) {
    constexpr std::string_view blanks = " \t\r\n";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    // For " ab\n" the first kept index is 1 and the last 2, so the length is 2 - 1 + 1 = 2. The
    // result points into `text` and must not outlive it.
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Sets only what `prop` holds, so the properties of several successful propstats of one response
// add up in the same resource.
void readProperties(const xmlNode* prop, DavResource& resource) {
    // trimmed returns a view of textOf's temporary string, which lives until the assignment has
    // copied it; keeping the view in a variable would leave it dangling.
    if (const xmlNode* etag = firstChild(prop, davNamespace, "getetag")) resource.etag = trimmed(textOf(etag));
    if (const xmlNode* type = firstChild(prop, davNamespace, "resourcetype")) {
        resource.collection = firstChild(type, davNamespace, "collection") != nullptr;
        resource.calendar = firstChild(type, caldavNamespace, "calendar") != nullptr;
    }
    // Not trimmed, unlike the ETag: line ends are part of the iCalendar text.
    if (const xmlNode* data = firstChild(prop, caldavNamespace, "calendar-data")) resource.calendarData = textOf(data);
}

// The names of an error element's conditions, "no-uid-conflict, ...".
std::string conditionsOf(const xmlNode* error) {
    std::string names;
    for (const xmlNode* child = error != nullptr ? error->children : nullptr; child != nullptr; child = child->next) {
        if (child->type != XML_ELEMENT_NODE) continue;
        if (!names.empty()) names += ", ";
        names += view(child->name);
    }
    return names;
}

// The response's description, or its error's conditions.
void readDetail(const xmlNode* response, DavResource& resource) {
    resource.detail = trimmed(textOf(firstChild(response, davNamespace, "responsedescription")));
    if (resource.detail.empty()) resource.detail = conditionsOf(firstChild(response, davNamespace, "error"));
}

DavResource resourceOf(const xmlNode* response) {
    DavResource resource;
    resource.href = trimmed(textOf(firstChild(response, davNamespace, "href")));
    readDetail(response, resource);
    // A status of the response's own settles it, and its propstats are not looked at.
    if (const xmlNode* status = firstChild(response, davNamespace, "status")) {
        resource.status = statusOfLine(textOf(status));
        resource.reason = reasonOfLine(textOf(status));
        return resource;
    }
    // Stays 0 until a propstat has a readable status line. Propstats of 404 and 403 give the
    // resource 404; 404 and 200 give it 200 with the second one's properties.
    int firstStatus = 0;
    forChildren(response, davNamespace, "propstat", [&](const xmlNode* propstat) {
        const std::string line = textOf(firstChild(propstat, davNamespace, "status"));
        const int status = statusOfLine(line);
        if (firstStatus == 0) {
            firstStatus = status;
            resource.reason = reasonOfLine(line);
        }
        // The prop of a failed propstat names what could not be given, often as empty elements;
        // reading it could overwrite an ETag already found with "".
        if (status < 200 || status > 299) return;
        resource.status = 200;
        if (const xmlNode* prop = firstChild(propstat, davNamespace, "prop")) readProperties(prop, resource);
    });
    if (resource.status == 0) resource.status = firstStatus;
    return resource;
}

using Document = std::unique_ptr<xmlDoc, DocumentDeleter>;

void silent(void* /*context*/, const char* /*message*/, ...) {}
void silentStructured(void* /*context*/, xmlErrorPtr /*error*/) {}

// The text as an XML document, or nothing: no network, no external
// entities, no DTD loading, no messages on standard error, as the answer
// is data and nothing it names is fetched.
Document documentOf(std::string_view xml) {
    // xmlReadMemory takes its size as an int, so a longer text would be cut or turned negative by
    // the cast below.
    if (xml.size() > static_cast<std::size_t>(INT_MAX)) return nullptr;
    // Not even the messages that XML_PARSE_NOERROR leaves (an encoding's
    // conversion that fails, "encoding error : input conversion failed"):
    // an answer that cannot be read is told in the program's own words.
    xmlSetGenericErrorFunc(nullptr, &silent);
    // libxml2 reports through either handler, so both are replaced. They stay set after this call.
    xmlSetStructuredErrorFunc(nullptr, &silentStructured);
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA;
    // Without XML_PARSE_RECOVER a malformed or truncated answer gives no document, so a part is
    // not mistaken for the whole. "answer.xml" is only a name for messages; no such file is
    // opened.
    Document document(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "answer.xml", nullptr, options));
    // An answer with a document type could define entities; none has one.
    if (document && document->intSubset != nullptr) return nullptr;
    return document;
}

}  // namespace

int statusOfLine(std::string_view line) {
    line = trimmed(line);
    const std::size_t space = line.find(' ');
    // In "HTTP/1.1 404" the space is at 8 and the digits at 9 to 11, so the line needs at least 8
    // + 4 = 12 characters.
    if (!line.starts_with("HTTP/") || space == std::string_view::npos || line.size() < space + 4) return 0;
    int status = 0;
    for (const char c : line.substr(space + 1, 3)) {
        if (c < '0' || c > '9') return 0;
        status = status * 10 + (c - '0');
    }
    // The code must end after three digits: "HTTP/1.1 4040" gives 0, not 404.
    if (line.size() > space + 4 && line[space + 4] != ' ') return 0;
    return status;
}

std::string reasonOfLine(std::string_view line) {
    line = trimmed(line);
    // A status other than 0 proves that the space and three digits are there, which the lines
    // below rely on.
    if (statusOfLine(line) == 0) return "";
    const std::size_t space = line.find(' ');
    return std::string(trimmed(line.substr(std::min(line.size(), space + 4))));
}

std::string errorDetail(std::string_view body) {
    constexpr std::size_t shortText = 1000;
    if (const Document document = documentOf(body)) {
        const xmlNode* root = xmlDocGetRootElement(document.get());
        // Well-formed XML with another root, such as an XHTML page, says nothing usable. The names
        // are copied before the document is freed.
        return is(root, davNamespace, "error") ? conditionsOf(root) : "";
    }
    // HTML that is not well-formed XML gets this far, and its "<" stops it here.
    if (body.size() > shortText || body.find('<') != std::string_view::npos) return "";
    return std::string(trimmed(body.substr(0, body.find('\n'))));
}

std::optional<std::vector<DavResource>> parseMultistatus(std::string_view xml) {
    const Document document = documentOf(xml);
    if (!document) return std::nullopt;
    const xmlNode* root = xmlDocGetRootElement(document.get());
    // A multistatus without responses passes and gives an empty vector, which callers can tell
    // from nullopt.
    if (!is(root, davNamespace, "multistatus")) return std::nullopt;
    std::vector<DavResource> resources;
    forChildren(root, davNamespace, "response",
                [&](const xmlNode* response) { resources.push_back(resourceOf(response)); });
    return resources;
}

// Goes byte by byte over the input, so an ampersand it has just written is not escaped again.
// Quotes stay as they are, which makes the result unfit for an attribute value.
std::string xmlEscaped(std::string_view text) {
    std::string escaped;
    for (const char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

}  // namespace zwrk::caldav
