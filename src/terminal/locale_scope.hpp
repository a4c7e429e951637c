// SPDX-License-Identifier: MIT
#pragma once
// Within the scope the thread's locale is `locale` (when there is one):
// what iconv transliterates and what mbrtowc reads as a character follow
// the current locale, and the program's own stays as it is.

#include <locale.h>

namespace zwrk::terminal {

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

}  // namespace zwrk::terminal
