#include "duskveilsettings/respring.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

#include "platform/device/device_root.h"

namespace duskveilsettings {

void restartUserInterface() {
    const auto program = device::hostPath(kKillallPath);
    if (!program) return;
    char name[] = "killall";
    char signal[] = "-9";
    char daemon[] = "backboardd";
    char* const arguments[] = {name, signal, daemon, nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, program->c_str(), nullptr, nullptr, arguments, nullptr) != 0) return;
    // The device's code waits with option 4, WEXITED, which its waitpid takes as "block until
    // the child has ended". Linux's waitpid refuses that option with EINVAL, returning at
    // once and leaving a zombie; options 0 is what blocks until exit here.
    int status = 0;
    while (waitpid(child, &status, 0) == -1 && errno == EINTR) {
    }
}

}  // namespace duskveilsettings
