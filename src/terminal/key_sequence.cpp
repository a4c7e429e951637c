// SPDX-License-Identifier: MIT
#include "terminal/key_sequence.hpp"

namespace zwrk::terminal {

namespace {

constexpr char escape = '\x1b';
constexpr char bell = '\x07';
// Longer than any key or answer a terminal sends; beyond it the bytes are noise.
constexpr std::size_t longestSequence = 64;
constexpr std::size_t longestString = 1024;

bool between(unsigned char c, unsigned char low, unsigned char high) { return c >= low && c <= high; }

KeyScanResult need() { return {KeyScan::needMore, 0}; }

// A lead byte and the bytes that continue its character.
KeyScanResult scanCharacter(std::string_view bytes, bool moreMayCome) {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    std::size_t length = 1;
    if (between(lead, 0xC2, 0xDF))
        length = 2;
    else if (between(lead, 0xE0, 0xEF))
        length = 3;
    else if (between(lead, 0xF0, 0xF4))
        length = 4;
    for (std::size_t i = 1; i < length; ++i) {
        if (i >= bytes.size()) return moreMayCome ? need() : KeyScanResult{KeyScan::key, i};
        // Not UTF-8 after all (a Latin-1 terminal): the bytes so far are the key.
        if (!between(static_cast<unsigned char>(bytes[i]), 0x80, 0xBF)) return {KeyScan::key, i};
    }
    return {KeyScan::key, length};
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
        case 'R': return !parameters.empty();
        case 'n':
        case 'c':
        case 't':
        case 'y': return true;
        case 'I':
        case 'O': return parameters.empty();
        default: return false;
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
            if (i + 1 >= bytes.size()) return need();
            return bytes[i + 1] == '\\' ? KeyScanResult{KeyScan::notAKey, i + 2} : KeyScanResult{KeyScan::notAKey, i};
        }
        if (between(static_cast<unsigned char>(c), 0x00, 0x1F) || i + 1 >= longestString) return {KeyScan::notAKey, i};
    }
    if (!moreMayCome && bytes.size() == 2) return {KeyScan::key, 2};  // Alt-], Alt-P, ...
    return need();
}

KeyScanResult scanEscape(std::string_view bytes, bool moreMayCome, KeyCodeset codeset) {
    if (bytes.size() == 1) return moreMayCome ? need() : KeyScanResult{KeyScan::key, 1};
    switch (bytes[1]) {
        case '[': return scanSequence(bytes, true, moreMayCome);
        case 'O': return scanSequence(bytes, false, moreMayCome);
        case ']':
        case 'P':
        case '_':
        case '^':
        case 'X': return scanString(bytes, moreMayCome);
        default: break;
    }
    // ESC before a key is that key with Alt (ESC ESC [ A: Alt-Up).
    const KeyScanResult rest = bytes[1] == escape ? scanEscape(bytes.substr(1), moreMayCome, codeset)
                                                  : scanKey(bytes.substr(1), moreMayCome, codeset);
    if (rest.kind == KeyScan::needMore) return rest;
    return {KeyScan::key, 1 + rest.length};
}

}  // namespace

KeyScanResult scanKey(std::string_view bytes, bool moreMayCome, KeyCodeset codeset) {
    if (bytes.empty()) return need();
    if (bytes[0] == escape) return scanEscape(bytes, moreMayCome, codeset);
    if (static_cast<unsigned char>(bytes[0]) < 0x80 || codeset == KeyCodeset::singleByte) return {KeyScan::key, 1};
    return scanCharacter(bytes, moreMayCome);
}

}  // namespace zwrk::terminal
