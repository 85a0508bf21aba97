// duskveil defaults read|read-type|write|delete|domains DOMAIN [KEY] [-TYPE VALUE...]: the
// preference domains of the device, as `defaults` reads and writes them. A domain is the file
// "/var/mobile/Library/Preferences/DOMAIN.plist"; a write replaces it whole and atomically and,
// as `defaults` does, posts no notification: an app that watches a domain learns of the change
// only from whoever posts (the settings page does, `duskveil notify post` can).
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/device/device_root.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "sim/settings/settings_app_lock.h"
#include "tools/commands/command.h"
#include "tools/commands/json_output.h"
#include "tools/commands/property_list_text.h"

namespace tools {

namespace {

namespace fs = std::filesystem;

constexpr const char* kPreferencesFolder = "/var/mobile/Library/Preferences/";

struct DefaultsOptions {
    std::string domain;
    std::string key;
    std::vector<std::string> value;  // the one VALUE of a write
    std::string type;                // bool, int, float or string (the default)
};

// A domain names one file of the preferences folder, never a path.
Status checkDomain(const std::string& domain) {
    const bool plain = !domain.empty() && domain != "." && domain != ".." &&
                       domain.find('/') == std::string::npos &&
                       domain.find('\0') == std::string::npos && domain.size() <= 200;
    if (!plain)
        return usageError("\"" + domain +
                          "\" is not a domain: give a name such as com.kestrane.duskveilsettings");
    return {};
}

std::string devicePathOf(const std::string& domain) {
    return kPreferencesFolder + domain + ".plist";
}

// The domain's dictionary; none when its file does not exist yet. A file that exists and is no
// dictionary the property-list layer reads is an error, so that a write never replaces it; so
// is, for a write, one holding a value that writing it back would change.
Result<objc::Ref<NSMutableDictionary>> readDomain(const std::string& domain,
                                                  ReadFor purpose = ReadFor::Showing) {
    const std::string devicePath = devicePathOf(domain);
    std::optional<fs::path> file = device::hostPath(devicePath);
    if (!file) return failure("\"" + domain + "\" is not a domain");
    std::error_code error;
    if (!fs::exists(fs::symlink_status(*file, error)))
        return objc::Ref<NSMutableDictionary>(nullptr);
    Result<objc::Ref<objc::Object>> value = readPropertyListFile(*file, devicePath, purpose);
    if (!value) return std::move(value).error();
    auto* dictionary = objc::cast<NSDictionary>(value->get());
    if (!dictionary)
        return failure(devicePath + " holds a property list whose top is not a dictionary");
    return NSMutableDictionary::dictionaryWithDictionary(dictionary);
}

Status writeDomain(const std::string& domain, const NSDictionary& values) {
    if (!values.writeToFile(devicePathOf(domain), true))
        return failure("cannot write " + devicePathOf(domain) +
                       " (its folder is missing or not writable, or a value cannot be stored)");
    return {};
}

// Read back after a write: the change is made only when the file holds it (`value`, or no
// value at all for none).
Status checkDomainHolds(const std::string& domain, const std::string& key,
                        const objc::Object* value) {
    Result<objc::Ref<NSMutableDictionary>> values = readDomain(domain);
    if (!values) return std::move(values).error();
    const objc::Object* held = *values ? (*values)->objectForKey(key) : nullptr;
    if (value ? objc::isEqual(held, value) : held == nullptr) return {};
    return failure(devicePathOf(domain) + " does not hold the change to \"" + key +
                   "\" after it was written");
}

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// VALUE as the type asks, or a usage error naming what it should look like.
Result<objc::Ref<objc::Object>> typedValue(const std::string& type, const std::string& text) {
    if (type == "bool") {
        const std::string word = lowered(text);
        if (word == "yes" || word == "true" || word == "1")
            return objc::Ref<objc::Object>(NSNumber::numberWithBool(true));
        if (word == "no" || word == "false" || word == "0")
            return objc::Ref<objc::Object>(NSNumber::numberWithBool(false));
        return usageError("\"" + text + "\" is not a boolean: write YES or NO (true/false, 1/0)");
    }
    if (type == "int") {
        errno = 0;
        char* end = nullptr;
        const long long number = std::strtoll(text.c_str(), &end, 10);
        if (text.empty() || *end != '\0' || errno == ERANGE)
            return usageError("\"" + text + "\" is not a 64-bit integer");
        return objc::Ref<objc::Object>(NSNumber::numberWithInteger(number));
    }
    if (type == "float") {
        char* end = nullptr;
        const double number = std::strtod(text.c_str(), &end);
        if (text.empty() || *end != '\0' || !std::isfinite(number))
            return usageError("\"" + text + "\" is not a finite number");
        return objc::Ref<objc::Object>(NSNumber::numberWithDouble(number));
    }
    return objc::Ref<objc::Object>(NSString::string(text));
}

// The type a type word names ("-int" → "int"), or "" for any other word.
std::string typeWord(const std::string& word) {
    if (word == "-bool" || word == "-boolean") return "bool";
    if (word == "-int" || word == "-integer") return "int";
    if (word == "-float" || word == "-string") return word.substr(1);
    return "";
}

bool isCollection(const std::string& type) {
    return type == "array" || type == "array-add" || type == "dict" || type == "dict-add";
}

// The items of -array or the values of -dict: strings, unless a type word comes first
// ("-array -int 1 two" is 1 and "two").
Result<std::vector<objc::Ref<objc::Object>>> typedItems(const std::vector<std::string>& words) {
    std::vector<objc::Ref<objc::Object>> items;
    for (std::size_t n = 0; n < words.size(); ++n) {
        std::string type = typeWord(words[n]);
        if (!type.empty() && ++n == words.size())
            return usageError("-" + type + " at the end needs a value after it");
        Result<objc::Ref<objc::Object>> item = typedValue(type, words[n]);
        if (!item) return std::move(item).error();
        items.push_back(std::move(*item));
    }
    return items;
}

// What -array, -array-add, -dict or -dict-add makes of `words`, added to what the key holds
// now (`current`, none when absent) for the -add forms, as `defaults` does.
Result<objc::Ref<objc::Object>> collectionValue(const std::string& type,
                                                const std::vector<std::string>& words,
                                                const objc::Object* current) {
    auto* now = const_cast<objc::Object*>(current);
    const bool adding = type.ends_with("-add");
    if (type.starts_with("array")) {
        if (adding && now && !objc::cast<NSArray>(now))
            return failure("the key holds no array to add to");
        Result<std::vector<objc::Ref<objc::Object>>> items = typedItems(words);
        if (!items) return std::move(items).error();
        std::vector<objc::Ref<objc::Object>> all;
        if (adding && now) all = objc::cast<NSArray>(now)->objects();
        all.insert(all.end(), items->begin(), items->end());
        return objc::Ref<objc::Object>(NSArray::arrayWithObjects(std::move(all)));
    }
    if (adding && now && !objc::cast<NSDictionary>(now))
        return failure("the key holds no dictionary to add to");
    objc::Ref<NSMutableDictionary> dictionary =
        adding && now ? NSMutableDictionary::dictionaryWithDictionary(objc::cast<NSDictionary>(now))
                      : NSMutableDictionary::dictionary();
    for (std::size_t n = 0; n < words.size();) {
        const std::string& key = words[n++];
        std::vector<std::string> valueWords;
        if (n < words.size() && !typeWord(words[n]).empty()) valueWords.push_back(words[n++]);
        if (n == words.size())
            return usageError("the key \"" + key + "\" of -" + type + " has no value after it");
        valueWords.push_back(words[n++]);
        Result<std::vector<objc::Ref<objc::Object>>> value = typedItems(valueWords);
        if (!value) return std::move(value).error();
        dictionary->setObject(value->front().get(), key);
    }
    return objc::Ref<objc::Object>(std::move(dictionary));
}

// "Type is boolean", as `defaults read-type` says it.
std::string typeName(const objc::Object* value) {
    auto* object = const_cast<objc::Object*>(value);
    if (auto* number = objc::cast<NSNumber>(object)) {
        switch (number->kind()) {
            case NSNumber::Kind::Boolean:
                return "boolean";
            case NSNumber::Kind::Integer:
                return "integer";
            case NSNumber::Kind::Real:
                return "float";
        }
    }
    if (objc::cast<NSString>(object)) return "string";
    if (objc::cast<NSArray>(object)) return "array";
    if (objc::cast<NSDictionary>(object)) return "dictionary";
    if (objc::cast<NSData>(object)) return "data";
    if (objc::cast<NSDate>(object)) return "date";
    return "unknown";
}

// A value as `defaults read` prints it: booleans and numbers bare (booleans 1 or 0), strings
// as they are, collections as plutil -p prints them.
std::string readText(const objc::Object* value) {
    auto* object = const_cast<objc::Object*>(value);
    if (auto* number = objc::cast<NSNumber>(object);
        number && number->kind() == NSNumber::Kind::Boolean)
        return number->boolValue() ? "1" : "0";
    if (auto* text = objc::cast<NSString>(object)) return text->utf8();
    return printedValue(value);
}

Outcome printValue(const objc::Object* value) {
    if (jsonWanted()) {
        Result<Json> json = jsonValue(value);
        if (!json) return std::move(json).error();
        printJson(*json);
    } else {
        std::printf("%s\n", readText(value).c_str());
    }
    return kSuccess;
}

Outcome readCommand(const DefaultsOptions& options) {
    if (Status domain = checkDomain(options.domain); !domain) return std::move(domain).error();
    Result<objc::Ref<NSMutableDictionary>> values = readDomain(options.domain);
    if (!values) return std::move(values).error();
    if (!*values) return failure("the domain " + options.domain + " does not exist");
    if (options.key.empty()) return printValue(values->get());
    id value = (*values)->objectForKey(options.key);
    if (!value)
        return failure("the domain " + options.domain + " holds no key \"" + options.key + "\"");
    return printValue(value);
}

Outcome writeCommand(const DefaultsOptions& options) {
    if (Status domain = checkDomain(options.domain); !domain) return std::move(domain).error();
    const bool collection = isCollection(options.type);
    if (options.value.size() != 1 && !collection)
        return usageError(
            std::string(options.value.empty() ? "VALUE is required" : "give one VALUE") +
            ": defaults write DOMAIN KEY [-bool|-int|-float|-string] VALUE");
    // One writer at a time for the file, the device's Settings app among them: its lock is
    // held from the read to the write, as the Settings host holds it around a panel action.
    Result<sim::SettingsAppLock> oneWriter = sim::SettingsAppLock::take();
    if (!oneWriter) return std::move(oneWriter).error();
    Result<objc::Ref<NSMutableDictionary>> values = readDomain(options.domain, ReadFor::Rewriting);
    if (!values) return std::move(values).error();
    objc::Ref<NSMutableDictionary> updated = *values ? *values : NSMutableDictionary::dictionary();
    Result<objc::Ref<objc::Object>> value =
        collection
            ? collectionValue(options.type, options.value, updated->objectForKey(options.key))
            : typedValue(options.type, options.value.front());
    if (!value) return std::move(value).error();
    updated->setObject(value->get(), options.key);
    if (Status written = writeDomain(options.domain, *updated); !written)
        return std::move(written).error();
    return outcomeOf(checkDomainHolds(options.domain, options.key, value->get()));
}

Outcome readTypeCommand(const DefaultsOptions& options) {
    if (Status domain = checkDomain(options.domain); !domain) return std::move(domain).error();
    Result<objc::Ref<NSMutableDictionary>> values = readDomain(options.domain);
    if (!values) return std::move(values).error();
    if (!*values) return failure("the domain " + options.domain + " does not exist");
    id value = (*values)->objectForKey(options.key);
    if (!value)
        return failure("the domain " + options.domain + " holds no key \"" + options.key + "\"");
    std::printf("Type is %s\n", typeName(value).c_str());
    return kSuccess;
}

// The domains of the device, as `defaults domains` lists them: one line, sorted, ", " between.
Outcome domainsCommand() {
    std::vector<std::string> names;
    std::error_code error;
    const fs::path folder = *device::hostPath(kPreferencesFolder);
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const fs::path name = entry->path().filename();
        if (name.extension() == ".plist" && entry->is_regular_file(error))
            names.push_back(name.stem().string());
    }
    if (error)
        return failure("cannot list " + std::string(kPreferencesFolder) + ": " + error.message());
    std::sort(names.begin(), names.end());
    std::string line;
    for (const std::string& name : names) line += (line.empty() ? "" : ", ") + name;
    std::printf("%s\n", line.c_str());
    return kSuccess;
}

Outcome deleteCommand(const DefaultsOptions& options) {
    if (Status domain = checkDomain(options.domain); !domain) return std::move(domain).error();
    Result<sim::SettingsAppLock> oneWriter = sim::SettingsAppLock::take();
    if (!oneWriter) return std::move(oneWriter).error();
    // Removing the whole domain writes nothing back; removing one key rewrites the rest.
    Result<objc::Ref<NSMutableDictionary>> values =
        readDomain(options.domain, options.key.empty() ? ReadFor::Showing : ReadFor::Rewriting);
    if (!values) return std::move(values).error();
    if (!*values) return failure("the domain " + options.domain + " does not exist");
    if (options.key.empty()) {
        std::error_code error;
        fs::remove(*device::hostPath(devicePathOf(options.domain)), error);
        if (error)
            return failure("cannot remove " + devicePathOf(options.domain) + ": " +
                           error.message());
        return kSuccess;
    }
    if (!(*values)->objectForKey(options.key))
        return failure("the domain " + options.domain + " holds no key \"" + options.key + "\"");
    (*values)->removeObjectForKey(NSString::string(options.key).get());
    if (Status written = writeDomain(options.domain, **values); !written)
        return std::move(written).error();
    return outcomeOf(checkDomainHolds(options.domain, options.key, nullptr));
}

}  // namespace

void acceptDefaultsTypeSpelling(std::vector<std::string>& args) {
    const auto defaults = std::find(args.begin(), args.end(), "defaults");
    const auto write = std::find(defaults, args.end(), "write");
    if (defaults == args.end() || write == args.end()) return;
    // The first type word, and the VALUE after it, which may itself begin with "-"; after
    // -array, -dict and their -add forms every word is an item (shared options go before).
    for (auto word = write; word != args.end(); ++word) {
        std::string type = typeWord(*word);
        for (const char* collection : {"-array", "-array-add", "-dict", "-dict-add"})
            if (*word == collection) type = word->substr(1);
        if (type.empty()) continue;
        *word = "--type=" + type;
        for (auto item = std::next(word); item != args.end(); ++item) {
            *item = "--value=" + *item;
            if (!isCollection(type)) break;
        }
        return;
    }
}

void addDefaultsCommand(CLI::App& app) {
    auto options = std::make_shared<DefaultsOptions>();
    CLI::App* defaults = app.add_subcommand(
        "defaults", "Read and write the device's preference domains, as defaults does");
    defaults->require_subcommand(1);
    setExample(*defaults, "duskveil defaults read com.kestrane.duskveilsettings");
    const CommandTraits traits{.json = true};

    CLI::App* read = defaults->add_subcommand("read", "Print a domain, or one key's value");
    read->add_option("DOMAIN", options->domain, "e.g. com.kestrane.duskveilsettings")->required();
    read->add_option("KEY", options->key, "One key of the domain");
    setExample(*read, "duskveil defaults read com.kestrane.duskveilsettings enabled");
    setAction(*read, traits, [options] { return readCommand(*options); });

    CLI::App* write = defaults->add_subcommand(
        "write", "Set one key of a domain (the file is replaced atomically; nothing is posted)");
    write->add_option("DOMAIN", options->domain, "e.g. com.kestrane.duskveilsettings")->required();
    write->add_option("KEY", options->key, "The key to set")->required();
    write->add_option("VALUE", options->value, "Its value; a string unless a type is given");
    // Where a type word's VALUE lands (see acceptDefaultsTypeSpelling): it may begin with "-".
    write->add_option("--value", options->value, "The value")->group("");
    write
        ->add_option("--type", options->type,
                     "The value's type, also written -bool, -int, -float, -string; or -array "
                     "ITEM..., -dict KEY VALUE..., -array-add ITEM..., -dict-add KEY VALUE... "
                     "(items are strings unless a type word comes first; every word after "
                     "one of these is an item)")
        ->check(CLI::IsMember(
            {"bool", "int", "float", "string", "array", "array-add", "dict", "dict-add"}));
    setExample(*write,
               "duskveil defaults write com.laughingquoll.noctis LQDDarkModeEnabled -bool YES");
    setAction(*write, {}, [options] { return writeCommand(*options); });

    CLI::App* readType = defaults->add_subcommand("read-type", "Print the type of one key's value");
    readType->add_option("DOMAIN", options->domain, "e.g. com.kestrane.duskveilsettings")
        ->required();
    readType->add_option("KEY", options->key, "One key of the domain")->required();
    setExample(*readType, "duskveil defaults read-type com.kestrane.duskveilsettings enabled");
    setAction(*readType, {}, [options] { return readTypeCommand(*options); });

    CLI::App* domains = defaults->add_subcommand("domains", "List the device's preference domains");
    setExample(*domains, "duskveil defaults domains");
    setAction(*domains, {}, [] { return domainsCommand(); });

    CLI::App* remove = defaults->add_subcommand("delete", "Remove one key, or the whole domain");
    remove->add_option("DOMAIN", options->domain, "e.g. com.kestrane.duskveilsettings")->required();
    remove->add_option("KEY", options->key, "The key to remove (default: the whole domain)");
    setExample(*remove, "duskveil defaults delete com.kestrane.duskveilsettings enabled");
    setAction(*remove, {}, [options] { return deleteCommand(*options); });
}

}  // namespace tools
