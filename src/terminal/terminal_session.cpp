#include "terminal/terminal_session.hpp"

#include <cstdio>
#include <ctime>
#include <string>

namespace zwrk::terminal {

namespace {

// Placeholder until the terminal side lands: the rows as plain bytes at the end.
class PlainDisplay final : public console::Display {
public:
    void show(const console::Screen&) override {}
    void flush(const console::Screen&) override {}
};

class NoKeyboard final : public console::Keyboard {
public:
    void waitForKey() override {}
    bool breakRequested() override { return false; }
};

class SystemClock final : public console::Clock {
public:
    console::SystemDate today() override {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        return {static_cast<std::uint16_t>(local.tm_year + 1900), static_cast<std::uint16_t>(local.tm_mon + 1),
                static_cast<std::uint16_t>(local.tm_mday), static_cast<std::uint16_t>(local.tm_wday)};
    }
};

class PlainSession final : public Session {
public:
    console::Display& display() override { return display_; }
    console::Keyboard& keyboard() override { return keyboard_; }
    console::Clock& clock() override { return clock_; }
    void finish(const console::Screen& screen) override {
        for (int r = 1; r <= screenRows; ++r) {
            std::string row = screen.rowText(Row(r));
            row.erase(row.find_last_not_of(' ') + 1);
            std::puts(row.c_str());
        }
    }

private:
    PlainDisplay display_;
    NoKeyboard keyboard_;
    SystemClock clock_;
};

}  // namespace

std::unique_ptr<Session> openSession() { return std::make_unique<PlainSession>(); }

}  // namespace zwrk::terminal
