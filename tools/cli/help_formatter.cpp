#include "tools/cli/help_formatter.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tools {

namespace {

std::map<const CLI::App*, CommandTraits>& recorded() {
    static std::map<const CLI::App*, CommandTraits> traits;
    return traits;
}

std::map<const CLI::App*, std::string>& recordedOperands() {
    static std::map<const CLI::App*, std::string> operands;
    return operands;
}

// What a command and the commands below it do with the shared options: a command that only
// groups others (`settings`, `app`) takes those its subcommands take.
CommandTraits traitsBelow(const CLI::App* command) {
    CommandTraits traits{.device = DeviceUse::None};
    if (auto found = recorded().find(command); found != recorded().end()) traits = found->second;
    for (const CLI::App* sub : const_cast<CLI::App*>(command)->get_subcommands({})) {
        const CommandTraits below = traitsBelow(sub);
        if (below.device != DeviceUse::None && traits.device == DeviceUse::None)
            traits.device = below.device;
        traits.json = traits.json || below.json;
    }
    return traits;
}

// "--bundle-id" takes a BUNDLE_ID.
std::string valueName(const CLI::Option* option) {
    std::string name =
        option->get_lnames().empty() ? option->get_name() : option->get_lnames().front();
    for (char& c : name)
        c = c == '-' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

bool visibleOption(const CLI::Option* option) {
    return !option->get_positional() && !option->get_group().empty() &&
           option->get_name() != "--help" && option->get_name() != "--version";
}

class HelpFormatter : public CLI::Formatter {
  public:
    HelpFormatter() { column_width(32); }

    // CLI11 writes a positional that takes one or two words as "NAME(1x)"; a command that
    // said how its operands are typed gets those words instead.
    std::string make_usage(const CLI::App* app, std::string name) const override {
        const auto operands = recordedOperands().find(app);
        if (operands == recordedOperands().end()) return CLI::Formatter::make_usage(app, name);
        const bool hasOptions =
            !app->get_options([](const CLI::Option* option) { return option->nonpositional(); })
                 .empty();
        return get_label("Usage") + ": " + name +
               (hasOptions ? " [" + get_label("OPTIONS") + "]" : "") + " " + operands->second +
               "\n";
    }

    // An operand's name says what it is ("KEY", "OUT"): CLI11's word for its type ("TEXT",
    // "UINT", ...) is left out, and a check it carries stays ("VALUE on|off"). An option whose
    // value no command named is shown with its own name as the value's ("--page PAGE",
    // "--fps FPS"), beside those that were named ("--last N", "--root DIR").
    std::string make_option_opts(const CLI::Option* option) const override {
        std::string opts = CLI::Formatter::make_option_opts(option);
        for (std::string_view type : {" TEXT", " UINT", " INT", " FLOAT", " NUMBER"}) {
            if (opts.rfind(type, 0) != 0) continue;
            std::string rest = opts.substr(type.size());
            if (!rest.empty() && rest.front() != ' ' && rest.front() != ':') continue;
            if (!rest.empty() && rest.front() == ':') rest.front() = ' ';
            return option->get_positional() ? rest : " " + valueName(option) + rest;
        }
        return opts;
    }

    // CLI11 ends a group with a blank line whenever another group follows, even one of hidden
    // options only (`launch --booted`), which with the shared options' own blank line leaves
    // two; parts of a help are one blank line apart.
    std::string make_help(const CLI::App* app, std::string name,
                          CLI::AppFormatMode mode) const override {
        std::string help = CLI::Formatter::make_help(app, std::move(name), mode);
        for (std::size_t at; (at = help.find("\n\n\n")) != std::string::npos;) help.erase(at, 1);
        return help;
    }

    // The shared options come right after the command's own, before its subcommands.
    std::string make_subcommands(const CLI::App* app, CLI::AppFormatMode mode) const override {
        return sharedOptions(app) + CLI::Formatter::make_subcommands(app, mode);
    }

  private:
    std::string sharedOptions(const CLI::App* app) const {
        if (app->get_parent() == nullptr) return "";
        const CommandTraits traits = traitsBelow(app);
        std::vector<const CLI::Option*> options;
        for (const CLI::App* above = app->get_parent(); above != nullptr;
             above = above->get_parent()) {
            const bool top = above->get_parent() == nullptr;
            for (const CLI::Option* option :
                 const_cast<CLI::App*>(above)->get_options(visibleOption)) {
                const std::string name = option->get_name();
                if (top && name == "--root" && traits.device == DeviceUse::None) continue;
                if (top && name == "--json" && !traits.json) continue;
                options.push_back(option);
            }
        }
        if (options.empty()) return "";
        std::string text = "\nShared options (before or after the command):\n";
        for (const CLI::Option* option : options) text += make_option(option, false);
        return text;
    }
};

}  // namespace

void recordTraits(const CLI::App& command, CommandTraits traits) {
    recorded()[&command] = traits;
}

std::optional<CommandTraits> recordedTraits(const CLI::App& command) {
    if (auto found = recorded().find(&command); found != recorded().end()) return found->second;
    return std::nullopt;
}

void setOperands(const CLI::App& command, std::string operands) {
    recordedOperands()[&command] = std::move(operands);
}

std::shared_ptr<CLI::Formatter> makeHelpFormatter() {
    return std::make_shared<HelpFormatter>();
}

}  // namespace tools
