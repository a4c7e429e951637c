// SPDX-License-Identifier: MIT
#include "caldav/netrc.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace zwrk::caldav {

namespace {

// A netrc larger than this is not looked through for a hint.
constexpr std::size_t largestNetrc = 1024 * 1024;

// The netrc's words as libcurl reads them: separated by white space, a
// word in double quotes may hold it, and a macro definition runs to the
// next empty line.
std::vector<std::string> wordsOf(std::string_view text) {
    std::vector<std::string> words;
    std::size_t i = 0;
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (i < text.size()) {
        if (blank(text[i])) {
            ++i;
            continue;
        }
        std::string word;
        if (text[i] == '"') {
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                if (text[i] == '\\' && i + 1 < text.size()) ++i;
                word += text[i];
            }
            ++i;
        } else {
            while (i < text.size() && !blank(text[i])) word += text[i++];
        }
        if (word == "macdef") {
            const std::size_t end = text.find("\n\n", i);
            i = end == std::string_view::npos ? text.size() : end + 2;
            continue;
        }
        words.push_back(std::move(word));
    }
    return words;
}

}  // namespace

std::string netrcPath() {
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') {
        const passwd* user = getpwuid(getuid());
        home = user != nullptr ? user->pw_dir : "";
    }
    return std::string(home) + "/.netrc";
}

std::optional<std::string> netrcProblem(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) return std::nullopt;
    if ((status.st_mode & (S_IRWXG | S_IRWXO)) == 0) return std::nullopt;
    // readable by others: not used, as curl's users know it
    return path + " ist auch f\u00FCr andere zug\u00E4nglich und wird nicht benutzt; chmod 600 " + path;
}

std::optional<std::string> netrcLoginProblem(const std::string& path, std::string_view host, std::string_view user) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        if (errno == ENOENT) return "~/.netrc fehlt";  // ~/.netrc is missing
        return std::nullopt;
    }
    std::string text(largestNetrc, '\0');
    std::size_t size = 0;
    while (size < text.size()) {
        const ssize_t got = ::read(descriptor, text.data() + size, text.size() - size);
        if (got <= 0) break;
        size += static_cast<std::size_t>(got);
    }
    ::close(descriptor);
    text.resize(size);
    const std::vector<std::string> words = wordsOf(text);
    // Each entry: "machine NAME" or "default", then its "login NAME" and others.
    bool matching = false;
    for (std::size_t w = 0; w < words.size(); ++w) {
        const std::string& word = words[w];
        const bool valued = w + 1 < words.size();
        if (word == "machine" && valued) {
            const std::string& machine = words[++w];
            matching = machine.size() == host.size() && strncasecmp(machine.c_str(), host.data(), host.size()) == 0;
            if (matching && user.empty()) return std::nullopt;
        } else if (word == "default") {
            matching = true;
            if (user.empty()) return std::nullopt;
        } else if ((word == "login" || word == "password" || word == "account") && valued) {
            const std::string& value = words[++w];
            if (matching && word == "login" && value == user) return std::nullopt;
        }
    }
    // ~/.netrc has no entry for [USER@]HOST
    return "~/.netrc hat keinen Eintrag f\u00FCr " + (user.empty() ? "" : std::string(user) + "@") + std::string(host);
}

}  // namespace zwrk::caldav
