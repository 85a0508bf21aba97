// The common ground of the map toolkit stand-ins: each object records the calls made on it,
// describes the state they left, and tells how it draws, so a test or a tool sees what a map
// did without looking into whoever called it.
#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/foundation/NSDictionary.h"
#include "platform/objc/nsobject.h"
#include "platform/objc/runtime.h"
#include "sim/maps/drawing/map_look.h"

namespace sim::maps {

// How a call's argument reads in the record.
std::string describeArgument(const objc::Object* object);
inline std::string describeArgument(BOOL value) {
    return value ? "YES" : "NO";
}

namespace detail {

void rememberOriginal(Class cls, SEL sel, objc::IMP imp);

// The class and type of a data member, from a pointer to it.
template <class Member>
struct FieldOf;
template <class Owner_, class Value_>
struct FieldOf<Value_ Owner_::*> {
    using Owner = Owner_;
    using Value = std::remove_const_t<Value_>;
};

// How a field's value crosses a message: what a getter answers and a setter takes.
template <class Value>
struct MessageValue;
template <>
struct MessageValue<bool> {
    using Answer = BOOL;
    using Argument = BOOL;
    static BOOL answer(bool value) { return value; }
    static bool stored(BOOL value) { return value; }
};
// An object field keeps a reference; a setter given an object of another class stores none,
// as a typed property of the toolkit would.
template <class T>
struct MessageValue<objc::Ref<T>> {
    using Answer = objc::Ref<objc::Object>;
    using Argument = id;
    static Answer answer(const objc::Ref<T>& value) { return value; }
    static objc::Ref<T> stored(id value) { return objc::Ref<T>::retain(objc::cast<T>(value)); }
};

}  // namespace detail

class StandIn : public objc::NSObject {
  public:
    using NSObject::NSObject;

    // The calls made on this object, oldest first, each as "selector" or "selector argument".
    // Only the most recent kRecordedCalls are kept, so a long-running app stays small.
    std::vector<std::string> calls() const;
    static constexpr std::size_t kRecordedCalls = 256;

    // {"class": name, "calls": [...], ...what the class adds}: strings, numbers, booleans,
    // lists and dictionaries only, so it prints as JSON.
    objc::Ref<foundation::NSDictionary> state() const;

    // How the map draws now, decided from what was recorded, as its toolkit would.
    virtual drawing::MapLook look() const = 0;

  protected:
    void record(std::string call) const;
    // Adds the class's own state; called with mutex() held.
    virtual void addState(foundation::NSMutableDictionary& state) const = 0;
    std::mutex& mutex() const { return mutex_; }

    // Registers the stand-in class T under `name` (a subclass of NSObject whose instances are
    // T objects) and lets `defineMethods` give it its methods.
    template <class T>
    static Class registerStandInClass(std::string_view name, void (*defineMethods)(Class cls)) {
        Class cls = objc::registerClass(name, NSObject::staticClass(), objc::factoryFor<T>());
        defineMethods(cls);
        return cls;
    }

    // Runtime methods that record their call and keep one field of the class (a pointer to a
    // data member of type bool or objc::Ref<T>, or int for a counter), written once here for
    // every toolkit. The getter answers the field; the setter stores its argument; the action
    // does nothing but record, and the counted action adds one to its counter.
    template <auto Field>
    static void defineRecordedGetter(Class cls, std::string_view selector);
    template <auto Field>
    static void defineRecordedSetter(Class cls, std::string_view selector);
    template <class... Args>
    static void defineRecordedAction(Class cls, std::string_view selector);
    template <auto Counter>
    static void defineCountedAction(Class cls, std::string_view selector);

    // The value of a field, read under the object's lock.
    template <class Value>
    Value locked(const Value& field) const {
        std::lock_guard lock(mutex_);
        return field;
    }

  private:
    template <auto Field>
    static auto recordedGetter(id self, SEL cmd);
    template <auto Field>
    static void recordedSetter(
        id self, SEL cmd,
        typename detail::MessageValue<typename detail::FieldOf<decltype(Field)>::Value>::Argument
            value);
    template <class... Args>
    static void recordedAction(id self, SEL cmd, Args... arguments);
    template <auto Counter>
    static void countedAction(id self, SEL cmd);

    mutable std::mutex mutex_;
    mutable std::deque<std::string> calls_;
};

// A runtime method of a stand-in. Remembering the implementation lets a tool tell whether the
// method that runs now is still the stand-in's own.
template <class R, class... Args>
void defineMethod(Class cls, std::string_view name, objc::TypedImp<R, Args...> imp) {
    SEL sel = sel_registerName(name);
    if (objc::addMethod(cls, sel, imp))
        detail::rememberOriginal(cls, sel, reinterpret_cast<objc::IMP>(imp));
}

// True when a message `selector` to an instance of the class no longer runs the stand-in's
// own implementation (someone replaced it); false for the stand-in's own, or for a class or
// selector that is no stand-in's.
bool isReplaced(std::string_view className, std::string_view selector);

template <auto Field>
auto StandIn::recordedGetter(id self, SEL cmd) {
    using Field_ = detail::FieldOf<decltype(Field)>;
    using Message = detail::MessageValue<typename Field_::Value>;
    const auto* object = static_cast<const typename Field_::Owner*>(self);
    const StandIn& standIn = *object;
    standIn.record(sel_getName(cmd));
    std::lock_guard lock(standIn.mutex_);
    return typename Message::Answer(Message::answer(object->*Field));
}

template <auto Field>
void StandIn::recordedSetter(
    id self, SEL cmd,
    typename detail::MessageValue<typename detail::FieldOf<decltype(Field)>::Value>::Argument
        value) {
    using Field_ = detail::FieldOf<decltype(Field)>;
    using Message = detail::MessageValue<typename Field_::Value>;
    auto* object = static_cast<typename Field_::Owner*>(self);
    const StandIn& standIn = *object;
    standIn.record(std::string(sel_getName(cmd)) + " " + describeArgument(value));
    auto stored = Message::stored(value);
    std::lock_guard lock(standIn.mutex_);
    object->*Field = std::move(stored);
}

template <class... Args>
void StandIn::recordedAction(id self, SEL cmd, Args... arguments) {
    std::string call = sel_getName(cmd);
    ((call += " " + describeArgument(arguments)), ...);
    static_cast<const StandIn*>(self)->record(std::move(call));
}

template <auto Counter>
void StandIn::countedAction(id self, SEL cmd) {
    using Field_ = detail::FieldOf<decltype(Counter)>;
    auto* object = static_cast<typename Field_::Owner*>(self);
    const StandIn& standIn = *object;
    standIn.record(sel_getName(cmd));
    std::lock_guard lock(standIn.mutex_);
    ++(object->*Counter);
}

template <auto Field>
void StandIn::defineRecordedGetter(Class cls, std::string_view selector) {
    using Value = typename detail::FieldOf<decltype(Field)>::Value;
    defineMethod<typename detail::MessageValue<Value>::Answer>(cls, selector,
                                                               &recordedGetter<Field>);
}

template <auto Field>
void StandIn::defineRecordedSetter(Class cls, std::string_view selector) {
    using Value = typename detail::FieldOf<decltype(Field)>::Value;
    defineMethod<void, typename detail::MessageValue<Value>::Argument>(cls, selector,
                                                                       &recordedSetter<Field>);
}

template <class... Args>
void StandIn::defineRecordedAction(Class cls, std::string_view selector) {
    defineMethod<void, Args...>(cls, selector, &recordedAction<Args...>);
}

template <auto Counter>
void StandIn::defineCountedAction(Class cls, std::string_view selector) {
    defineMethod<void>(cls, selector, &countedAction<Counter>);
}

}  // namespace sim::maps
