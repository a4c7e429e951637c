// SPDX-License-Identifier: MIT
#pragma once
// A text of at most N single-byte characters (code page 850), stored as a
// length and N character bytes. Every text of the reminder is one of these:
// the stored names, the sort keys and the messages.

#include <algorithm>
#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zwrk {

template <std::size_t N>
class CountedString {
    static_assert(N >= 1 && N <= 255, "a counted string holds at most 255 characters");

public:
    static constexpr std::size_t capacity = N;

    constexpr CountedString() = default;

    // Assigning a longer text keeps its first N characters.
    constexpr CountedString(std::string_view text) { assign(text); }  // NOLINT: implicit on purpose
    constexpr CountedString(const char* text) : CountedString(std::string_view(text)) {}

    template <std::size_t M>
    requires(M != N) constexpr CountedString(const CountedString<M>& other) {  // NOLINT: truncating copy
        assign(other.view());
    }

    constexpr void assign(std::string_view text) {
        length_ = static_cast<std::uint8_t>(std::min(text.size(), N));
        for (std::size_t i = 0; i < length_; ++i) chars_[i] = text[i];
    }

    [[nodiscard]] constexpr std::size_t length() const { return length_; }
    [[nodiscard]] constexpr bool empty() const { return length_ == 0; }

    // 0-based access to the counted characters, as unsigned bytes.
    [[nodiscard]] constexpr unsigned char operator[](std::size_t i) const {
        return static_cast<unsigned char>(chars_[i]);
    }

    [[nodiscard]] constexpr std::string_view view() const { return {chars_.data(), length_}; }
    [[nodiscard]] std::string str() const { return std::string(view()); }

    // Characters from 1-based position `from`, at most `count` of them; a
    // position past the end gives the empty text.
    [[nodiscard]] constexpr CountedString slice(std::size_t from, std::size_t count) const {
        if (from < 1 || from > length_) return {};
        return CountedString(view().substr(from - 1, count));
    }

    // Appends as much of `text` as still fits.
    constexpr CountedString& operator+=(std::string_view text) {
        const std::size_t room = N - length_;
        const std::size_t take = std::min(room, text.size());
        for (std::size_t i = 0; i < take; ++i) chars_[length_ + i] = text[i];
        length_ = static_cast<std::uint8_t>(length_ + take);
        return *this;
    }
    template <std::size_t M>
    constexpr CountedString& operator+=(const CountedString<M>& text) {
        return *this += text.view();
    }

    // Equal only when of the same length with the same bytes; otherwise
    // bytes compare as unsigned values and a prefix is the smaller.
    template <std::size_t M>
    constexpr bool operator==(const CountedString<M>& other) const {
        return view() == other.view();
    }
    constexpr bool operator==(std::string_view other) const { return view() == other; }

    template <std::size_t M>
    constexpr std::strong_ordering operator<=>(const CountedString<M>& other) const {
        const int c =
            std::char_traits<char>::compare(view().data(), other.view().data(), std::min(length(), other.length()));
        // char_traits<char>::compare compares as unsigned char, as we need.
        if (c != 0) return c < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
        return length() <=> other.length();
    }

private:
    std::uint8_t length_ = 0;
    std::array<char, N> chars_{};
};

// The result type of every text operation: up to 255 characters.
using Text = CountedString<255>;

template <std::size_t N, std::size_t M>
constexpr Text operator+(const CountedString<N>& a, const CountedString<M>& b) {
    Text result(a);
    result += b;
    return result;
}
template <std::size_t N>
constexpr Text operator+(const CountedString<N>& a, std::string_view b) {
    Text result(a);
    result += b;
    return result;
}
template <std::size_t N>
constexpr Text operator+(std::string_view a, const CountedString<N>& b) {
    Text result(a);
    result += b;
    return result;
}

}  // namespace zwrk
