// SPDX-License-Identifier: MIT
#pragma once
// The user's character set: everything the program writes is made as UTF-8
// and leaves in the codeset of the user's locale.

#include <locale.h>

#include <string>
#include <string_view>

namespace zwrk::terminal {

class OutputCharset {
public:
    // What may stand in for a character that the codeset lacks.
    enum class Fit {
        text,   // any transliteration ("EUR" for the euro sign in ISO-8859-1), else '?'
        cells,  // one character for one: a one-byte transliteration, else '?', so that a painted row keeps its columns
    };

    // UTF-8 passes through unchanged. So does plain ASCII, the codeset of
    // the C and POSIX locales: cron and minimal environments have no LANG,
    // and what they print is mailed and read as UTF-8. A codeset the system
    // cannot convert to passes through as well. `transliteration` is the
    // locale whose tables transliterate (none: the C library's own).
    explicit OutputCharset(std::string_view codeset, Fit fit = Fit::text, locale_t transliteration = locale_t{});
    // From LC_ALL, LC_CTYPE and LANG, as setlocale(LC_CTYPE, "") reads them,
    // without changing the program's own locale.
    [[nodiscard]] static OutputCharset ofUserLocale(Fit fit);

    ~OutputCharset();
    OutputCharset(OutputCharset&& other) noexcept;
    OutputCharset& operator=(OutputCharset&&) = delete;
    OutputCharset(const OutputCharset&) = delete;
    OutputCharset& operator=(const OutputCharset&) = delete;

    [[nodiscard]] bool passesThrough() const { return exact_ == nullptr; }
    // Every character of the codeset is one byte (ISO-8859-1 and the like),
    // as the locale of `ofUserLocale` says; false for UTF-8 and passing through.
    [[nodiscard]] bool singleByte() const { return singleByte_; }
    // The locale of `ofUserLocale` (none for a codeset given by name): its
    // mbrtowc reads a character of a multibyte codeset such as EUC-JP.
    [[nodiscard]] locale_t locale() const { return ownsLocale_ ? transliteration_ : locale_t{}; }

    // One chunk of UTF-8 in the codeset. ASCII, and so every escape
    // sequence, passes unchanged; a character cut at the chunk's end is
    // completed by the next chunk; a byte that is not UTF-8 becomes '?'.
    [[nodiscard]] std::string convert(std::string_view utf8);
    // A character left cut at the last chunk's end, as '?'; else nothing.
    [[nodiscard]] std::string finish();

private:
    void convertCharacter(std::string_view character, std::string& out);
    bool convertWith(void* descriptor, std::string_view character, std::string& out);

    Fit fit_;
    void* exact_ = nullptr;     // iconv_t to the codeset; null when passing through
    void* translit_ = nullptr;  // iconv_t to the codeset with //TRANSLIT, may be null
    locale_t transliteration_ = locale_t{};
    bool ownsLocale_ = false;
    bool singleByte_ = false;
    std::string pending_;  // the start of a character cut at a chunk's end
};

// What the user typed (an argument, in `codeset`) as UTF-8, for a message
// that names it: a byte that is no character of the codeset, and every
// control character, becomes '?', so that the message stays one line and
// sends the terminal no control sequence. Where the output passes through
// (UTF-8, ASCII, a codeset the system cannot convert), the typed text is
// taken as UTF-8.
[[nodiscard]] std::string typedText(std::string_view typed, std::string_view codeset);
// The same in the codeset of the user's locale, as `ofUserLocale` finds it.
[[nodiscard]] std::string typedText(std::string_view typed);

// Whole UTF-8 text in the codeset of the user's locale, as `ofUserLocale`
// finds it; a character cut at the text's end is a '?'.
[[nodiscard]] std::string inUserCodeset(std::string_view utf8);

}  // namespace zwrk::terminal
