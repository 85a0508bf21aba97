/*
 * Text that starts with a digit is read as a number and other text is looked up in a short table,
 * so a signal outside the table can be given by number only.
 */
#include "sim/device/killall/signal_names.h"

#include <signal.h>

#include <charconv>

namespace sim {

namespace {

struct NamedSignal {
    std::string_view name;
    int number;
};

constexpr NamedSignal kSignals[] = {
    {"HUP", SIGHUP},   {"INT", SIGINT},   {"QUIT", SIGQUIT}, {"ABRT", SIGABRT},
    {"KILL", SIGKILL}, {"USR1", SIGUSR1}, {"USR2", SIGUSR2}, {"ALRM", SIGALRM},
    {"TERM", SIGTERM}, {"CONT", SIGCONT}, {"STOP", SIGSTOP},
};

}  // namespace

std::optional<int> parseSignal(std::string_view text) {
    if (text.empty()) return std::nullopt;
    if (text.front() >= '0' && text.front() <= '9') {
        int number = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
        // from_chars stops quietly at the first non-digit, so the end check is what refuses "9x";
        // 0 passes.
        if (ec != std::errc() || end != text.data() + text.size() || number < 0 || number >= NSIG) {
            return std::nullopt;
        }
        return number;
    }
    // Removed once only, so "SIGSIGKILL" finds no match.
    if (text.starts_with("SIG")) text.remove_prefix(3);
    for (const NamedSignal& s : kSignals) {
        if (s.name == text) return s.number;
    }
    return std::nullopt;
}

}  // namespace sim
