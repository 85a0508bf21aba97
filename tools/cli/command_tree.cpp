/*
 * Explains a command line that failed to fit the tree: the two find functions replay the arguments
 * word by word, stepping down whenever a word names a subcommand, and stop at the first word that
 * fits nothing. They return that word with the command it was looked up in, and the message
 * functions turn the pair into one line with suggestions from closestNames. The results point into
 * the app, so it must outlive them.
 */
#include "tools/cli/command_tree.h"

#include <regex>

#include "tools/cli/suggestions.h"

namespace tools {

std::string commandPath(const CLI::App& command) {
    std::string path;
    // The application is the one command without a parent, so the loop ends before adding its
    // name; the path grows from the right, "set" first and then "settings set".
    for (const CLI::App* at = &command; at->get_parent() != nullptr; at = at->get_parent())
        path = path.empty() ? at->get_name() : at->get_name() + " " + path;
    return path;
}

std::vector<std::string> visibleSubcommands(const CLI::App& command) {
    std::vector<std::string> names;
    // CLI11 hides a command whose group is empty, so the filter drops those; the cast reaches the
    // overload whose filter takes a non-const App.
    for (const CLI::App* sub : const_cast<CLI::App&>(command).get_subcommands(
             [](CLI::App* s) { return !s->get_group().empty(); }))
        names.push_back(sub->get_name());
    return names;
}

const CLI::App& deepestChosen(const CLI::App& app) {
    // Without a filter, get_subcommands() answers only those the parse entered, so before a parse
    // this is the application itself.
    const CLI::App* at = &app;
    while (!at->get_subcommands().empty()) at = at->get_subcommands().front();
    return *at;
}

namespace {

// The option `name` ("--root", "-h") as `command` or a command above it knows it.
const CLI::Option* optionNamed(const CLI::App* command, const std::string& name) {
    // The nearest command wins, and going on to the parents finds a shared option typed after a
    // subcommand.
    for (; command != nullptr; command = command->get_parent()) {
        if (const CLI::Option* option = command->get_option_no_throw(name)) return option;
    }
    return nullptr;
}

bool takesPositionals(CLI::App* command) {
    return !command->get_options([](const CLI::Option* o) { return o->get_positional(); }).empty();
}

}  // namespace

std::optional<UnknownCommand> findUnknownCommand(CLI::App& app,
                                                 const std::vector<std::string>& args) {
    CLI::App* at = &app;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        if (word == "--") return std::nullopt;
        if (word.size() > 1 && word[0] == '-') {
            const std::string name = word.substr(0, word.find('='));
            const CLI::Option* option = optionNamed(at, name);
            // "--root DIR" has its value in the next word, which must be skipped or DIR would be
            // looked up as a command; in "--root=DIR" the name is shorter than the word and
            // nothing is skipped.
            if (option != nullptr && option->get_expected_max() > 0 && name.size() == word.size())
                ++i;  // its value
            continue;
        }
        // The empty filter {} gives every subcommand, hidden ones too. A command without
        // subcommands, or with operands, may take any word, so nothing after this point can be
        // called unknown.
        if (at->get_subcommands({}).empty() || takesPositionals(at)) return std::nullopt;
        CLI::App* next = nullptr;
        for (CLI::App* sub : at->get_subcommands({})) {
            if (sub->check_name(word)) next = sub;
        }
        if (next == nullptr) return UnknownCommand{at, word};
        at = next;
    }
    return std::nullopt;
}

std::string unknownCommandMessage(const UnknownCommand& unknown) {
    const std::string path = commandPath(*unknown.parent);
    std::string message = "'" + unknown.word + "' is not a duskveil " +
                          (path.empty() ? std::string("command") : path + " command");
    const std::vector<std::string> close =
        closestNames(unknown.word, visibleSubcommands(*unknown.parent));
    if (!close.empty()) {
        message += "; did you mean";
        for (std::size_t n = 0; n < close.size() && n < 3; ++n)
            message += (n == 0 ? " '" : " or '") + close[n] + "'";
        message += "?";
    }
    return message;
}

namespace {

bool looksLikeNumber(const std::string& word) {
    // Matches "-5", "-.5" and "-1.5e3", but not "-n5"; static, so the pattern is compiled once.
    static const std::regex number(R"(-[0-9]*\.?[0-9]+([eE][-+]?[0-9]+)?)");
    return std::regex_match(word, number);
}

// Whether `word` (one dash, "-n5", "-fj") is a short option of `command` or above, with its
// value attached or further flags behind it.
bool knownShortCluster(const CLI::App* command, const std::string& word) {
    // In "-fj" both letters must be known flags; in "-n5" the walk ends at n, which takes a value,
    // and 5 is never looked up.
    for (std::size_t at = 1; at < word.size(); ++at) {
        const CLI::Option* option = optionNamed(command, std::string("-") + word[at]);
        if (option == nullptr) return false;
        if (option->get_expected_max() > 0) return true;  // the rest is its value
    }
    return true;
}

// Every option name `command` and the commands above it take, long ones first.
std::vector<std::string> optionNames(const CLI::App* command) {
    std::vector<std::string> longNames, shortNames;
    for (; command != nullptr; command = command->get_parent()) {
        for (const CLI::Option* option :
             const_cast<CLI::App*>(command)->get_options([](const CLI::Option* o) {
                 return !o->get_positional() && !o->get_group().empty();
             })) {
            for (const std::string& name : option->get_lnames()) longNames.push_back("--" + name);
            for (const std::string& name : option->get_snames()) shortNames.push_back("-" + name);
        }
    }
    longNames.insert(longNames.end(), shortNames.begin(), shortNames.end());
    return longNames;
}

}  // namespace

std::optional<UnknownOption> findUnknownOption(CLI::App& app,
                                               const std::vector<std::string>& args) {
    CLI::App* at = &app;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        if (word == "--") return std::nullopt;
        // A word that names no subcommand is passed over here, since only findUnknownCommand
        // judges those.
        if (word.size() < 2 || word[0] != '-' || looksLikeNumber(word)) {
            for (CLI::App* sub : at->get_subcommands({}))
                if (sub->check_name(word)) {
                    at = sub;
                    break;
                }
            continue;
        }
        const std::string name = word.substr(0, word.find('='));
        if (const CLI::Option* option = optionNamed(at, name)) {
            if (option->get_expected_max() > 0 && name.size() == word.size()) ++i;  // its value
            continue;
        }
        if (word[1] != '-' && knownShortCluster(at, word)) continue;
        return UnknownOption{at, name};
    }
    return std::nullopt;
}

std::string unknownOptionMessage(const UnknownOption& unknown) {
    std::string message = "unknown option '" + unknown.word + "'";
    std::vector<std::string> candidates;
    // Like is compared with like: "--folow" is matched against long names only, "-x" against short
    // ones.
    for (const std::string& name : optionNames(unknown.command))
        if (name.starts_with("--") == unknown.word.starts_with("--")) candidates.push_back(name);
    const std::vector<std::string> close = closestNames(unknown.word, candidates);
    if (!close.empty()) {
        message += "; did you mean";
        for (std::size_t n = 0; n < close.size() && n < 3; ++n)
            message += (n == 0 ? " '" : " or '") + close[n] + "'";
        message += "?";
    }
    return message;
}

}  // namespace tools
