// One client's conversation with an app host: a line in, one JSON answer out. The session
// executes parsed commands against the app's runtime; what only the app can do (tell the
// recorded state of a map, draw it, tell whether a method was replaced) it asks of the
// services it was given, so it runs the same in the host and in a test.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "sim/apps/object_table.h"
#include "sim/apps/protocol/command.h"
#include "sim/result.h"

namespace sim::apps {

class ProtocolSession;

struct SessionServices {
    // The class `new` instantiates; objc_getClass when not given.
    std::function<Class(const std::string& name)> classNamed;
    // What the object recorded, as a JSON object.
    std::function<nlohmann::ordered_json(id object)> state;
    // Draws the object into a PNG file at a host path: the answer's extra members, or why not.
    std::function<sim::Result<nlohmann::ordered_json>(id object, const std::string& path)> snapshot;
    // Whether an injected library replaced the method that `sel` runs on instances of `cls`.
    std::function<bool(Class cls, SEL sel)> hooked;
    // The app itself (`status`), its screen (`screenshot`, `frame`) and a URL handed to it
    // (`openurl`):
    // an app that shows nothing on its own lacks them, and the commands say so.
    std::function<nlohmann::ordered_json(ProtocolSession& session)> status;
    std::function<sim::Result<nlohmann::ordered_json>(ProtocolSession& session,
                                                      const std::string& path, int scale)>
        screenshot;
    // The screen as raw pixels (`frame`): the answer's members, or why there is none.
    std::function<sim::Result<nlohmann::ordered_json>(ProtocolSession& session,
                                                      const FrameCommand& frame)>
        frame;
    std::function<nlohmann::ordered_json(const std::string& url)> openURL;
};

class ProtocolSession {
  public:
    explicit ProtocolSession(SessionServices services) : services_(std::move(services)) {}

    // The answer to one line (without its line break): {"ok":true,...} or {"ok":false,"error":...}.
    nlohmann::ordered_json answer(std::string_view line);
    // The answer as one line of text, without a line break: invalid UTF-8 that an object's
    // description may hold is replaced, never thrown.
    std::string answerLine(std::string_view line);

    bool quitRequested() const noexcept { return quit_; }
    ObjectTable& objects() noexcept { return objects_; }

  private:
    nlohmann::ordered_json execute(const Command& command);

    SessionServices services_;
    ObjectTable objects_;
    bool quit_ = false;
};

}  // namespace sim::apps
