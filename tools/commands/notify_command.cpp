// duskveil notify post NAME / duskveil notify watch NAME [--count N]: the device's Darwin
// notifications from the command line, as the settings page posts and the injector observes.
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/corefoundation/CFNotificationCenter.h"
#include "platform/corefoundation/DarwinNotifications.h"
#include "tools/commands/command.h"

namespace tools {

namespace {

struct NotifyOptions {
    std::string name;
    int count = 0;  // 0: watch until interrupted
};

// Counts deliveries for the waiting main thread; printed on the delivery thread as they come.
struct Deliveries {
    std::mutex mutex;
    std::condition_variable arrived;
    int count = 0;
};

void printDelivery(CFNotificationCenterRef, void* observer, CFStringRef name, const void*,
                   CFDictionaryRef) {
    auto* deliveries = static_cast<Deliveries*>(observer);
    std::printf("%s\n", name ? name->UTF8String() : "");
    std::fflush(stdout);
    std::lock_guard lock(deliveries->mutex);
    ++deliveries->count;
    deliveries->arrived.notify_all();
}

// The centre itself is silent on failure; the command line says what went wrong.
Status requireNotifyFolder(const std::string& name) {
    if (Status made = corefoundation::makeDarwinObserverFolder(name); !made)
        return failure("cannot make the notification folder: " + made.error().message);
    return {};
}

// A name the centre cannot carry is an error: it would be dropped, or never heard.
Status requireCarriedName(const std::string& name) {
    if (auto refused = corefoundation::darwinNameRefusal(name)) return failure(*refused);
    return {};
}

Outcome post(const NotifyOptions& options) {
    if (Status carried = requireCarriedName(options.name); !carried)
        return std::move(carried).error();
    CFNotificationCenterPostNotification(CFNotificationCenterGetDarwinNotifyCenter(),
                                         NSString::string(options.name), nullptr, nullptr, true);
    return kSuccess;
}

Outcome watch(const NotifyOptions& options) {
    if (Status carried = requireCarriedName(options.name); !carried)
        return std::move(carried).error();
    if (Status folder = requireNotifyFolder(options.name); !folder)
        return std::move(folder).error();
    static Deliveries deliveries;  // outlives the observation, which lasts until the process ends
    // The centre's own call, which says what went wrong where the device's call is silent.
    if (auto problem = corefoundation::observeDarwinName(&deliveries, printDelivery, options.name))
        return failure("cannot watch " + options.name + ": " + *problem);
    std::fprintf(stderr, "watching %s\n",
                 options.name.c_str());  // on stderr: stdout is one line per delivery
    std::unique_lock lock(deliveries.mutex);
    deliveries.arrived.wait(lock,
                            [&] { return options.count > 0 && deliveries.count >= options.count; });
    return kSuccess;
}

}  // namespace

void addNotifyCommand(CLI::App& app) {
    auto options = std::make_shared<NotifyOptions>();
    CLI::App* notify =
        app.add_subcommand("notify", "Post and watch the device's Darwin notifications");
    notify->require_subcommand(1);
    setExample(*notify, "duskveil notify watch com.kestrane.duskveilsettings/settingschanged");

    CLI::App* postCommand =
        notify->add_subcommand("post", "Post a notification to every process that observes it");
    postCommand->add_option("NAME", options->name, "Notification name")->required();
    setExample(*postCommand, "duskveil notify post com.kestrane.duskveilsettings/settingschanged");
    setAction(*postCommand, {}, [options] { return post(*options); });

    CLI::App* watchCommand =
        notify->add_subcommand("watch", "Print one line per delivery of a notification");
    watchCommand->add_option("NAME", options->name, "Notification name")->required();
    watchCommand
        ->add_option("--count", options->count,
                     "Exit after N deliveries (default: watch until stopped)")
        ->check(CLI::Validator(
            [](const std::string& text) -> std::string {
                char* end = nullptr;
                const long long count = std::strtoll(text.c_str(), &end, 10);
                if (end != text.c_str() && *end == '\0' && count >= 1) return "";
                return "\"" + text +
                       "\" is not a count of deliveries: give 1 or more (leave --count out to "
                       "watch until stopped)";
            },
            "N >= 1"));
    setExample(*watchCommand, "duskveil notify watch com.example.ping --count 1");
    setAction(*watchCommand, {.logsToStderr = true}, [options] { return watch(*options); });
}

}  // namespace tools
