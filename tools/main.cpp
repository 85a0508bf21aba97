// duskveil: the command line of the project.
#include "tools/cli/command_line.h"
#include "tools/cli/completion.h"
#include "tools/commands/command.h"
#include "tools/commands/command_table.h"

int main(int argc, char** argv) {
    CLI::App app;
    tools::buildCommandLine(app);

    std::vector<std::string> args(argv + 1, argv + argc);
    // Completion is answered before the spelling rewrite below, so runCompletion gets the words
    // after the command as typed; the emptiness test comes first because front() needs an element.
    if (!args.empty() && args.front() == tools::kCompleteCommand)
        return tools::runCompletion(app, {args.begin() + 1, args.end()});
    tools::acceptDefaultsTypeSpelling(args);
    return tools::runCommandLine(app, args);
}
