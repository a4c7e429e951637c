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

namespace zwrk::terminal {

namespace {

const auto noDescriptor = reinterpret_cast<iconv_t>(-1);

// Compared without case and punctuation: "UTF-8", "utf8", "ANSI_X3.4-1968".
std::string canonical(std::string_view name) {
    std::string key;
    for (const char c : name)
        if (std::isalnum(static_cast<unsigned char>(c)) != 0)
            key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return key;
}

bool keepsUtf8(std::string_view codeset) {
    const std::string key = canonical(codeset);
    return key.empty() || key == "UTF8" || key == "ANSIX341968" || key == "ASCII" || key == "USASCII";
}

// The length of the UTF-8 character that `lead` starts; 0 when it starts none.
std::size_t sequenceLength(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Within the scope, the thread's locale is `locale` (when there is one):
// iconv's transliteration reads its tables from the current locale.
class LocaleScope {
public:
    explicit LocaleScope(locale_t locale) : previous_(locale != locale_t{} ? ::uselocale(locale) : locale_t{}) {}
    ~LocaleScope() {
        if (previous_ != locale_t{}) ::uselocale(previous_);
    }
    LocaleScope(const LocaleScope&) = delete;
    LocaleScope& operator=(const LocaleScope&) = delete;

private:
    locale_t previous_;
};

}  // namespace

OutputCharset::OutputCharset(std::string_view codeset, Fit fit, locale_t transliteration)
    : codeset_(codeset), fit_(fit), transliteration_(transliteration) {
    if (keepsUtf8(codeset_)) return;
    const iconv_t exact = ::iconv_open(codeset_.c_str(), "UTF-8");
    if (exact == noDescriptor) return;  // unknown to the system: UTF-8 is the best guess left
    exact_ = exact;
    const iconv_t translit = ::iconv_open((codeset_ + "//TRANSLIT").c_str(), "UTF-8");
    if (translit != noDescriptor) translit_ = translit;
}

OutputCharset OutputCharset::ofUserLocale(Fit fit) {
    const locale_t user = ::newlocale(LC_CTYPE_MASK, "", locale_t{});
    // A locale that is named but not installed leaves the C library in the C
    // locale, and so the output in UTF-8.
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
    : codeset_(std::move(other.codeset_)),
      fit_(other.fit_),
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
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte < 0x80) {
            const std::size_t start = i;
            while (i < utf8.size() && static_cast<unsigned char>(utf8[i]) < 0x80) ++i;
            out.append(utf8.substr(start, i - start));
            continue;
        }
        const std::size_t length = sequenceLength(byte);
        std::size_t have = 1;
        while (have < length && i + have < utf8.size() && isContinuation(static_cast<unsigned char>(utf8[i + have])))
            ++have;
        if (length != 0 && have < length && i + have == utf8.size()) {
            pending_ = std::string(utf8.substr(i));  // cut at the chunk's end
            break;
        }
        if (length == 0 || have < length) {
            out += '?';  // not UTF-8: one '?' for the broken piece, and on after it
            i += have;
            continue;
        }
        convertCharacter(utf8.substr(i, length), out);
        i += length;
    }
    return out;
}

std::string OutputCharset::typedText(std::string_view typed) const {
    std::string utf8;
    const iconv_t cd = passesThrough() ? noDescriptor : ::iconv_open("UTF-8", codeset_.c_str());
    if (cd == noDescriptor) {
        // Typed in UTF-8: what is not UTF-8 is no character.
        for (std::size_t i = 0; i < typed.size();) {
            const std::size_t length = static_cast<unsigned char>(typed[i]) < 0x80 ? 1 : sequenceLength(static_cast<unsigned char>(typed[i]));
            std::size_t have = 1;
            while (have < length && i + have < typed.size() && isContinuation(static_cast<unsigned char>(typed[i + have])))
                ++have;
            if (length == 0 || have < length)
                utf8 += '?';
            else
                utf8.append(typed.substr(i, length));
            i += have;
        }
    } else {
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
                utf8 += '?';  // no character of the codeset, or one cut short: one '?', and on after it
                ++inPointer;
                --inLeft;
            }
        }
        ::iconv_close(cd);
    }
    // C0, DEL and C1 (U+0080 to U+009F, C2 80 to C2 9F in UTF-8).
    std::string shown;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        const bool c1 = byte == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) <= 0x9F &&
                        isContinuation(static_cast<unsigned char>(utf8[i + 1]));
        if (c1) ++i;
        shown += byte < 0x20 || byte == 0x7F || c1 ? '?' : utf8[i];
    }
    return shown;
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
