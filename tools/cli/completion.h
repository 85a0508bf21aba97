// Shell completion that knows the device: `duskveil __complete WORD...` (WORD... the words
// typed after the program's name, the last one the word being completed, "" for a new one)
// prints the candidates, one a line as "word<TAB>description" (the description may be empty),
// or "<files>" or "<directories>" when the shell should complete paths itself. The bash and
// zsh completion scripts are thin callers of it, so both offer the same words: subcommands,
// options (each once, none already given), fixed values, help topics, and from the device of
// `--root DIR` or $DUSKVEIL_ROOT its installed apps' bundle identifiers, its settings rows'
// keys and labels, its preference domains.
#pragma once

#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace tools {

inline constexpr const char* kCompleteCommand = "__complete";

// Prints the candidates for the last of `words` and answers the exit status (0).
int runCompletion(CLI::App& app, const std::vector<std::string>& words);

}  // namespace tools
