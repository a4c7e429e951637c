// SPDX-License-Identifier: MIT
#include "terminal/output_charset.hpp"

#include <iconv.h>
#include <langinfo.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>

#include "common/ascii_case.hpp"
#include "common/utf8.hpp"
#include "terminal/locale_scope.hpp"

namespace zwrk::terminal {

namespace {

const auto noDescriptor = reinterpret_cast<iconv_t>(-1);

// Compared without case and punctuation: "UTF-8", "utf8", "ANSI_X3.4-1968".
std::string canonical(std::string_view name) {
    std::string key;
    for (const char c : name)
        if (std::isalnum(static_cast<unsigned char>(c)) != 0) key += asciiUpper(c);
    return key;
}

bool keepsUtf8(std::string_view codeset) {
    const std::string key = canonical(codeset);
    return key.empty() || key == "UTF8" || key == "ANSIX341968" || key == "ASCII" || key == "USASCII";
}

// Whether the user's locale, as the environment names it, leaves the output
// in UTF-8 whatever the C library makes of it: the C and POSIX locales, and
// any locale of the UTF-8 codeset (one that is not installed falls back to
// C, which keeps UTF-8 too). Then the locale need not be loaded at all.
bool namedLocaleKeepsUtf8() {
    const char* name = nullptr;
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"})
        if (const char* value = std::getenv(variable); value != nullptr && *value != '\0') {
            name = value;
            break;
        }
    if (name == nullptr) return true;
    const std::string_view locale(name);
    if (locale == "C" || locale == "POSIX") return true;
    const std::size_t dot = locale.find('.');
    if (dot == std::string_view::npos) return false;
    const std::string_view codeset = locale.substr(dot + 1, locale.find('@', dot) - dot - 1);
    return canonical(codeset) == "UTF8";
}

// The user's character locale, as setlocale(LC_CTYPE, "") would take it
// from the environment, without changing the program's own. None where the
// output stays in UTF-8 anyway, and none for a locale that is named but not
// installed: the C library stays in the C locale then. The caller frees it.
locale_t userLocale() { return namedLocaleKeepsUtf8() ? locale_t{} : ::newlocale(LC_CTYPE_MASK, "", locale_t{}); }

}  // namespace

OutputCharset::OutputCharset(std::string_view codeset, Fit fit, locale_t transliteration)
    : fit_(fit), transliteration_(transliteration) {
    if (keepsUtf8(codeset)) return;
    const std::string name(codeset);
    const iconv_t exact = ::iconv_open(name.c_str(), "UTF-8");
    if (exact == noDescriptor) return;  // unknown to the system: UTF-8 is the best guess left
    exact_ = exact;
    const iconv_t translit = ::iconv_open((name + "//TRANSLIT").c_str(), "UTF-8");
    if (translit != noDescriptor) translit_ = translit;
}

OutputCharset OutputCharset::ofUserLocale(Fit fit) {
    const locale_t user = userLocale();
    if (user == locale_t{}) return OutputCharset("UTF-8", fit);
    OutputCharset charset(::nl_langinfo_l(CODESET, user), fit, user);
    charset.ownsLocale_ = true;
    if (!charset.passesThrough()) {
        const LocaleScope scope(user);
        charset.singleByte_ = MB_CUR_MAX == 1;
    }
    return charset;
}

OutputCharset::~OutputCharset() {
    if (exact_ != nullptr) ::iconv_close(static_cast<iconv_t>(exact_));
    if (translit_ != nullptr) ::iconv_close(static_cast<iconv_t>(translit_));
    if (ownsLocale_) ::freelocale(transliteration_);
}

OutputCharset::OutputCharset(OutputCharset&& other) noexcept
    : fit_(other.fit_),
      exact_(other.exact_),
      translit_(other.translit_),
      transliteration_(other.transliteration_),
      ownsLocale_(other.ownsLocale_),
      singleByte_(other.singleByte_),
      pending_(std::move(other.pending_)) {
    other.exact_ = nullptr;
    other.translit_ = nullptr;
    other.ownsLocale_ = false;
}

std::string OutputCharset::convert(std::string_view utf8) {
    if (passesThrough()) return std::string(utf8);
    std::string out;
    out.reserve(utf8.size());
    std::string joined;
    if (!pending_.empty()) {
        joined = pending_ + std::string(utf8);
        pending_.clear();
        utf8 = joined;
    }
    const LocaleScope scope(transliteration_);
    std::size_t i = 0;
    while (i < utf8.size()) {
        if (static_cast<unsigned char>(utf8[i]) < 0x80) {
            const std::size_t start = i;
            while (i < utf8.size() && static_cast<unsigned char>(utf8[i]) < 0x80) ++i;
            out.append(utf8.substr(start, i - start));
            continue;
        }
        const Utf8Scan scan = scanUtf8(utf8.substr(i));
        if (scan.piece == Utf8Piece::cut) {
            pending_ = std::string(utf8.substr(i));  // completed by the next chunk
            break;
        }
        if (scan.piece == Utf8Piece::broken)
            out += '?';  // not UTF-8: one '?' for the broken piece, and on after it
        else
            convertCharacter(utf8.substr(i, scan.length), out);
        i += scan.length;
    }
    return out;
}

namespace {

// What is not UTF-8 is no character.
std::string checkedUtf8(std::string_view typed) {
    std::string utf8;
    for (std::size_t i = 0; i < typed.size();) {
        const Utf8Scan scan = scanUtf8(typed.substr(i));
        if (scan.piece == Utf8Piece::character)
            utf8.append(typed.substr(i, scan.length));
        else
            utf8 += '?';
        i += scan.length;
    }
    return utf8;
}

// From `cd`'s codeset: a byte that is no character of it, or one cut short,
// becomes one '?', and on after it.
std::string fromCodeset(std::string_view typed, iconv_t cd) {
    std::string utf8;
    std::string in(typed);
    char* inPointer = in.data();
    std::size_t inLeft = in.size();
    std::array<char, 256> buffer{};
    while (inLeft > 0) {
        char* outPointer = buffer.data();
        std::size_t outLeft = buffer.size();
        const std::size_t result = ::iconv(cd, &inPointer, &inLeft, &outPointer, &outLeft);
        utf8.append(buffer.data(), static_cast<std::size_t>(outPointer - buffer.data()));
        if (result == static_cast<std::size_t>(-1) && errno != E2BIG) {
            utf8 += '?';
            ++inPointer;
            --inLeft;
        }
    }
    return utf8;
}

// C0, DEL and C1 (U+0080 to U+009F, C2 80 to C2 9F in UTF-8) become '?'.
std::string withoutControls(std::string_view utf8) {
    std::string shown;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        const bool c1 = byte == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) <= 0x9F;
        if (c1) ++i;
        shown += byte < 0x20 || byte == 0x7F || c1 ? '?' : utf8[i];
    }
    return shown;
}

}  // namespace

std::string typedText(std::string_view typed, std::string_view codeset) {
    const iconv_t cd = keepsUtf8(codeset) ? noDescriptor : ::iconv_open("UTF-8", std::string(codeset).c_str());
    // A codeset the system cannot convert from: typed in UTF-8, as the output is written.
    if (cd == noDescriptor) return withoutControls(checkedUtf8(typed));
    std::string utf8 = fromCodeset(typed, cd);
    ::iconv_close(cd);
    return withoutControls(utf8);
}

std::string typedText(std::string_view typed) {
    const locale_t user = userLocale();
    if (user == locale_t{}) return typedText(typed, "UTF-8");
    std::string shown = typedText(typed, ::nl_langinfo_l(CODESET, user));
    ::freelocale(user);
    return shown;
}

std::string inUserCodeset(std::string_view utf8) {
    OutputCharset charset = OutputCharset::ofUserLocale(OutputCharset::Fit::text);
    return charset.convert(utf8) + charset.finish();
}

std::string OutputCharset::finish() {
    if (pending_.empty()) return {};
    pending_.clear();
    return "?";
}

void OutputCharset::convertCharacter(std::string_view character, std::string& out) {
    if (convertWith(exact_, character, out)) return;
    std::string stand_in;
    if (translit_ != nullptr && convertWith(translit_, character, stand_in) && !stand_in.empty() &&
        (fit_ == Fit::text || stand_in.size() == 1)) {
        out += stand_in;
        return;
    }
    out += '?';
}

bool OutputCharset::convertWith(void* descriptor, std::string_view character, std::string& out) {
    const auto cd = static_cast<iconv_t>(descriptor);
    std::array<char, 32> buffer{};
    std::string in(character);
    char* inPointer = in.data();
    std::size_t inLeft = in.size();
    char* outPointer = buffer.data();
    std::size_t outLeft = buffer.size();
    const std::size_t result = ::iconv(cd, &inPointer, &inLeft, &outPointer, &outLeft);
    // Back to the initial shift state, so that the ASCII after it is ASCII.
    const std::size_t reset = ::iconv(cd, nullptr, nullptr, &outPointer, &outLeft);
    if (result == static_cast<std::size_t>(-1) || reset == static_cast<std::size_t>(-1) || inLeft != 0) {
        ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
        return false;
    }
    out.append(buffer.data(), static_cast<std::size_t>(outPointer - buffer.data()));
    return true;
}

}  // namespace zwrk::terminal
