/*
 * Guards a folder that a run fills with output, by means of a manifest kept inside it. One
 * function belongs before the writing: it compares the folder's entries with the manifest, then
 * clears them or refuses. The other belongs after the writing and lists what is there, which is
 * what the next run's comparison relies on.
 */
#include "tools/commands/demo_folder.h"

#include <fstream>
#include <set>
#include <string>
#include <system_error>

#include "support/atomic_write.h"

namespace tools {

namespace {

namespace fs = std::filesystem;

// The names decide what is removed under the folder, so a line that could lead out of it ("../x",
// ".", "..") is dropped. A manifest that cannot be opened gives an empty set, and then any entry
// counts as foreign.
std::set<std::string> listedNames(const fs::path& manifest) {
    std::set<std::string> names;
    std::ifstream in(manifest);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line.find('/') == std::string::npos && line != "." && line != "..")
            names.insert(line);
    return names;
}

}  // namespace

sim::Status prepareDemoFolder(const fs::path& folder) {
    std::error_code error;
    // symlink_status looks at a link itself, so a link to a folder is not a directory here and is
    // refused below.
    const fs::file_status status = fs::symlink_status(folder, error);
    if (!fs::exists(status)) {
        fs::create_directories(folder, error);
        if (error) return sim::failure("cannot make " + folder.string() + ": " + error.message());
        return {};
    }
    if (!fs::is_directory(status))
        return sim::failure(folder.string() + " is not a folder (give a new or empty one)");
    const fs::path manifest = folder / kDemoManifest;
    const std::set<std::string> ours = listedNames(manifest);
    std::set<std::string> present;
    // The whole folder is checked before anything is removed, so a foreign entry met last still
    // leaves the others untouched.
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (name == kDemoManifest) continue;
        if (!ours.contains(name))
            return sim::failure(folder.string() + " holds " + name +
                                ", which the demo did not write; give a new or empty folder "
                                "(or one an earlier demo wrote)");
        present.insert(name);
    }
    if (error) return sim::failure("cannot read " + folder.string() + ": " + error.message());
    for (const std::string& name : present) {
        fs::remove_all(folder / name, error);
        if (error)
            return sim::failure("cannot remove the earlier demo's " + (folder / name).string() +
                                ": " + error.message());
    }
    // The manifest goes last: when a removal above fails, the list survives and a second attempt
    // still recognises the remaining entries.
    fs::remove(manifest, error);
    return {};
}

sim::Status recordDemoFolder(const fs::path& folder) {
    std::string names;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (name != kDemoManifest) names += name + "\n";
    }
    if (error) return sim::failure("cannot read " + folder.string() + ": " + error.message());
    if (support::AtomicWrite written = support::writeFileAtomically(folder / kDemoManifest, names);
        !written)
        return sim::failure("cannot write the demo's list of its files: " +
                            written.error().message);
    return {};
}

}  // namespace tools
