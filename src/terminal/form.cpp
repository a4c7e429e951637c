// SPDX-License-Identifier: MIT
#include "terminal/form.hpp"

#include <cstring>

namespace zwrk::terminal {

Form chooseForm(const Surroundings& s) {
    if (s.colour == ColourWish::never) return Form::plain;
    // The null test must precede the look at the first character.
    if (!s.outputIsTerminal || s.term == nullptr || *s.term == '\0' || std::strcmp(s.term, "dumb") == 0)
        return s.colour == ColourWish::always ? Form::stream : Form::plain;
    // One side too small is enough: 80 columns by 24 rows streams, even under `always`. An unknown
    // size falls through to the picture.
    if (s.size && (s.size->rows < screenRows || s.size->columns < screenColumns)) return Form::stream;
    return Form::picture;
}

bool waitsForKey(const Surroundings& s) { return s.inputIsTerminal && s.outputIsTerminal; }

}  // namespace zwrk::terminal
