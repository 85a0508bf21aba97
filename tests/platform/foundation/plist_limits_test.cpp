// The reader's limits: the stack a read may use, the expansion of shared binary objects, and
// the values libplist would hand over changed.
#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdint>
#include <functional>
#include <string>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/PropertyList.h"
#include "tests/platform/foundation/deep_plists.h"

namespace {

using detail_plists::BinaryObject;
using detail_plists::binaryPlist;

// Runs `work` on a new thread with exactly `stackBytes` of stack and waits for it. A read that
// needed more would overflow the stack and end the test process.
void runOnStackOf(std::size_t stackBytes, const std::function<void()>& work) {
    pthread_attr_t attributes;
    ASSERT_EQ(::pthread_attr_init(&attributes), 0);
    ASSERT_EQ(::pthread_attr_setstacksize(&attributes, stackBytes), 0);
    pthread_t thread;
    auto run = [](void* w) -> void* {
        (*static_cast<const std::function<void()>*>(w))();
        return nullptr;
    };
    const int started =
        ::pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&work));
    ::pthread_attr_destroy(&attributes);
    ASSERT_EQ(started, 0);
    ::pthread_join(thread, nullptr);
}

// How many containers deep the value is (the top one 1, scalars not counted).
std::size_t containerDepth(const objc::Object* value) {
    std::size_t depth = 0;
    while (value) {
        auto* object = const_cast<objc::Object*>(value);
        if (auto* dict = objc::cast<NSDictionary>(object)) {
            value = dict->count() ? dict->entries().front().second.get() : nullptr;
        } else if (auto* list = objc::cast<NSArray>(object)) {
            value = list->count() ? list->objectAtIndex(0) : nullptr;
        } else {
            break;
        }
        ++depth;
    }
    return depth;
}

TEST(PropertyListStack, TheDeepestAcceptedDocumentsReadOnASmallStack) {
#if !defined(__SANITIZE_THREAD__)
    static_assert(foundation::kPropertyListReadStackBytes <= 256 << 10, "any small thread");
#endif
    const std::size_t deepest = foundation::kMaxPropertyListDepth;
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"binary", deepBinaryPlist(deepest)},
        {"XML", deepXmlPlist(deepest, true)},
    };
    for (const auto& c : cases) {
        std::size_t depth = 0;
        runOnStackOf(foundation::kPropertyListReadStackBytes, [&] {
            auto value = foundation::propertyListFromBytes(c.bytes);
            depth = containerDepth(value.get());
            // The tree is freed here too, on the small stack.
        });
        EXPECT_EQ(depth, deepest) << c.what;
    }
}

// A dictionary {"k": array 1}, where array i holds `fanOut` references to array i + 1 and the
// last array `fanOut` references to one `true`: libplist makes fanOut^levels copies of it.
std::string sharedChildren(std::uint64_t fanOut, int levels, const std::string& leaf = "\x09") {
    std::vector<BinaryObject> objects = {{"\xD1", {1, 2}}, {"\x51k", {}}};
    for (int level = 0; level < levels; ++level) {
        const std::uint64_t child = objects.size() + 1;
        std::string marker = fanOut < 15 ? std::string(1, static_cast<char>(0xA0 | fanOut))
                                         : std::string("\xAF\x12");
        if (fanOut >= 15) detail_plists::appendBigEndian(marker, fanOut, 4);
        objects.push_back({marker, std::vector<std::uint64_t>(fanOut, child)});
    }
    objects.push_back({leaf, {}});
    return binaryPlist(objects);
}

TEST(PropertyListExpansion, SharedObjectsCountOncePerReference) {
    const std::uint64_t limit = foundation::kMaxPropertyListExpandedValues;
    // The values libplist makes of sharedChildren(n, 1): the dictionary, its key, the array
    // and n copies of `true`.
    const std::uint64_t fitsExactly = limit - 3;
    struct Case {
        const char* what;
        std::string bytes;
        bool reads;
    };
    const Case cases[] = {
        {"14 references x 7 levels: 105 million values", sharedChildren(14, 7), false},
        {"14 references x 5 levels: 540,000 values", sharedChildren(14, 5), false},
        {"one array sharing a value up to the limit", sharedChildren(fitsExactly, 1), true},
        {"one array sharing a value one past the limit", sharedChildren(fitsExactly + 1, 1), false},
        {"4 references x 3 levels: 85 values", sharedChildren(4, 3), true},
    };
    for (const auto& c : cases) {
        auto value = foundation::propertyListFromBytes(c.bytes);
        EXPECT_EQ(value != nullptr, c.reads) << c.what;
    }
    EXPECT_LE(sharedChildren(14, 7).size(), 352u) << "the document of the kind that took apps down";
}

// A shared value is written out at each of its references, so a document that reads can be far
// larger written: binary when the XML would pass the size limit, none when even binary would.
TEST(PropertyListExpansion, AValueSharedByManyReferencesIsWrittenInAFormThatReadsBack) {
    constexpr std::uint64_t kReferences = 60'000;
    auto shortStrings = foundation::propertyListFromBytes(sharedChildren(kReferences, 1, "\x51x"));
    ASSERT_NE(shortStrings, nullptr);
    EXPECT_GT(foundation::xmlPropertyList(shortStrings.get()).size(),
              foundation::kMaxPropertyListBytes);
    const std::string written = foundation::serializedPropertyList(shortStrings.get());
    EXPECT_TRUE(written.starts_with("bplist00"));
    auto back = foundation::propertyListFromBytes(written);
    ASSERT_NE(back, nullptr) << "what was written reads back";
    EXPECT_TRUE(objc::isEqual(back.get(), shortStrings.get()));

    const std::string hundredCharacters = "\x5F\x10\x64" + std::string(100, 'x');
    auto longStrings =
        foundation::propertyListFromBytes(sharedChildren(kReferences, 1, hundredCharacters));
    ASSERT_NE(longStrings, nullptr);
    EXPECT_EQ(foundation::serializedPropertyList(longStrings.get()), "")
        << "six megabytes that no reader would take back";
}

// XML has no count of values beyond its size: a document that reads as XML may hold more
// values than a binary one may. Its binary form is then refused, never written unreadable.
TEST(PropertyListExpansion, ABinaryFormWithMoreValuesThanAReaderTakesIsNotWritten) {
    std::string xml = "<plist version=\"1.0\"><array>";
    for (std::size_t i = 0; i <= foundation::kMaxPropertyListExpandedValues; ++i) xml += "<true/>";
    xml += "</array></plist>";
    auto many = foundation::propertyListFromBytes(xml);
    ASSERT_NE(many, nullptr) << "the XML reads";
    EXPECT_EQ(foundation::binaryPropertyList(many.get()), "");

    std::string exactly = "<plist version=\"1.0\"><array>";
    for (std::size_t i = 1; i < foundation::kMaxPropertyListExpandedValues; ++i)
        exactly += "<true/>";
    exactly += "</array></plist>";
    auto atTheLimit = foundation::propertyListFromBytes(exactly);
    ASSERT_NE(atTheLimit, nullptr);
    const std::string binary = foundation::binaryPropertyList(atTheLimit.get());
    ASSERT_FALSE(binary.empty()) << "the array and its values: exactly as many as a reader takes";
    EXPECT_NE(foundation::propertyListFromBytes(binary), nullptr) << "and it reads back";
}

// Documents whose values libplist would hand over changed read for what they say (an app may
// consult them), but say so: writing them back would change the file.
TEST(PropertyListExactness, ValuesLibplistWouldChangeAreMarked) {
    auto xml = [](const std::string& value) {
        return "<plist version=\"1.0\"><dict><key>k</key>" + value + "</dict></plist>";
    };
    auto binary = [](const std::string& object) {
        return binaryPlist({{"\xD1", {1, 2}}, {"\x51k", {}}, {object, {}}});
    };
    struct Case {
        const char* what;
        std::string bytes;
        bool exact;
        objc::Ref<objc::Object> value;  // the value read, when exact
    };
    const Case cases[] = {
        {"XML 2^64 - 1", xml("<integer>18446744073709551615</integer>"), true,
         NSNumber::numberWithUnsignedLongLong(UINT64_MAX)},
        {"XML -2^63", xml("<integer>-9223372036854775808</integer>"), true,
         NSNumber::numberWithInteger(INT64_MIN)},
        {"XML -1", xml("<integer> -1 </integer>"), true, NSNumber::numberWithInteger(-1)},
        {"XML the year 1", xml("<date>0001-01-01T00:00:00Z</date>"), true,
         objc::make<NSDate>(-63113904000.0)},
        {"XML the year 9999", xml("<date>9999-12-31T23:59:59Z</date>"), true,
         objc::make<NSDate>(252423993599.0)},
        {"XML -2^63 - 1", xml("<integer>-9223372036854775809</integer>"), false, nullptr},
        {"XML 2^64", xml("<integer>18446744073709551616</integer>"), false, nullptr},
        // Signs and hexadecimal are read exactly; written back they are plain decimal.
        {"XML hexadecimal", xml("<integer>0x10</integer>"), true, NSNumber::numberWithInteger(16)},
        {"XML hexadecimal in capitals", xml("<integer>0XfF</integer>"), true,
         NSNumber::numberWithInteger(255)},
        {"XML a plus sign", xml("<integer>+1</integer>"), true, NSNumber::numberWithInteger(1)},
        {"XML a negative hexadecimal", xml("<integer>-0x10</integer>"), true,
         NSNumber::numberWithInteger(-16)},
        {"XML hexadecimal past 64 bits", xml("<integer>0x10000000000000000</integer>"), false,
         nullptr},
        {"XML a sign alone", xml("<integer>+</integer>"), false, nullptr},
        {"XML 0x alone", xml("<integer>0x</integer>"), false, nullptr},
        {"XML digits then letters", xml("<integer>12abc</integer>"), false, nullptr},
        {"XML a date with a fraction", xml("<date>2001-01-01T00:00:00.5Z</date>"), false, nullptr},
        {"binary 2^64 - 1", binary("\x14" + std::string(8, '\0') + std::string(8, '\xff')), true,
         NSNumber::numberWithUnsignedLongLong(UINT64_MAX)},
        {"binary 2^64 (past 64 bits)",
         binary(std::string("\x14\0\0\0\0\0\0\0\x01", 9) + std::string(8, '\0')), false, nullptr},
        {"binary a lone high surrogate", binary(std::string("\x62\x00\x41\xd8\x00", 5)), false,
         nullptr},
        {"binary a lone low surrogate", binary(std::string("\x61\xdc\x00", 3)), false, nullptr},
        {"binary a surrogate pair", binary(std::string("\x62\xd8\x3c\xdf\x19", 5)), true,
         NSString::string("\xf0\x9f\x8c\x99")},
        {"binary a date in 2100 with a fraction",
         binary(std::string("\x33\x41\xe7\x46\xd1\xd0\x10\x00\x00", 9)), true,
         objc::make<NSDate>(3124137600.5)},
    };
    for (const auto& c : cases) {
        auto content = foundation::propertyListContentFromBytes(c.bytes);
        auto* dict = objc::cast<NSDictionary>(content.value.get());
        ASSERT_TRUE(dict) << c.what;
        EXPECT_EQ(content.everyValueExact, c.exact) << c.what;
        if (c.value) {
            EXPECT_TRUE(objc::isEqual(dict->objectForKey("k"), c.value))
                << c.what << ": " << objc::describe(dict->objectForKey("k"));
        }
    }
}

}  // namespace
