/*
 * Turns one parsed event into one line of text. describeEvent words the notes about unreadable
 * lines itself; for other events it puts the clock part of the time before what body says, and
 * body chooses its sentence by the event's kind. Members are read through text, so an absent one
 * leaves a gap in the sentence instead of throwing.
 */
#include "sim/log/event_text.h"

#include "sim/log/event_log.h"

namespace sim::log {

namespace {

using json = nlohmann::ordered_json;

// Strings come back without their JSON quotes, other values as their JSON text: a pid of 1234
// reads "1234", a boolean "true".
std::string text(const json& event, const char* key) {
    auto it = event.find(key);
    if (it == event.end()) return "";
    return it->is_string() ? it->get<std::string>() : it->dump();
}

// "Maps[1234]": the app's name with its pid, as the device's logs write a process.
std::string who(const json& event) {
    std::string name = text(event, "app");
    std::string pid = text(event, "pid");
    return pid.empty() ? name : name + "[" + pid + "]";
}

// The 12 characters from offset 11 turn "2026-12-18T21:40:05.123Z" into "21:40:05.123". A shorter
// time is shown whole, which also keeps substr inside the string.
std::string clockOf(const json& event) {
    std::string time = text(event, "time");  // 2026-12-18T21:40:05.123Z
    return time.size() >= 23 ? time.substr(11, 12) : time;
}

std::string body(const json& event) {
    const std::string kind = text(event, "event");
    if (kind == kind::kAppStarted) return who(event) + " started";
    if (kind == kind::kAppEnded) return who(event) + " ended: " + text(event, "status");
    if (kind == kind::kDuskveil) return "Duskveil " + text(event, "state") + " in " + who(event);
    if (kind == kind::kSettingsReloaded) {
        std::string night = text(event, "nightMode");
        return who(event) + " reloaded its settings" +
               (night == "true"    ? ": night mode on"
                : night == "false" ? ": night mode off"
                                   : "");
    }
    if (kind == kind::kLookChanged) {
        return who(event) + " " + text(event, "class") + " " + text(event, "id") + ": " +
               text(event, "from") + " -> " + text(event, "to");
    }
    if (kind == kind::kUrlOpened) {
        return text(event, "by") + " opened " + text(event, "url") + " in " + who(event);
    }
    if (kind == kind::kRespring) return "respring: " + text(event, "detail");
    if (kind == kind::kLog)
        return text(event, "process") + "[" + text(event, "pid") + "]: " + text(event, "message");
    if (kind == kind::kBackboardd)
        return "backboardd[" + text(event, "pid") + "] " + text(event, "detail");
    // A kind with no sentence above is shown as JSON on one line. The time is taken out of a copy,
    // since describeEvent has already put it in front.
    json rest = event;
    rest.erase("time");
    return rest.dump();
}

}  // namespace

std::string describeEvent(const json& event) {
    if (text(event, "event") == kind::kUnreadableLine) {
        const std::string line = text(event, "line");
        return (line.empty() ? text(event, "file")
                             : "line " + line + " of " + text(event, "file")) +
               " not shown: " + text(event, "why");
    }
    return clockOf(event) + " " + body(event);
}

}  // namespace sim::log
