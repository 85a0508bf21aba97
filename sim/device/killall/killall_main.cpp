// The device's "/usr/bin/killall": killall [-SIGNAL] NAME...
//
// It signals only the processes of its own device root: the root is where this program is
// installed (<root>/usr/bin/killall), never the environment, which respring passes empty.
// Processes are found by name in the root's process table. As the usual killall, it succeeds
// when at least one process was signalled for every name, and says which names found none.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/device/root_refusal.h"
#include "sim/device/killall/signal_names.h"
#include "sim/device/process_table.h"

namespace {

namespace fs = std::filesystem;

// <root>/usr/bin/killall -> <root>; none when this program is not installed in a device.
std::optional<fs::path> deviceRootOfThisProgram() {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return std::nullopt;
    fs::path bin = self.parent_path();
    if (bin.filename() != "bin" || bin.parent_path().filename() != "usr") return std::nullopt;
    return bin.parent_path().parent_path();
}

int usage() {
    std::fprintf(stderr, "usage: killall [-SIGNAL] NAME...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int signal = SIGTERM;
    int first = 1;
    if (argc > 1 && argv[1][0] == '-') {
        std::optional<int> parsed = sim::parseSignal(argv[1] + 1);
        if (!parsed) {
            std::fprintf(stderr, "killall: unknown signal %s\n", argv[1]);
            return 2;
        }
        signal = *parsed;
        first = 2;
    }
    if (first >= argc) return usage();

    std::optional<fs::path> root = deviceRootOfThisProgram();
    if (!root) {
        std::fprintf(stderr, "killall: not installed in a device root (<root>/usr/bin/killall)\n");
        return 2;
    }
    // Installed as the machine's own /usr/bin/killall, the "root" would be every process's.
    if (std::optional<std::string> why = device::rootRefusal(*root)) {
        std::fprintf(stderr, "killall: %s\n", why->c_str());
        return 2;
    }
    const fs::path runFolder = *root / "var/run/duskveil";

    int status = 0;
    for (int i = first; i < argc; ++i) {
        bool signalled = false;
        for (pid_t pid : sim::findProcesses(runFolder, argv[i])) {
            if (pid == ::getpid()) continue;
            if (::kill(pid, signal) == 0) signalled = true;
        }
        if (!signalled) {
            std::fprintf(stderr, "%s: no process found\n", argv[i]);
            status = 1;
        }
    }
    return status;
}
