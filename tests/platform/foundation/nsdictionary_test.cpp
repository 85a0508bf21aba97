// NSDictionary's lookups against the definition they keep: a key matches a held key that is
// isEqual: to it, entries stay in the order their keys were first set. Keys of every sort a
// dictionary meets (strings, a string of a subclass the runtime made by name, numbers equal
// across their kinds, objects equal by value whose hashes all collide, objects equal only to
// themselves), across the sizes searched in order and those kept in a table.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"

namespace {

using objc::Object;
using objc::Ref;

// Equal by value, every instance hashing alike: lookups must go past colliding entries.
class CollidingKey : public objc::NSObject {
  public:
    explicit CollidingKey(int value) : value_(value) {}
    bool isEqual(const Object* other) const override {
        auto* key = dynamic_cast<const CollidingKey*>(other);
        return key && key->value_ == value_;
    }
    std::size_t hash() const override { return 7; }
    std::string description() const override { return "colliding " + std::to_string(value_); }

  private:
    int value_;
};

// A string whose class is a subclass of NSString made by name, with no C++ type of its own.
Ref<Object> subclassString(const std::string& text) {
    static Class cls = objc::registerClass("DictionaryTestString", NSString::staticClass());
    return objc::make<NSString>(text, cls);
}

// A fresh key equal to the `index`-th key of the pool (never the same object), so that lookups
// go by equality, not identity.
Ref<Object> poolKey(int index) {
    const int kind = index % 6;
    const int value = index / 6;
    switch (kind) {
        case 0:
        case 1:
            return NSString::string("key-" + std::to_string(index));
        case 2:
            return subclassString("sub-" + std::to_string(value));
        case 3:
            // Integers, and their equal reals at odd values: one key, two spellings.
            if (value % 2) return NSNumber::numberWithDouble(static_cast<double>(value));
            return NSNumber::numberWithInteger(value);
        case 4:
            return objc::make<CollidingKey>(value);
        default:
            return nullptr;  // identity keys are made once, below
    }
}

// What the dictionary should hold: entries in first-set order, matched by isEqual: alone.
struct Model {
    std::vector<std::pair<Ref<Object>, Ref<Object>>> entries;

    std::ptrdiff_t find(const Object* key) const {
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (objc::isEqual(key, entries[i].first)) return static_cast<std::ptrdiff_t>(i);
        }
        return -1;
    }
    void set(Ref<Object> key, Ref<Object> value) {
        if (auto at = find(key); at >= 0) {
            entries[static_cast<std::size_t>(at)].second = std::move(value);
        } else {
            entries.emplace_back(std::move(key), std::move(value));
        }
    }
    void remove(const Object* key) {
        if (auto at = find(key); at >= 0) entries.erase(entries.begin() + at);
    }
};

void expectHolds(const NSDictionary& dict, const Model& model, const std::vector<Ref<Object>>& keys,
                 const std::string& when) {
    ASSERT_EQ(dict.count(), model.entries.size()) << when;
    for (std::size_t i = 0; i < model.entries.size(); ++i) {
        EXPECT_EQ(dict.entries()[i].first.get(), model.entries[i].first.get()) << when << " #" << i;
        EXPECT_EQ(dict.entries()[i].second.get(), model.entries[i].second.get()) << when;
    }
    for (const Ref<Object>& key : keys) {
        const auto at = model.find(key);
        const Object* expected =
            at < 0 ? nullptr : model.entries[static_cast<std::size_t>(at)].second;
        EXPECT_EQ(dict.objectForKey(key.get()), expected) << when << ": " << objc::describe(key);
        if (auto* text = objc::cast<NSString>(key.get())) {
            EXPECT_EQ(dict.objectForKey(text->utf8()), expected)
                << when << ": by text " << text->utf8();
        }
    }
}

TEST(NSDictionary, LookupsFollowEqualityAcrossEverySizeAndKindOfKey) {
    constexpr int kPool = 96;
    std::vector<Ref<Object>> identities;
    for (int i = 0; i < kPool / 6; ++i) identities.push_back(objc::make<objc::NSObject>());
    auto keyAt = [&](int index) {
        Ref<Object> key = poolKey(index);
        return key ? key : identities[static_cast<std::size_t>(index / 6)];
    };
    std::vector<Ref<Object>> probes;  // fresh equal keys, plus texts of strings never set
    for (int i = 0; i < kPool; ++i) probes.push_back(keyAt(i));
    probes.push_back(NSString::string("never set"));
    probes.push_back(NSNumber::numberWithBool(true));  // equal to the integer 1
    probes.push_back(objc::make<CollidingKey>(1000));

    std::mt19937 random(27);
    for (int round = 0; round < 3; ++round) {
        auto dict = NSMutableDictionary::dictionary();
        Model model;
        // Grows past the in-order sizes and through several tables, then shrinks back.
        const int steps = 400;
        for (int step = 0; step < steps; ++step) {
            const bool growing = step < steps * 3 / 4;
            const int index = static_cast<int>(random() % kPool);
            const std::string when = "round " + std::to_string(round) + " step " +
                                     std::to_string(step) + " key " + std::to_string(index);
            // Mostly sets while growing, mostly removals after.
            const bool set = (random() % 4 != 0) == growing;
            Ref<Object> key = keyAt(index);
            if (set) {
                auto value = NSNumber::numberWithInteger(step);
                dict->setObject(value, key);
                model.set(key, value);
            } else {
                dict->removeObjectForKey(key);
                model.remove(key);
            }
            if (step % 7 == 0 || step == steps - 1) {
                expectHolds(*dict, model, probes, when);
                if (::testing::Test::HasFailure()) return;
            }
        }
        EXPECT_TRUE(objc::isEqual(NSMutableDictionary::dictionaryWithDictionary(dict), dict));
    }
}

TEST(NSDictionary, ALaterEntryOfTheSameKeyReplacesTheValueInTheFirstPlace) {
    for (const std::size_t size : {std::size_t{3}, std::size_t{40}}) {
        std::vector<NSDictionary::Entry> entries;
        for (std::size_t i = 0; i < size; ++i)
            entries.emplace_back(NSString::string("k" + std::to_string(i)),
                                 NSNumber::numberWithInteger(static_cast<std::int64_t>(i)));
        entries.emplace_back(NSString::string("k1"), NSNumber::numberWithInteger(-1));
        entries.emplace_back(NSNumber::numberWithDouble(5.0), NSNumber::numberWithInteger(-5));
        entries.emplace_back(NSNumber::numberWithInteger(5), NSNumber::numberWithInteger(-6));
        const auto copied = NSDictionary::dictionaryWithEntries(entries);
        auto moved = entries;
        const auto taken = NSDictionary::dictionaryWithEntries(std::move(moved));
        for (const NSDictionary* dict : {copied.get(), taken.get()}) {
            ASSERT_EQ(dict->count(), size + 1) << size;
            auto* first = objc::cast<NSString>(dict->entries()[1].first.get());
            ASSERT_TRUE(first);
            EXPECT_EQ(first->utf8(), "k1");
            auto* replaced = objc::cast<NSNumber>(dict->objectForKey("k1"));
            ASSERT_TRUE(replaced);
            EXPECT_EQ(replaced->integerValue(), -1);
            auto* number = objc::cast<NSNumber>(dict->objectForKey(NSNumber::numberWithInteger(5)));
            ASSERT_TRUE(number);
            EXPECT_EQ(number->integerValue(), -6);
            EXPECT_EQ(dict->entries().back().first->isa(), NSNumber::staticClass());
            EXPECT_FALSE(dict->objectForKey("k" + std::to_string(size)));
        }
    }
}

}  // namespace
