// SPDX-License-Identifier: MIT
#pragma once
// --color: what the user asked of the colours. The command line sets it,
// the terminal side follows it when it chooses the form.

namespace zwrk {

enum class ColourWish {
    automatic,  // colours on a terminal that has them, unless NO_COLOR is set (the default)
    always,     // the coloured lines also behind a pipe or in a file, NO_COLOR or not
    never,      // plain text, also on a terminal
};

}  // namespace zwrk
