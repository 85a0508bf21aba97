// The commands of the app host's line protocol, one per line on its standard input.
//
//   new CLASS                   make an instance of a runtime class
//   send ID SELECTOR [ARG]      send a message; ARG is YES, NO, nil, "a string", a number, or
//                               the id of an object that an earlier answer named
//   state ID                    what the object recorded
//   hooked CLASS SELECTOR       whether an injected library replaced that method
//   snapshot ID FILE.png        draw the object into a PNG file
//   status                      the app after a display pass: its maps, their looks, its URL
//   screenshot FILE.png         the app's screen, as a display pass draws it, into a PNG file
//   frame SINCE SCALE           the app's screen after a display pass, as raw pixels, unless
//                               it is still the picture of generation SINCE (0: none held)
//   openurl "URL"               hand the app a URL, as the system does when it opens one
//   quit                        end the app
#pragma once

#include <optional>
#include <string>
#include <variant>

namespace sim::apps {

// The argument `nil`: no object.
struct NilArgument {
    bool operator==(const NilArgument&) const = default;
};

// An object that an earlier answer gave an id ("v2").
struct ObjectReference {
    std::string objectId;
    bool operator==(const ObjectReference&) const = default;
};

// YES/NO travel as bool, a double-quoted string as std::string, a number as double.
using Argument = std::variant<bool, NilArgument, std::string, double, ObjectReference>;

struct NewCommand {
    std::string className;
    bool operator==(const NewCommand&) const = default;
};

struct SendCommand {
    std::string objectId;
    std::string selector;
    std::optional<Argument> argument;  // present exactly when the selector ends in ':'
    bool operator==(const SendCommand&) const = default;
};

struct StateCommand {
    std::string objectId;
    bool operator==(const StateCommand&) const = default;
};

struct HookedCommand {
    std::string className;
    std::string selector;
    bool operator==(const HookedCommand&) const = default;
};

struct SnapshotCommand {
    std::string objectId;
    std::string path;  // a host path, as the client gave it
    bool operator==(const SnapshotCommand&) const = default;
};

struct StatusCommand {
    bool operator==(const StatusCommand&) const = default;
};

struct ScreenshotCommand {
    std::string path;  // a host path, as the client gave it
    int scale = 2;     // pixels per point: 1, 2 or 3
    bool operator==(const ScreenshotCommand&) const = default;
};

// The pixels per point a frame is drawn at: a phone's screen scales.
inline constexpr unsigned kMinFrameScale = 1;
inline constexpr unsigned kMaxFrameScale = 3;

struct FrameCommand {
    unsigned long long since = 0;  // the generation the client holds; 0 for none
    unsigned scale = 1;
    bool operator==(const FrameCommand&) const = default;
};

struct OpenUrlCommand {
    std::string url;
    bool operator==(const OpenUrlCommand&) const = default;
};

struct QuitCommand {
    bool operator==(const QuitCommand&) const = default;
};

using Command =
    std::variant<NewCommand, SendCommand, StateCommand, HookedCommand, SnapshotCommand,
                 StatusCommand, ScreenshotCommand, FrameCommand, OpenUrlCommand, QuitCommand>;

}  // namespace sim::apps
