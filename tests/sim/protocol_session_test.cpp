#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSURL.h"
#include "sim/apps/protocol_session.h"

namespace {

using json = nlohmann::ordered_json;
using sim::apps::ProtocolSession;

// A small map-like class with one method of each form the protocol sends.
class SessionMap : public objc::NSObject {
  public:
    static Class staticClass();
    explicit SessionMap(Class cls = staticClass()) : NSObject(cls) {}

    bool night = false;
    int layouts = 0;
    double zoom = 1;
    long level = 0;
    int small = 0;
    objc::Ref<objc::Object> title;
    objc::Ref<NSArray> parts =
        NSArray::arrayWithObjects({NSString::string("road"), NSString::string("water")});
};

SessionMap* self(id object) {
    return static_cast<SessionMap*>(object);
}

Class SessionMap::staticClass() {
    static Class cls = [] {
        Class c = objc::registerClass("SessionMap", NSObject::staticClass(),
                                      objc::factoryFor<SessionMap>());
        objc::addMethod(
            c, "layoutSubviews", +[](id s, SEL) { self(s)->layouts++; });
        objc::addMethod(
            c, "showsNightMode", +[](id s, SEL) -> BOOL { return self(s)->night; });
        objc::addMethod(
            c, "_setShowsNightMode:", +[](id s, SEL, BOOL on) { self(s)->night = on; });
        objc::addMethod(
            c, "setTitle:", +[](id s, SEL, id t) {
                self(s)->title = objc::Ref<objc::Object>::retain(t);
            });
        objc::addMethod(
            c, "title", +[](id s, SEL) -> id { return self(s)->title.get(); });
        objc::addMethod(
            c, "setStyleURL:", +[](id s, SEL, id u) {
                self(s)->title = objc::Ref<objc::Object>::retain(u);
            });
        objc::addMethod(
            c, "setZoom:", +[](id s, SEL, double z) { self(s)->zoom = z; });
        objc::addMethod(
            c, "zoom", +[](id s, SEL) { return self(s)->zoom; });
        objc::addMethod(
            c, "setLevel:", +[](id s, SEL, long l) { self(s)->level = l; });
        objc::addMethod(
            c, "setSmall:", +[](id s, SEL, int v) { self(s)->small = v; });
        objc::addMethod(
            c, "parts", +[](id s, SEL) -> id { return self(s)->parts.get(); });
        objc::addMethod(
            c, "itself", +[](id s, SEL) -> id { return s; });
        objc::addMethod(
            c, "freshPart",
            +[](id, SEL) { return objc::Ref<objc::Object>(objc::make<SessionMap>()); });
        objc::addMethod(
            c, "moveBy", +[](id, SEL, double, double) {});
        objc::addMethod(
            c, "explode", +[](id, SEL) { throw std::runtime_error("boom"); });
        return c;
    }();
    return cls;
}

ProtocolSession makeSession() {
    SessionMap::staticClass();
    sim::apps::SessionServices services;
    services.state = [](id object) {
        return json{{"night", self(object)->night}, {"layouts", self(object)->layouts}};
    };
    services.hooked = [](Class cls, SEL sel) {
        return cls == SessionMap::staticClass() && sel == sel_registerName("layoutSubviews");
    };
    return ProtocolSession(services);
}

TEST(ProtocolSession, MakesSendsAndReportsState) {
    ProtocolSession session = makeSession();
    EXPECT_EQ(session.answer("new SessionMap"), json::parse(R"({"ok":true,"id":"v1"})"));
    EXPECT_EQ(session.answer("new SessionMap"), json::parse(R"({"ok":true,"id":"v2"})"));
    EXPECT_EQ(session.answer("send v1 layoutSubviews"),
              json::parse(R"({"ok":true,"result":null})"));
    EXPECT_EQ(session.answer("send v1 _setShowsNightMode: YES"),
              json::parse(R"({"ok":true,"result":null})"));
    EXPECT_EQ(session.answer("send v1 showsNightMode"),
              json::parse(R"({"ok":true,"result":true})"));
    EXPECT_EQ(session.answer("send v2 showsNightMode"),
              json::parse(R"({"ok":true,"result":false})"));
    EXPECT_EQ(session.answer("state v1"),
              json::parse(R"({"ok":true,"state":{"night":true,"layouts":1}})"));
    EXPECT_EQ(session.answer("hooked SessionMap layoutSubviews"),
              json::parse(R"({"ok":true,"hooked":true})"));
    EXPECT_EQ(session.answer("hooked SessionMap showsNightMode"),
              json::parse(R"({"ok":true,"hooked":false})"));
    EXPECT_FALSE(session.quitRequested());
    EXPECT_EQ(session.answer("quit"), json::parse(R"({"ok":true})"));
    EXPECT_TRUE(session.quitRequested());
}

TEST(ProtocolSession, ConvertsArgumentsToTheParameterType) {
    ProtocolSession session = makeSession();
    session.answer("new SessionMap");
    auto* map = self(session.objects().find("v1"));
    ASSERT_NE(map, nullptr);

    EXPECT_TRUE(session.answer("send v1 setZoom: 2.5")["ok"]);
    EXPECT_EQ(map->zoom, 2.5);
    EXPECT_EQ(session.answer("send v1 zoom")["result"], 2.5);
    EXPECT_TRUE(session.answer("send v1 setLevel: -7")["ok"]);
    EXPECT_EQ(map->level, -7);
    EXPECT_TRUE(session.answer("send v1 setSmall: 12")["ok"]);
    EXPECT_EQ(map->small, 12);
    EXPECT_TRUE(session.answer("send v1 setTitle: \"night\"")["ok"]);
    EXPECT_EQ(session.answer("send v1 title")["result"], "night");
    EXPECT_TRUE(session.answer("send v1 setTitle: 3")["ok"]);
    EXPECT_EQ(session.answer("send v1 title")["result"], 3);
    EXPECT_TRUE(session.answer("send v1 setTitle: YES")["ok"]);
    EXPECT_EQ(session.answer("send v1 title")["result"], true);
    EXPECT_TRUE(session.answer("send v1 setTitle: nil")["ok"]);
    EXPECT_EQ(session.answer("send v1 title")["result"], nullptr);

    EXPECT_TRUE(session.answer("send v1 setStyleURL: \"mapbox://styles/mapbox/dark-v9\"")["ok"]);
    auto* url = objc::cast<NSURL>(map->title.get());
    ASSERT_NE(url, nullptr) << "a string for a URL parameter travels as a URL";
    EXPECT_EQ(url->absoluteString(), "mapbox://styles/mapbox/dark-v9");

    struct Refused {
        const char* line;
        const char* messagePart;
    };
    for (const Refused& r : {
             Refused{"send v1 _setShowsNightMode: 1", "takes BOOL"},
             Refused{"send v1 setZoom: \"far\"", "takes a number"},
             Refused{"send v1 setLevel: 1.5", "takes an integer"},
             Refused{"send v1 setLevel: 1e19", "takes an integer"},
             Refused{"send v1 setSmall: 3000000000", "takes an int"},
             Refused{"send v1 setStyleURL: \"not a url\"", "is not a URL"},
             Refused{"send v1 setTitle: v9", "no object v9"},
             Refused{"send v1 moveBy", "cannot send"},
             Refused{"send v1 fly", "does not respond to fly"},
             Refused{"send v7 layoutSubviews", "no object v7"},
             Refused{"state v7", "no object v7"},
             Refused{"new NoSuchClass", "no class named NoSuchClass"},
             Refused{"hooked NoSuchClass layoutSubviews", "no class named"},
             Refused{"snapshot v1 /tmp/x.png", "cannot draw"},
             Refused{"send v1 explode", "boom"},
             Refused{"launch rockets", "unknown command"},
         }) {
        json answer = session.answer(r.line);
        EXPECT_EQ(answer["ok"], false) << r.line;
        EXPECT_NE(answer.value("error", "").find(r.messagePart), std::string::npos)
            << r.line << " -> " << answer;
    }
    EXPECT_EQ(session.answer("send v1 zoom")["result"], 2.5)
        << "the app went on after every refusal";
}

TEST(ProtocolSession, ObjectResultsGetIdsThatLaterLinesCanUse) {
    ProtocolSession session = makeSession();
    session.answer("new SessionMap");
    json itself = session.answer("send v1 itself");
    EXPECT_EQ(itself["result"]["id"], "v1") << "an object keeps its id";
    EXPECT_EQ(itself["result"]["class"], "SessionMap");

    EXPECT_EQ(session.answer("send v1 parts")["result"], json::parse(R"(["road","water"])"));
    json fresh = session.answer("send v1 freshPart");
    EXPECT_EQ(fresh["result"]["id"], "v2")
        << "an object made for the answer stays alive in the table";
    EXPECT_EQ(session.answer("send v2 zoom")["result"], 1.0);

    session.answer("new SessionMap");
    EXPECT_TRUE(session.answer("send v1 setTitle: v3")["ok"]);
    EXPECT_EQ(session.answer("send v1 title")["result"]["id"], "v3");
}

TEST(ProtocolSession, AnswerLinesAreOneLineOfValidJsonWhateverTheText) {
    ProtocolSession session = makeSession();
    session.answer("new SessionMap");
    // A title holding a line break and a byte that is no UTF-8 (made in C++, not by the parser).
    self(session.objects().find("v1"))->title = NSString::string("two\nlines \xff");
    std::string line = session.answerLine("send v1 title");
    EXPECT_EQ(line.find('\n'), std::string::npos);
    json parsed = json::parse(line);
    EXPECT_EQ(parsed["result"], "two\nlines \xef\xbf\xbd");
}

}  // namespace
