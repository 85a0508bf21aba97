/*
 * Completes a command line by replaying the words before the last one, then picking a single
 * source of candidates from where they lead: an option's values, option names, help topics,
 * subcommands or operands, tried in that order. Those that fit the last word are printed. A typed
 * --root is applied before any source runs, because bundle identifiers, settings rows and
 * preference domains are read from the device. Those sources answer an empty list when the device
 * is not laid out, so the user sees no candidates instead of an error.
 */
#include "tools/cli/completion.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>

#include "platform/device/device_root.h"
#include "platform/foundation/NSLog.h"
#include "sim/device/simulated_apps.h"
#include "sim/settings/settings_host.h"
#include "tools/cli/command_tree.h"
#include "tools/cli/device_check.h"

namespace tools {

namespace {

// One output line: the word to insert, or a marker such as "<files>", and the text shown beside
// it.
struct Candidate {
    std::string word;
    std::string description;
};

// Where the words typed so far lead: the command chosen, its operands, the options given.
struct Typed {
    const CLI::App* command = nullptr;
    std::vector<std::string> operands;
    // Holds options, not names, so an option given by its short name is no longer offered by its
    // long one either.
    std::set<const CLI::Option*> given;
    std::optional<std::string> root;
    const CLI::Option* awaitingValue = nullptr;  // the option whose value is being completed
};

const CLI::Option* optionNamed(const CLI::App* command, const std::string& name) {
    for (; command != nullptr; command = command->get_parent())
        if (const CLI::Option* option = command->get_option_no_throw(name)) return option;
    return nullptr;
}

// Replays every word but the last, which is still being typed; the caller passes at least one
// word.
Typed follow(CLI::App& app, const std::vector<std::string>& words) {
    Typed typed;
    CLI::App* at = &app;
    bool operandsOnly = false;
    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
        const std::string& word = words[i];
        if (!operandsOnly && word == "--") {
            operandsOnly = true;
            continue;
        }
        if (!operandsOnly && word.size() > 1 && word[0] == '-') {
            const std::size_t equals = word.find('=');
            const std::string name = word.substr(0, equals);
            const CLI::Option* option = optionNamed(at, name);
            // Whether an unknown option takes a value cannot be told, so only the option itself is
            // skipped and the next word is read as usual.
            if (option == nullptr) continue;
            typed.given.insert(option);
            const bool takesValue = option->get_expected_max() > 0;
            std::optional<std::string> value;
            if (takesValue && equals != std::string::npos) value = word.substr(equals + 1);
            if (takesValue && equals == std::string::npos) {
                // True when the option is the last word before the one being completed: for
                // "--root" and "/tm" the size is 2 and i is 0, so "/tm" is the value to complete.
                // Otherwise the next word is consumed as the value, lest it be taken for a command
                // or operand.
                if (i + 2 == words.size()) {
                    typed.awaitingValue = option;
                } else {
                    value = words[++i];
                }
            }
            if (name == "--root" && value) typed.root = value;
            continue;
        }
        CLI::App* next = nullptr;
        // Once an operand has been read, later words are operands too, even if one spells a
        // subcommand's name.
        if (typed.operands.empty())
            for (CLI::App* sub : at->get_subcommands({}))
                if (sub->check_name(word)) next = sub;
        if (next != nullptr) {
            at = next;
        } else {
            typed.operands.push_back(word);
        }
    }
    typed.command = at;
    return typed;
}

std::vector<Candidate> subcommandsOf(const CLI::App* command) {
    std::vector<Candidate> names;
    for (const CLI::App* sub : const_cast<CLI::App*>(command)->get_subcommands(
             [](CLI::App* s) { return !s->get_group().empty(); }))
        names.push_back({sub->get_name(), sub->get_description()});
    return names;
}

// The options the command and those above it take that are not given yet, each name once.
std::vector<Candidate> optionsOf(const Typed& typed) {
    std::vector<Candidate> names;
    // The walk goes from the command upwards, so a name used on several levels keeps the
    // description of the nearest one.
    std::set<std::string> seen;
    for (const CLI::App* at = typed.command; at != nullptr; at = at->get_parent()) {
        for (const CLI::Option* option :
             const_cast<CLI::App*>(at)->get_options([](const CLI::Option* o) {
                 return !o->get_positional() && !o->get_group().empty();
             })) {
            if (typed.given.contains(option)) continue;
            std::vector<std::string> all;
            for (const std::string& name : option->get_lnames()) all.push_back("--" + name);
            for (const std::string& name : option->get_snames()) all.push_back("-" + name);
            for (const std::string& name : all)
                if (seen.insert(name).second) names.push_back({name, option->get_description()});
        }
    }
    return names;
}

std::vector<Candidate> bundleIds() {
    std::vector<Candidate> ids;
    if (!requireLaidOutDevice()) return ids;
    for (const sim::SimulatedApp& app : sim::installedApps())
        ids.push_back({app.bundleId, app.name});
    return ids;
}

// The rows of the Settings page (or its linked page) a command can name: keys and labels.
std::vector<Candidate> settingsRows(bool switchesOnly, const std::string& pageName) {
    std::vector<Candidate> rows;
    if (!requireLaidOutDevice()) return rows;
    sim::Result<sim::SettingsPage> page = sim::openSettingsEntry();
    // The page is reached through the Settings entry; a name that links to no page leaves a failed
    // result, and the next check turns it into an empty list.
    if (page && !pageName.empty()) page = page->linkedPage(pageName);
    if (!page) return rows;
    sim::Result<std::vector<sim::SettingsRow>> read = page->rows();
    if (!read) return rows;
    for (const sim::SettingsRow& row : *read) {
        // Group cells are never offered, and with switchesOnly only switches remain, because
        // `settings set` is completed with on or off.
        if (row.cell == "PSGroupCell" || (switchesOnly && row.cell != "PSSwitchCell")) continue;
        // A row with a key is offered twice, as key described by label and as label described by
        // key; a row without one only by its label, described by its cell type.
        if (!row.key.empty()) rows.push_back({row.key, row.label});
        rows.push_back({row.label, row.key.empty() ? row.cell : row.key});
    }
    return rows;
}

std::vector<Candidate> domains() {
    std::vector<Candidate> names;
    if (!requireLaidOutDevice()) return names;
    std::optional<std::filesystem::path> folder =
        device::hostPath("/var/mobile/Library/Preferences");
    // With an error_code the iterator reports a missing or unreadable folder here instead of
    // throwing, and the loop ends with what it has. stem() drops just the last extension, so
    // "com.example.app.plist" gives "com.example.app".
    std::error_code error;
    if (!folder) return names;
    for (std::filesystem::directory_iterator entry(*folder, error), end; !error && entry != end;
         entry.increment(error))
        if (entry->path().extension() == ".plist")
            names.push_back({entry->path().stem().string(), ""});
    return names;
}

std::vector<Candidate> words(std::initializer_list<const char*> list) {
    std::vector<Candidate> all;
    for (const char* word : list) all.push_back({word, ""});
    return all;
}

// The page a command's --page names, "" for the Duskveil page.
std::string pageOf(const std::vector<std::string>& typedWords) {
    // The last word is still being typed, so "--page" counts only when a finished word follows it:
    // in "settings get --page my_tweaks" plus an empty word, i is 2 of 5 and my_tweaks is the
    // page. The first --page found wins.
    for (std::size_t i = 0; i + 1 < typedWords.size(); ++i) {
        if (typedWords[i] == "--page" && i + 2 < typedWords.size()) return typedWords[i + 1];
        if (typedWords[i].starts_with("--page=")) return typedWords[i].substr(7);
    }
    return "";
}

// The values an option takes; "<files>"/"<directories>" for paths.
std::vector<Candidate> valuesOf(const CLI::Option* option, const std::string& path) {
    // get_name() prefers the long name, so an option typed in its short form is matched by the
    // same comparisons.
    const std::string name = option->get_name();
    if (name == "--root" || (name == "--out" && path == "demo")) return {{"<directories>", ""}};
    if (name == "--format") return words({"xml1", "binary1", "json"});
    if (name == "--page") return words({"my_tweaks"});
    if (name == "--detail") return words({"0", "1", "2"});
    if (name == "--type") return words({"bool", "int", "float", "string"});
    // These take free text or numbers; an empty list keeps the shell from offering files, which is
    // the fallback for options not named here.
    if (name == "--color" || name == "--radius" || name == "--size" || name == "--bounds" ||
        name == "--count" || name == "--scale" || name == "--port" || name == "--scheme" ||
        name == "--bundle-id" || name == "--last" || name == "--since")
        return {};
    return {{"<files>", ""}};
}

// What the operand at `index` of the command at `path` can be: device words, fixed values,
// nothing to offer (free text), or paths.
std::vector<Candidate> operandsOf(const std::string& path, std::size_t index,
                                  const std::string& page) {
    // The index is the number of operands already typed, so 0 means the first operand is being
    // completed.
    const std::set<std::string> firstIsApp = {"app attach",    "app send",  "app launch",
                                              "app terminate", "app state", "launch",
                                              "screenshot"};
    if (firstIsApp.contains(path))
        return index == 0             ? bundleIds()
               : path == "screenshot" ? std::vector<Candidate>{{"<files>", ""}}
                                      : std::vector<Candidate>{};
    if (path == "boot" || path == "device boot") return bundleIds();
    if (path == "settings get" || path == "settings tap")
        return index == 0 ? settingsRows(false, page) : std::vector<Candidate>{};
    if (path == "settings set")
        return index == 0   ? settingsRows(true, page)
               : index == 1 ? words({"on", "off"})
                            : std::vector<Candidate>{};
    if (path == "device noctis") return index == 0 ? words({"absent", "off", "on"}) : words({});
    // The trailing space limits this to the subcommands of defaults, each of which gets domains
    // for its first operand.
    if (path.starts_with("defaults ")) return index == 0 ? domains() : std::vector<Candidate>{};
    const std::set<std::string> freeText = {
        "device remove-package", "device install-app", "color info", "md5", "openurl",
        "notify post",           "notify watch"};
    if (freeText.contains(path)) return {};
    return {{"<files>", ""}};
}

}  // namespace

int runCompletion(CLI::App& app, const std::vector<std::string>& typedWords) {
    foundation::setLogToStderr(false);  // a completion prints candidates and nothing else
    std::vector<std::string> all = typedWords;
    // An empty command line counts as one new, empty word, since back() and follow need a last
    // word.
    if (all.empty()) all.push_back("");
    const std::string& current = all.back();
    Typed typed = follow(app, all);
    if (typed.root) {
        if (!device::rootRefusal(*typed.root)) device::setRoot(*typed.root);
    }
    const std::string path = commandPath(*typed.command);
    std::vector<Candidate> candidates;
    // Comes before the test for "-", so a value that starts with a dash is still completed as a
    // value.
    if (typed.awaitingValue) {
        candidates = valuesOf(typed.awaitingValue, path);
    } else if (current.starts_with("-")) {
        candidates = optionsOf(typed);
    } else if (path == "help") {
        // The operands of help are themselves a command path, so they are walked from the
        // application: after "help settings" the subcommands of settings are offered. A word that
        // matches nothing leaves the walk where it is.
        const CLI::App* at = &app;
        for (const std::string& word : typed.operands)
            for (const CLI::App* sub : const_cast<CLI::App*>(at)->get_subcommands({}))
                if (sub->check_name(word)) at = sub;
        candidates = subcommandsOf(at);
    } else if (!subcommandsOf(typed.command).empty() && typed.operands.empty()) {
        candidates = subcommandsOf(typed.command);
    } else {
        candidates = operandsOf(path, typed.operands.size(), pageOf(all));
    }
    for (const Candidate& candidate : candidates) {
        // A marker is an instruction to the shell, not a word to insert, so it is printed whatever
        // has been typed.
        const bool marker = candidate.word == "<files>" || candidate.word == "<directories>";
        // Options are all offered (zsh matches them itself); anything else only when it
        // begins with what was typed.
        if (!marker && !current.starts_with("-") && !candidate.word.starts_with(current)) continue;
        std::printf("%s\t%s\n", candidate.word.c_str(), candidate.description.c_str());
    }
    return 0;
}

}  // namespace tools
