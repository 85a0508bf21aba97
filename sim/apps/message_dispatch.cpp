/*
 * Sends a message named by text to a live object and encodes the result as JSON. sendMessage finds
 * the receiver's method, and dispatch walks a compile-time list of forms until one equals the
 * method's recorded signature. That form converts the argument, makes the typed send and encodes
 * what comes back. Conversion reads the ObjectTable to resolve ids, and encoding may add objects
 * to the same table, so a later line can name a result. An unknown selector, an unlisted signature
 * or an argument that does not fit ends in an error before the send happens.
 */
#include "sim/apps/message_dispatch.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <tuple>
#include <type_traits>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSURL.h"

namespace sim::apps {

namespace {

using json = nlohmann::ordered_json;

template <class T>
constexpr const char* typeName() {
    if constexpr (std::is_same_v<T, BOOL>) return "BOOL";
    if constexpr (std::is_same_v<T, id>) return "an object";
    if constexpr (std::is_same_v<T, double>) return "a double";
    if constexpr (std::is_same_v<T, long>) return "an integer";
    if constexpr (std::is_same_v<T, int>) return "an int";
    return "?";
}

template <class T>
using Converted = sim::Result<T>;

sim::Error mismatch(const std::string& selector, const char* type) {
    return sim::failure("selector " + selector + " takes " + std::string(type));
}

// For an object parameter the returned id is a bare pointer that does not own its object. The
// owning reference goes into keepAlive, which the caller must hold until the send has returned.
template <class T>
Converted<T> convert(const Argument& argument, const std::string& selector,
                     const ObjectTable& objects, objc::Ref<objc::Object>& keepAlive) {
    // BOOL has to be tested before the general integral branch, which would otherwise take it and
    // demand a number where the protocol sends YES or NO.
    if constexpr (std::is_same_v<T, BOOL>) {
        if (const bool* b = std::get_if<bool>(&argument)) return *b;
        return mismatch(selector, "BOOL (YES or NO)");
    } else if constexpr (std::is_same_v<T, double>) {
        if (const double* d = std::get_if<double>(&argument)) return *d;
        return mismatch(selector, "a number");
    } else if constexpr (std::is_integral_v<T>) {
        const double* d = std::get_if<double>(&argument);
        // The upper bound is written as minus the minimum because that power of two is exact as a
        // double, whereas the maximum of a 64-bit type rounds up. For a 32-bit int, 2147483647
        // passes and 2147483648 is refused. 2.5 fails the trunc test, and so does NaN, which is
        // unequal to itself.
        if (!d || std::trunc(*d) != *d || *d < static_cast<double>(std::numeric_limits<T>::min()) ||
            *d >= -static_cast<double>(std::numeric_limits<T>::min())) {
            return mismatch(selector, typeName<T>());
        }
        return static_cast<T>(*d);
    } else {
        sim::Result<objc::Ref<objc::Object>> value = objectArgument(argument, selector, objects);
        if (!value) return std::move(value).error();
        keepAlive = std::move(value).value();
        return keepAlive.get();
    }
}

template <class R>
json resultToJson(const R& result, ObjectTable& objects) {
    if constexpr (std::is_same_v<R, id>) {
        return objectToJson(result, objects);
    } else if constexpr (std::is_same_v<R, objc::Ref<objc::Object>>) {
        // The reference keeps a newly made object alive while it is encoded. If encoding gives the
        // object an id, the table's own retain keeps it after this reference is gone.
        return objectToJson(result.get(), objects);
    } else {
        return result;
    }
}

// One typed form of a message: result R and parameters Args (none or one).
template <class R, class... Args>
struct Form {
    // The comparison is exact, with no widening: a method that takes an int is matched by the int
    // form and not by the long one.
    static bool matches(const objc::Signature& signature) {
        return signature == objc::Signature::of<R, Args...>();
    }

    // A form with a parameter dereferences the argument unchecked, so one must be present whenever
    // the signature has a parameter. parseSend supplies one exactly when the selector ends in a
    // colon.
    static sim::Result<json> send(id receiver, SEL sel, const std::string& selector,
                                  const std::optional<Argument>& argument, ObjectTable& objects) {
        if constexpr (sizeof...(Args) == 0) {
            if constexpr (std::is_void_v<R>) {
                objc::send<void>(receiver, sel);
                return json(nullptr);
            } else {
                return resultToJson(objc::send<R>(receiver, sel), objects);
            }
        } else {
            using A = std::tuple_element_t<0, std::tuple<Args...>>;
            // Declared here and not inside convert, so that the object behind the converted
            // pointer outlives the send below.
            objc::Ref<objc::Object> keepAlive;
            Converted<A> value = convert<A>(*argument, selector, objects, keepAlive);
            if (!value) return std::move(value).error();
            if constexpr (std::is_void_v<R>) {
                objc::send<void>(receiver, sel, *value);
                return json(nullptr);
            } else {
                return resultToJson(objc::send<R>(receiver, sel, *value), objects);
            }
        }
    }
};

template <class R>
using FormsOf =
    std::tuple<Form<R>, Form<R, BOOL>, Form<R, id>, Form<R, double>, Form<R, long>, Form<R, int>>;

// An object result may also come as an owning reference (a getter that makes a new object).
using AllForms = decltype(std::tuple_cat(FormsOf<void>{}, FormsOf<BOOL>{}, FormsOf<id>{},
                                         FormsOf<objc::Ref<objc::Object>>{}, FormsOf<double>{},
                                         FormsOf<long>{}, FormsOf<int>{}));

template <std::size_t I = 0>
sim::Result<json> dispatch(const objc::Signature& signature, id receiver, SEL sel,
                           const std::string& selector, const std::optional<Argument>& argument,
                           ObjectTable& objects) {
    if constexpr (I == std::tuple_size_v<AllForms>) {
        return sim::failure("selector " + selector +
                            " has a signature the protocol cannot send: " + signature.pretty());
    } else {
        using F = std::tuple_element_t<I, AllForms>;
        if (F::matches(signature)) return F::send(receiver, sel, selector, argument, objects);
        return dispatch<I + 1>(signature, receiver, sel, selector, argument, objects);
    }
}

// The size test comes first because size() - 4 would wrap around for a shorter selector. The match
// is case-sensitive: "setURL:" takes a URL, "setUrl:" a plain string.
bool takesUrl(const std::string& selector) {
    return selector.size() >= 4 && selector.compare(selector.size() - 4, 4, "URL:") == 0;
}

}  // namespace

// Arrays and dictionaries are written out by value and get no id themselves, but other objects
// nested in them pass through the same function and can get one.
json objectToJson(id object, ObjectTable& objects) {
    if (!object) return nullptr;
    if (auto* text = objc::cast<NSString>(object)) return text->utf8();
    if (auto* number = objc::cast<NSNumber>(object)) {
        // The stored kind picks the JSON type, so a boolean number reads as true and not as 1.
        switch (number->kind()) {
            case NSNumber::Kind::Boolean:
                return number->boolValue();
            case NSNumber::Kind::Integer:
                return number->integerValue();
            case NSNumber::Kind::Real:
                return number->doubleValue();
        }
    }
    if (auto* array = objc::cast<NSArray>(object)) {
        json elements = json::array();
        for (const auto& element : array->objects())
            elements.push_back(objectToJson(element.get(), objects));
        return elements;
    }
    if (auto* dictionary = objc::cast<NSDictionary>(object)) {
        json members = json::object();
        for (const auto& [key, value] : dictionary->entries()) {
            // JSON member names must be strings, so a key is replaced by its description. Keys
            // with equal descriptions share one member, which keeps the last value.
            members[objc::describe(key.get())] = objectToJson(value.get(), objects);
        }
        return members;
    }
    json described = {{"class", class_getName(object_getClass(object))},
                      {"description", objc::describe(object)}};
    // With a full table there is no id to give; the answer still carries the class and
    // description.
    if (std::optional<std::string> objectId = objects.idOf(object)) described["id"] = *objectId;
    return described;
}

sim::Result<objc::Ref<objc::Object>> objectArgument(const Argument& argument,
                                                    const std::string& selector,
                                                    const ObjectTable& objects) {
    using Result = sim::Result<objc::Ref<objc::Object>>;
    struct Visitor {
        const std::string& selector;
        const ObjectTable& objects;
        Result operator()(bool b) const {
            return objc::Ref<objc::Object>(NSNumber::numberWithBool(b));
        }
        // An empty reference is a successful result here: nil means no object, while an unknown id
        // below is an error.
        Result operator()(NilArgument) const { return objc::Ref<objc::Object>(); }
        Result operator()(const std::string& text) const {
            if (!takesUrl(selector)) return objc::Ref<objc::Object>(NSString::string(text));
            objc::Ref<NSURL> url = NSURL::URLWithString(text);
            if (!url) return sim::failure("\"" + text + "\" is not a URL");
            return objc::Ref<objc::Object>(std::move(url));
        }
        Result operator()(double d) const {
            // A double does not remember how it was written, so 3 and 3.0 both become the integer
            // 3, while 2.5 and 1e16 stay doubles. The bound lies just under 2^53, up to which a
            // double represents every whole number exactly, and keeps the cast within int64_t.
            bool integral = std::trunc(d) == d && std::fabs(d) < 9.0e15;
            return objc::Ref<objc::Object>(
                integral ? NSNumber::numberWithInteger(static_cast<std::int64_t>(d))
                         : NSNumber::numberWithDouble(d));
        }
        Result operator()(const ObjectReference& reference) const {
            id object = objects.find(reference.objectId);
            if (!object) return sim::failure("no object " + reference.objectId);
            return objc::Ref<objc::Object>::retain(object);
        }
    };
    return std::visit(Visitor{selector, objects}, argument);
}

// The method is looked up before sending because its recorded signature selects the typed send,
// and so that a missing method becomes an error answer.
sim::Result<json> sendMessage(id receiver, const std::string& selector,
                              const std::optional<Argument>& argument, ObjectTable& objects) {
    SEL sel = sel_registerName(selector);
    const objc::Method* method = objc::lookupMethod(object_getClass(receiver), sel);
    if (!method) {
        return sim::failure(std::string(class_getName(object_getClass(receiver))) +
                            " does not respond to " + selector);
    }
    return dispatch(method->signature, receiver, sel, selector, argument, objects);
}

}  // namespace sim::apps
