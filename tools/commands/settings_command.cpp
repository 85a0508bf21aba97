// duskveil settings: the Settings app of the simulated device, for the Duskveil page.
//   settings show [--page NAME]        the page's rows and their values
//   settings get KEY                   the value the row with that key (or label) shows
//   settings set KEY on|off            change the switch row with that key (or label)
//   settings tap LABEL [--page NAME]   what a tap on the row does: flip a switch, open a linked
//                                      page, run a button's or a product's action
// A row is found by its key or its label, exactly, else ignoring case when only one row
// matches so.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "injector/settings_store.h"
#include "platform/uikit/UIApplication.h"
#include "sim/backboardd/boot_lock.h"
#include "sim/live/app_link.h"
#include "sim/live/url_opening.h"
#include "sim/settings/settings_host.h"
#include "tools/commands/command.h"
#include "tools/commands/json_output.h"

namespace tools {

namespace {

struct SettingsOptions {
    std::string page;
    std::string key;
    std::string value;
    std::string label;
};

Result<sim::SettingsPage> openPage(const std::string& name) {
    Result<sim::SettingsPage> root = sim::openSettingsEntry();
    if (!root || name.empty()) return root;
    return root->linkedPage(name);
}

std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// "enabled (Enabled)", or the label alone for a row without a key.
std::string rowName(const sim::SettingsRow& row) {
    return row.key.empty() ? "\"" + row.label + "\"" : row.key + " (" + row.label + ")";
}

std::string rowNames(const std::vector<sim::SettingsRow>& rows) {
    std::string names;
    for (const sim::SettingsRow& row : rows) names += (names.empty() ? "" : ", ") + rowName(row);
    return names;
}

bool isSwitch(const sim::SettingsRow& row) {
    return row.cell == "PSSwitchCell";
}

bool hasValue(const sim::SettingsRow& row) {
    return !row.key.empty();
}

bool isTappable(const sim::SettingsRow& row) {
    return row.cell != "PSGroupCell";
}

// The row a user means by `typed`, among the rows `takes` admits: the one whose key or label
// is exactly `typed`, else the only one whose key or label is `typed` but for case. Anything
// else is refused with the rows it could have been. (Keys themselves stay case-sensitive in
// the settings file; this is only how a row is found.)
Result<sim::SettingsRow> findRow(const sim::SettingsPage& page, const std::string& typed,
                                 bool (*takes)(const sim::SettingsRow&)) {
    Result<std::vector<sim::SettingsRow>> read = page.rows();
    if (!read) return std::move(read).error();
    std::vector<sim::SettingsRow> candidates;
    for (sim::SettingsRow& row : *read)
        if (takes(row)) candidates.push_back(std::move(row));
    for (const sim::SettingsRow& row : candidates)
        if (row.key == typed) return row;
    for (const sim::SettingsRow& row : candidates)
        if (row.label == typed) return row;
    std::vector<sim::SettingsRow> alike;
    for (const sim::SettingsRow& row : candidates)
        if ((!row.key.empty() && lowerCase(row.key) == lowerCase(typed)) ||
            lowerCase(row.label) == lowerCase(typed))
            alike.push_back(row);
    if (alike.size() == 1) return alike.front();
    if (alike.size() > 1)
        return failure("\"" + typed + "\" names several rows on " + page.title() +
                       " but for case: " + rowNames(alike) + "; write one exactly");
    const std::string missing = takes == isTappable
                                    ? "no row \"" + typed + "\" (by label or key) on "
                                    : "no row with key \"" + typed + "\" or that label on ";
    return failure(missing + page.title() + "; the rows: " + rowNames(candidates));
}

// A switch's value as a user types it.
std::optional<bool> switchValue(std::string text) {
    text = lowerCase(text);
    for (const char* on : {"on", "true", "yes", "1"})
        if (text == on) return true;
    for (const char* off : {"off", "false", "no", "0"})
        if (text == off) return false;
    return std::nullopt;
}

Json rowJson(const sim::SettingsRow& row) {
    Json json{{"cell", row.cell}, {"label", row.label}};
    if (!row.key.empty()) json["key"] = row.key;
    if (!row.key.empty() || !row.value.empty()) json["value"] = row.value;
    if (!row.action.empty()) json["action"] = row.action;
    if (!row.detail.empty()) json["page"] = {{"name", row.page}, {"controller", row.detail}};
    return json;
}

Status printPage(const sim::SettingsPage& page) {
    Result<std::vector<sim::SettingsRow>> read = page.rows();
    if (!read) return std::move(read).error();
    const std::vector<sim::SettingsRow>& rows = *read;
    if (jsonWanted()) {
        Json list = Json::array();
        for (const sim::SettingsRow& row : rows) list.push_back(rowJson(row));
        printJson(Json{{"title", page.title()}, {"rows", list}});
        return {};
    }
    std::printf("%s\n", page.title().c_str());
    for (const sim::SettingsRow& row : rows) {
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
    return {};
}

void printValue(const sim::SettingsRow& row) {
    if (jsonWanted())
        printJson(Json{{"key", row.key}, {"label", row.label}, {"value", row.value}});
    else
        std::printf("%s = %s\n", row.key.c_str(), row.value.c_str());
}

Outcome showCommand(const SettingsOptions& options) {
    Result<sim::SettingsPage> page = openPage(options.page);
    if (!page) return std::move(page).error();
    return outcomeOf(printPage(*page));
}

Result<sim::SettingsRow> rowWithKey(const sim::SettingsPage& page, const std::string& key) {
    Result<std::vector<sim::SettingsRow>> rows = page.rows();
    if (!rows) return std::move(rows).error();
    for (sim::SettingsRow& row : *rows)
        if (row.key == key) return std::move(row);
    return failure("no row with key \"" + key + "\" on " + page.title());
}

Outcome getCommand(const SettingsOptions& options) {
    Result<sim::SettingsPage> page = openPage(options.page);
    if (!page) return std::move(page).error();
    Result<sim::SettingsRow> row = findRow(*page, options.key, hasValue);
    if (!row) return std::move(row).error();
    if (jsonWanted())
        printValue(*row);
    else
        std::printf("%s\n", row->value.c_str());
    return kSuccess;
}

// A running app decided at its start whether Duskveil is active in it: a change of its own
// switch shows only when it starts again, which is worth saying.
void noteRunningAppSwitch(const std::string& key) {
    if (!key.starts_with(duskveil::kPerAppKeyPrefix)) return;
    const std::string bundleId = key.substr(duskveil::kPerAppKeyPrefix.size());
    if (!sim::BootLock::held() || !sim::live::AppLink::toApp(bundleId)) return;
    std::fprintf(stderr,
                 "note: %s is running; its switch takes effect when it next starts (`duskveil "
                 "app terminate %s && duskveil app launch %s`)\n",
                 bundleId.c_str(), bundleId.c_str(), bundleId.c_str());
}

// Sends the switch its setter, as a tap on it would, and prints what it shows afterwards.
// A change the file does not hold afterwards is no change: the value it still holds is
// printed, and the command fails with the reason.
Outcome setSwitch(const sim::SettingsPage& page, const sim::SettingsRow& before, bool on) {
    if (Status set = page.setSwitch(before.key, on); !set) return std::move(set).error();
    Result<sim::SettingsRow> row = rowWithKey(page, before.key);
    if (!row) return std::move(row).error();
    printValue(*row);
    if (Status made = page.checkSwitchShows(before.key, on); !made) return std::move(made).error();
    if (row->value != before.value) noteRunningAppSwitch(row->key);
    return kSuccess;
}

Outcome setCommand(const SettingsOptions& options) {
    const std::optional<bool> on = switchValue(options.value);  // checked as the line was read
    if (!on) return usageError("\"" + options.value + "\" is not a switch's value");
    Result<sim::SettingsPage> page = openPage(options.page);
    if (!page) return std::move(page).error();
    Result<sim::SettingsRow> row = findRow(*page, options.key, isSwitch);
    if (!row) return std::move(row).error();
    return setSwitch(*page, *row, *on);
}

// On a booted device a URL the page opens takes the system's road into the app that claims
// it, as `duskveil openurl` does; a URL that cannot arrive is said on stderr.
void deliverOnBootedDevice(const std::string& url) {
    if (!sim::BootLock::held()) return;
    Result<sim::live::OpenedURL> delivered = sim::live::openURLOnDevice(url, "Settings");
    if (!delivered) {
        std::fprintf(stderr, "duskveil: %s did not arrive in an app: %s\n", url.c_str(),
                     delivered.error().message.c_str());
    } else if (!jsonWanted()) {
        std::printf("  in %s (%s, pid %d)\n", delivered->app.name.c_str(),
                    delivered->app.bundleId.c_str(), delivered->pid);
    }
}

// Every URL the page hands to another app is printed, as the device would switch to that app.
Outcome runAction(const sim::SettingsPage& page, const std::string& label) {
    auto opened = std::make_shared<std::vector<std::string>>();
    UIApplication::setOpenedURLObserver([opened](const std::string& url) {
        opened->push_back(url);
        if (!jsonWanted()) std::printf("opened %s\n", url.c_str());
        deliverOnBootedDevice(url);
    });
    Status tapped = page.tap(label);
    UIApplication::setOpenedURLObserver(nullptr);
    if (!tapped) return std::move(tapped).error();
    if (jsonWanted())
        printJson(Json{{"tapped", label}, {"opened", *opened}});
    else
        std::printf("tapped %s\n", label.c_str());
    return kSuccess;
}

Outcome tapCommand(const SettingsOptions& options) {
    Result<sim::SettingsPage> page = openPage(options.page);
    if (!page) return std::move(page).error();
    Result<sim::SettingsRow> row = findRow(*page, options.label, isTappable);
    if (!row) return std::move(row).error();
    if (isSwitch(*row)) return setSwitch(*page, *row, row->value != "on");
    if (!row->detail.empty()) {
        Result<sim::SettingsPage> linked = page->linkedPage(row->page);
        if (!linked) return std::move(linked).error();
        return outcomeOf(printPage(*linked));
    }
    return runAction(*page, row->label);
}

constexpr CommandTraits kPageCommand{.json = true};

}  // namespace

void addSettingsCommand(CLI::App& app) {
    auto options = std::make_shared<SettingsOptions>();
    CLI::App* settings =
        app.add_subcommand("settings", "The Settings app: show and change the Duskveil page");
    settings->require_subcommand(1);
    setExample(*settings, "duskveil settings set enabled on");
    const auto addPageOption = [options](CLI::App* command) {
        command->add_option("--page", options->page, "A linked page, e.g. my_tweaks");
    };

    CLI::App* show = settings->add_subcommand("show", "Print the page's rows with their values");
    addPageOption(show);
    setExample(*show, "duskveil settings show --page my_tweaks");
    setAction(*show, kPageCommand, [options] { return showCommand(*options); });

    CLI::App* get =
        settings->add_subcommand("get", "Print the value of a row, found by its key or label");
    get->add_option("KEY", options->key, "The row's key or label, e.g. enabled or Enabled")
        ->required();
    addPageOption(get);
    setExample(*get, "duskveil settings get enabled");
    setAction(*get, kPageCommand, [options] { return getCommand(*options); });

    CLI::App* set =
        settings->add_subcommand("set", "Change a switch row, found by its key or label");
    set->add_option("KEY", options->key, "The switch's key or label, e.g. enabled or Maps")
        ->required();
    // Checked as the line is read: a malformed value is a usage error before any device is opened.
    set->add_option("VALUE", options->value, "on or off (also true/false, yes/no, 1/0)")
        ->required()
        ->check(CLI::Validator(
            [](const std::string& text) -> std::string {
                return switchValue(text) ? ""
                                         : "\"" + text + "\" is not a switch's value: " +
                                               "write on or off (true/false, yes/no, 1/0)";
            },
            "on|off"));
    addPageOption(set);
    setExample(*set, "duskveil settings set Settings-com.apple.Maps on");
    setAction(*set, kPageCommand, [options] { return setCommand(*options); });

    CLI::App* tap = settings->add_subcommand(
        "tap", "Tap a row by its label: flip a switch, open a linked page, run an action");
    tap->add_option("LABEL", options->label, "The row's label or key, e.g. Respring")->required();
    addPageOption(tap);
    setExample(*tap, "duskveil settings tap 'My Other Tweaks'");
    setAction(*tap, kPageCommand, [options] { return tapCommand(*options); });
}

}  // namespace tools
