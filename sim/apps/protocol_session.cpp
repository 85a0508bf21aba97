/*
 * Turns one line of the app's protocol into one JSON answer: the line is parsed, the command is
 * matched by its type, and the runtime, the session's object table or a service of the host does
 * the work. A line that does not parse, a name that is not found or a standard exception becomes
 * an answer with "ok" false and an "error". Commands that act on an object find it by its id in
 * the session's table, where `new` enters what it creates.
 */
#include "sim/apps/protocol_session.h"

#include "sim/apps/message_dispatch.h"
#include "sim/apps/protocol/command_parser.h"

namespace sim::apps {

namespace {

using json = nlohmann::ordered_json;

json refusal(std::string message) {
    return {{"ok", false}, {"error", std::move(message)}};
}

json success() {
    return {{"ok", true}};
}

}  // namespace

json ProtocolSession::answer(std::string_view line) {
    ParseResult parsed = parseCommand(line);
    if (!parsed) return refusal(parsed.error().message);
    try {
        return execute(*parsed);
    } catch (const std::exception& e) {
        // A map class that throws must not end the app: the client hears of it and goes on.
        return refusal(std::string("the command failed: ") + e.what());
    }
}

std::string ProtocolSession::answerLine(std::string_view line) {
    // This runs outside the `try` in answer(), so a strict handler would let invalid UTF-8 throw
    // out of the session. Indent -1 keeps the JSON compact, and line breaks inside strings are
    // escaped, so the answer stays on one line.
    return answer(line).dump(-1, ' ', false, json::error_handler_t::replace);
}

json ProtocolSession::execute(const Command& command) {
    auto findObject = [&](const std::string& objectId) -> id { return objects_.find(objectId); };

    if (auto* c = std::get_if<NewCommand>(&command)) {
        Class cls =
            services_.classNamed ? services_.classNamed(c->className) : objc_getClass(c->className);
        if (!cls) return refusal("no class named " + c->className);
        objc::Ref<objc::Object> object = objc::createInstance(cls);
        if (!object) return refusal("class " + c->className + " cannot be instantiated");
        std::optional<std::string> objectId = objects_.idOf(object.get());
        if (!objectId) return refusal("too many objects");
        json answer = success();
        answer["id"] = *objectId;
        return answer;
    }
    if (auto* c = std::get_if<SendCommand>(&command)) {
        id receiver = findObject(c->objectId);
        if (!receiver) return refusal("no object " + c->objectId);
        sim::Result<json> result = sendMessage(receiver, c->selector, c->argument, objects_);
        if (!result) return refusal(result.error().message);
        json answer = success();
        answer["result"] = std::move(result).value();
        return answer;
    }
    if (auto* c = std::get_if<StateCommand>(&command)) {
        id object = findObject(c->objectId);
        if (!object) return refusal("no object " + c->objectId);
        json answer = success();
        // Without the service the answer still carries "state", as an empty object.
        answer["state"] = services_.state ? services_.state(object) : json::object();
        return answer;
    }
    if (auto* c = std::get_if<HookedCommand>(&command)) {
        Class cls = objc_getClass(c->className);
        if (!cls) return refusal("no class named " + c->className);
        json answer = success();
        // Without the service the answer is false, not a refusal. sel_registerName registers a
        // name the runtime has not seen, so an unknown selector is no error here.
        answer["hooked"] = services_.hooked && services_.hooked(cls, sel_registerName(c->selector));
        return answer;
    }
    if (auto* c = std::get_if<SnapshotCommand>(&command)) {
        id object = findObject(c->objectId);
        if (!object) return refusal("no object " + c->objectId);
        if (!services_.snapshot) return refusal("this host cannot draw");
        sim::Result<json> drawn = services_.snapshot(object, c->path);
        if (!drawn) return refusal(drawn.error().message);
        json answer = success();
        // update() throws on anything but an object, so a service that answers null leaves the
        // plain success. A member already present, "ok" included, is overwritten by one of the
        // same name.
        if (drawn->is_object()) answer.update(*drawn);
        return answer;
    }
    if (std::holds_alternative<StatusCommand>(command)) {
        if (!services_.status) return refusal("this host shows no screen");
        json answer = success();
        // The service is handed the session, so it can reach this client's objects through
        // objects().
        answer.update(services_.status(*this));
        return answer;
    }
    if (auto* c = std::get_if<ScreenshotCommand>(&command)) {
        if (!services_.screenshot) return refusal("this host shows no screen");
        sim::Result<json> drawn = services_.screenshot(*this, c->path, c->scale);
        if (!drawn) return refusal(drawn.error().message);
        json answer = success();
        if (drawn->is_object()) answer.update(*drawn);
        return answer;
    }
    if (auto* c = std::get_if<FrameCommand>(&command)) {
        if (!services_.frame) return refusal("this host shows no screen");
        sim::Result<json> drawn = services_.frame(*this, *c);
        if (!drawn) return refusal(drawn.error().message);
        json answer = success();
        answer.update(*drawn);
        return answer;
    }
    if (auto* c = std::get_if<OpenUrlCommand>(&command)) {
        if (!services_.openURL) return refusal("this host takes no URLs");
        json answer = success();
        answer.update(services_.openURL(c->url));
        return answer;
    }
    // Whatever no branch above has taken ends the conversation, so a new kind of command needs its
    // branch before this line. The flag only records the wish: the client still gets its answer,
    // and the owner of the session reads quitRequested().
    quit_ = true;
    return success();
}

}  // namespace sim::apps
