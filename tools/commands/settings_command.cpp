// duskveil settings: the Settings app of the simulated device, for the Duskveil page.
//   settings [--root DIR] show [--page NAME]   the page's rows and their values
//   settings set KEY true|false                 change the switch row with that key
//   settings tap LABEL [--page NAME]            run a row's action (a button, a product)
#include <cstdio>
#include <string>

#include "platform/uikit/UIApplication.h"
#include "sim/settings/settings_host.h"
#include "tools/commands/command.h"

namespace tools {

namespace {

struct SettingsOptions {
    std::string page;
    std::string key;
    std::string value;
    std::string label;
};

sim::SettingsPage openPage(const std::string& name) {
    try {
        sim::SettingsPage root = sim::openSettingsEntry();
        return name.empty() ? root : root.linkedPage(name);
    } catch (const sim::SettingsError& e) {
        throw CommandError(e.what());
    }
}

// Every URL the page hands to another app is printed, as the device would switch to that app.
void printOpenedURLs() {
    UIApplication::setOpenedURLObserver(
        [](const std::string& url) { std::printf("opened %s\n", url.c_str()); });
}

void showCommand(const SettingsOptions& options) {
    sim::SettingsPage page = openPage(options.page);
    std::printf("%s\n", page.title().c_str());
    for (const sim::SettingsRow& row : page.rows()) {
        if (row.cell == "PSGroupCell") {
            std::printf("\n  %s\n", row.label.c_str());
            continue;
        }
        std::string line = "    [" + row.cell + "] " + row.label;
        if (!row.key.empty())
            line += " = " + row.value + "  (key " + row.key + ")";
        else if (!row.value.empty())
            line += " = " + row.value;
        if (!row.action.empty()) line += "  (action " + row.action + ")";
        if (!row.detail.empty()) line += "  (page " + row.page + ": " + row.detail + ")";
        std::printf("%s\n", line.c_str());
    }
}

void setCommand(const SettingsOptions& options) {
    if (options.value != "true" && options.value != "false") {
        throw CommandError("a switch is set to true or false, not \"" + options.value + "\"");
    }
    sim::SettingsPage page = openPage(options.page);
    try {
        page.setSwitch(options.key, options.value == "true");
    } catch (const sim::SettingsError& e) {
        throw CommandError(e.what());
    }
    for (const sim::SettingsRow& row : page.rows()) {
        if (row.key == options.key) std::printf("%s = %s\n", row.key.c_str(), row.value.c_str());
    }
}

void tapCommand(const SettingsOptions& options) {
    sim::SettingsPage page = openPage(options.page);
    printOpenedURLs();
    try {
        page.tap(options.label);
    } catch (const sim::SettingsError& e) {
        throw CommandError(e.what());
    }
    std::printf("tapped %s\n", options.label.c_str());
}

}  // namespace

void addSettingsCommand(CLI::App& app) {
    auto options = std::make_shared<SettingsOptions>();
    CLI::App* settings =
        app.add_subcommand("settings", "The Settings app: show and change the Duskveil page");
    settings->require_subcommand(1);
    settings->fallthrough();  // --root may also follow the subcommand
    addRootOption(*settings);

    CLI::App* show = settings->add_subcommand("show", "Print the page's rows with their values");
    show->add_option("--page", options->page, "A linked page, e.g. my_tweaks");
    show->callback([options] { showCommand(*options); });

    CLI::App* set = settings->add_subcommand("set", "Change a switch row by its key");
    set->add_option("KEY", options->key, "The row's key, e.g. enabled")->required();
    set->add_option("VALUE", options->value, "true or false")->required();
    set->callback([options] { setCommand(*options); });

    CLI::App* tap = settings->add_subcommand("tap", "Run a row's action by its label");
    tap->add_option("LABEL", options->label, "The row's label, e.g. Respring")->required();
    tap->add_option("--page", options->page, "A linked page, e.g. my_tweaks");
    tap->callback([options] { tapCommand(*options); });
}

}  // namespace tools
