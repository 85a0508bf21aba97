// Every command of `duskveil` that runs an action, found by walking the very tree of commands
// the binary parses (tools::buildCommandLine), internal ones included: its words, what it does
// with a device, and the arguments of the one example its help shows, to run it as a user
// would. A new command is walked as soon as the table lists it.
#pragma once

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "tools/cli/help_formatter.h"
#include "tools/commands/command.h"
#include "tools/commands/command_table.h"

namespace tools::testing {

struct WalkedCommand {
    std::vector<std::string> path;  // {"settings", "set"}
    CommandTraits traits;
    // The words after "duskveil" in its example, without any --root: the example's command
    // line, with whatever the shell does around it (pipes, &&) left out. Its path alone when
    // the command shows no example of its own (an internal one).
    std::vector<std::string> example;
    std::string name() const {
        std::string text;
        for (const std::string& word : path) text += (text.empty() ? "" : " ") + word;
        return text;
    }
};

// A command line split into words as a POSIX shell splits it: '...' and "..." quote, a
// backslash outside single quotes keeps the next character; operators stand as their own words.
inline std::vector<std::string> shellWords(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    auto finish = [&] {
        if (inWord) words.push_back(word);
        word.clear();
        inWord = false;
    };
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\'') {
            const std::size_t end = line.find('\'', i + 1);
            word += line.substr(i + 1, end - i - 1);
            inWord = true;
            i = end == std::string::npos ? line.size() : end;
        } else if (c == '"') {
            inWord = true;
            for (++i; i < line.size() && line[i] != '"'; ++i) {
                if (line[i] == '\\' && i + 1 < line.size()) ++i;
                word += line[i];
            }
        } else if (c == '\\' && i + 1 < line.size()) {
            word += line[++i];
            inWord = true;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            finish();
        } else if (c == '|' || c == '&' || c == ';' || c == '>' || c == '<') {
            finish();
            std::string op(1, c);
            if (i + 1 < line.size() && line[i + 1] == c) op += line[++i];
            words.push_back(op);
        } else {
            word += c;
            inWord = true;
        }
    }
    finish();
    return words;
}

// The arguments of the `duskveil` command in an example line, without --root and its value.
inline std::vector<std::string> exampleArguments(const std::string& line) {
    const std::vector<std::string> words = shellWords(line);
    std::vector<std::string> arguments;
    bool started = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (!started) {
            started = word == "duskveil";
            continue;
        }
        if (word == "|" || word == "||" || word == "&&" || word == ";" || word == ">" ||
            word == "<" || word == "&")
            break;
        if (word == "--root") {
            ++i;
            continue;
        }
        if (word.starts_with("--root=")) continue;
        arguments.push_back(word);
    }
    return arguments;
}

inline void walkCommands(CLI::App& command, std::vector<std::string> path,
                         std::vector<WalkedCommand>& found) {
    if (command.get_parent() != nullptr) path.push_back(command.get_name());
    if (std::optional<CommandTraits> traits = recordedTraits(command)) {
        WalkedCommand walked{path, *traits, path};
        const std::string footer = command.get_footer();
        if (const std::size_t at = footer.find("Example:\n  "); at != std::string::npos) {
            const std::size_t start = at + 11;
            std::vector<std::string> example =
                exampleArguments(footer.substr(start, footer.find('\n', start) - start));
            // A command without an example of its own inherits the one above it.
            if (example.size() >= path.size() &&
                std::equal(path.begin(), path.end(), example.begin()))
                walked.example = std::move(example);
        }
        found.push_back(std::move(walked));
    }
    for (CLI::App* sub : command.get_subcommands({})) walkCommands(*sub, path, found);
}

// Every command with an action, in the order of the tree, parents before their subcommands.
inline const std::vector<WalkedCommand>& everyCommand() {
    static const std::vector<WalkedCommand> commands = [] {
        // Built once and kept: the commands' actions hold on to state the tree owns.
        static CLI::App app;
        buildCommandLine(app);
        std::vector<WalkedCommand> found;
        walkCommands(app, {}, found);
        return found;
    }();
    return commands;
}

}  // namespace tools::testing
