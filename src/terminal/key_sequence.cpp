// SPDX-License-Identifier: MIT
#include "terminal/key_sequence.hpp"

#include <cwchar>
#include <string>

#include "common/utf8.hpp"
#include "terminal/locale_scope.hpp"

namespace zwrk::terminal {

namespace {

constexpr char escape = '\x1b';
constexpr char bell = '\x07';
// Longer than any key or answer a terminal sends; beyond it the bytes are noise.
constexpr std::size_t longestSequence = 64;
constexpr std::size_t longestString = 1024;

bool between(unsigned char c, unsigned char low, unsigned char high) { return c >= low && c <= high; }

KeyScanResult need() { return {KeyScan::needMore, 0}; }

KeyScanResult cutCharacter(std::size_t length, bool moreMayCome) {
    return moreMayCome ? need() : KeyScanResult{KeyScan::key, length};
}

KeyScanResult scanUtf8Character(std::string_view bytes, bool moreMayCome) {
    const Utf8Scan scan = scanUtf8(bytes);
    if (scan.piece == Utf8Piece::cut) return cutCharacter(scan.length, moreMayCome);
    return {KeyScan::key, scan.length};
}

constexpr auto refused = static_cast<std::size_t>(-1);
constexpr auto incomplete = static_cast<std::size_t>(-2);

std::size_t readCharacter(std::string_view bytes) {
    std::mbstate_t state{};
    wchar_t character = 0;
    return std::mbrtowc(&character, bytes.data(), bytes.size(), &state);
}

// Whether some byte after `start`, which mbrtowc calls incomplete, begins
// to make a character of it. mbrtowc calls a beginning incomplete until it
// has as many bytes as its form takes: GB18030 takes 81 30 41 for the
// start of a four-byte character, though 41 can be no third byte.
bool canGoOn(std::string_view start) {
    std::string longer(start);
    longer += '\0';
    for (int byte = 0; byte < 256; ++byte) {
        longer.back() = static_cast<char>(byte);
        if (readCharacter(longer) != refused) return true;
    }
    return false;
}

// The locale's own reading: the shortest start of `bytes` that mbrtowc
// takes as a character, or the bytes before the first one that it refuses
// or that no byte after it could make a character of.
KeyScanResult scanLocaleCharacter(std::string_view bytes, bool moreMayCome, locale_t locale) {
    const LocaleScope scope(locale);
    for (std::size_t n = 1; n <= bytes.size(); ++n) {
        const std::string_view start = bytes.substr(0, n);
        const std::size_t taken = readCharacter(start);
        if (taken == incomplete && canGoOn(start)) continue;  // a good beginning
        if (taken == refused || taken == incomplete) return {KeyScan::key, n == 1 ? 1 : n - 1};
        return {KeyScan::key, taken == 0 ? 1 : taken};
    }
    return cutCharacter(bytes.size(), moreMayCome);
}

// Control sequences that terminals send as answers, never for a key:
// private parameters (ESC [ ? ... c device attributes, ESC [ ? ... $ y mode
// reports, ESC [ > ... c), the cursor report ESC [ row ; column R, status
// ESC [ 0 n, window reports ESC [ ... t, focus ESC [ I and ESC [ O. The
// cursor report has the shape of a modified F3 (ESC [ 1 ; 2 R); that key is
// given up so that no late report ends a wait.
bool isAnswer(std::string_view parameters, char final) {
    if (!parameters.empty() && between(static_cast<unsigned char>(parameters[0]), 0x3C, 0x3F)) return true;
    switch (final) {
        case 'R':
            return !parameters.empty();
        case 'n':
        case 'c':
        case 't':
        case 'y':
            return true;
        case 'I':
        case 'O':
            return parameters.empty();
        default:
            return false;
    }
}

// ESC [ parameters intermediates final (CSI) or ESC O parameters final (SS3).
KeyScanResult scanSequence(std::string_view bytes, bool controlSequence, bool moreMayCome) {
    constexpr std::size_t start = 2;
    for (std::size_t i = start; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (between(c, 0x40, 0x7E)) {
            const bool answer = controlSequence && isAnswer(bytes.substr(start, i - start), static_cast<char>(c));
            return {answer ? KeyScan::notAKey : KeyScan::key, i + 1};
        }
        const bool continues = between(c, 0x30, 0x3F) || (controlSequence && between(c, 0x20, 0x2F));
        // A byte that cannot continue the sequence breaks it; that byte is
        // looked at again on its own (an Enter after a stray ESC [ counts).
        if (!continues || i + 1 >= longestSequence) return {KeyScan::notAKey, i};
    }
    if (!moreMayCome && bytes.size() == start) return {KeyScan::key, start};  // Alt-[ or Alt-O
    return need();
}

// ESC ] (OSC), ESC P (DCS), ESC _ , ESC ^ and ESC X: a string up to BEL or
// ESC \ that only a terminal sends, in answer to a question.
KeyScanResult scanString(std::string_view bytes, bool moreMayCome) {
    for (std::size_t i = 2; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == bell) return {KeyScan::notAKey, i + 1};
        if (c == escape) {
            if (i + 1 >= bytes.size()) break;
            return bytes[i + 1] == '\\' ? KeyScanResult{KeyScan::notAKey, i + 2} : KeyScanResult{KeyScan::notAKey, i};
        }
        if (between(static_cast<unsigned char>(c), 0x00, 0x1F) || i + 1 >= longestString) return {KeyScan::notAKey, i};
    }
    if (!moreMayCome && bytes.size() == 2) return {KeyScan::key, 2};  // Alt-], Alt-P, ...
    // A terminal sends its answer in one go: one that stopped short is
    // dropped, and the keys after it are keys again.
    if (!moreMayCome) return {KeyScan::notAKey, bytes.size()};
    return need();
}

KeyScanResult scanEscape(std::string_view bytes, bool moreMayCome, const KeyCodeset& codeset) {
    if (bytes.size() == 1) return moreMayCome ? need() : KeyScanResult{KeyScan::key, 1};
    switch (bytes[1]) {
        case '[':
            return scanSequence(bytes, true, moreMayCome);
        case 'O':
            return scanSequence(bytes, false, moreMayCome);
        case ']':
        case 'P':
        case '_':
        case '^':
        case 'X':
            return scanString(bytes, moreMayCome);
        default:
            break;
    }
    // ESC before a key is that key with Alt (ESC ESC [ A: Alt-Up).
    const KeyScanResult rest = bytes[1] == escape ? scanEscape(bytes.substr(1), moreMayCome, codeset)
                                                  : scanKey(bytes.substr(1), moreMayCome, codeset);
    if (rest.kind == KeyScan::needMore) return rest;
    return {KeyScan::key, 1 + rest.length};
}

}  // namespace

KeyScanResult scanKey(std::string_view bytes, bool moreMayCome, const KeyCodeset& codeset) {
    if (bytes.empty()) return need();
    if (bytes[0] == escape) return scanEscape(bytes, moreMayCome, codeset);
    switch (codeset.kind) {
        case KeyCodeset::Kind::singleByte:
            return {KeyScan::key, 1};
        case KeyCodeset::Kind::multibyte:
            return scanLocaleCharacter(bytes, moreMayCome, codeset.locale);
        case KeyCodeset::Kind::utf8:
            break;
    }
    return scanUtf8Character(bytes, moreMayCome);
}

}  // namespace zwrk::terminal
