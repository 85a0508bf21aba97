// Stands in for the device's killall in tests: it records its arguments and environment in
// "killall.record" beside itself, after a pause, so a caller that returns before the record
// exists did not wait for it. It is started with no environment, so its own path is its
// only way to know where to write.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

extern char** environ;

int main(int argc, char** argv) {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    std::ofstream record(self.parent_path() / "killall.record.partial");
    record << "argc " << argc << "\n";
    for (int i = 0; i < argc; ++i) record << "arg " << argv[i] << "\n";
    int count = 0;
    for (char** variable = environ; variable && *variable; ++variable) ++count;
    record << "envc " << count << "\n";
    record.close();
    std::filesystem::rename(self.parent_path() / "killall.record.partial",
                            self.parent_path() / "killall.record");
    return 3;  // an error status, which the caller does not examine
}
