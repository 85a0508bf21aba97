// NSDictionary's file operations: initWithContentsOfFile:, dictionaryWithContentsOfFile: and
// writeToFile:atomically:, on device paths.
#include <fcntl.h>

#include "platform/device/device_root.h"
#include "platform/foundation/FileWriteCalls.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/PropertyList.h"
#include "support/atomic_write.h"
#include "support/file_descriptor.h"

namespace foundation {

namespace {

// writeToFile:atomically:NO replaces the content in place: a reader may see a part of it.
bool writeFileInPlace(const std::filesystem::path& target, std::string_view bytes) {
    // O_TRUNC empties the file before the first byte is written, so a failed write leaves it empty
    // or cut short. The result of close counts too, since some write errors are reported only
    // there.
    support::FileDescriptor file(
        ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    return file.valid() && support::writeAll(file.get(), bytes) && file.close();
}

}  // namespace

objc::Ref<NSDictionary> NSDictionary::dictionaryWithContentsOfFile(std::string_view devicePath) {
    auto file = device::hostPathText(devicePath);
    if (!file) return nullptr;
    auto value = propertyListFromFile(*file);
    // The result takes its own reference, because value gives up its own on return.
    return objc::Ref<NSDictionary>::retain(objc::cast<NSDictionary>(value.get()));
}

objc::Ref<NSMutableDictionary> NSMutableDictionary::dictionaryWithContentsOfFile(
    std::string_view devicePath) {
    auto read = NSDictionary::dictionaryWithContentsOfFile(devicePath);
    // Only the top level becomes a mutable copy; nested values are the objects that were read.
    return read ? dictionaryWithDictionary(read) : nullptr;
}

NSMutableDictionary::ContentsToRewrite NSMutableDictionary::contentsToRewriteFile(
    std::string_view devicePath) {
    // Makes the refusals: the dictionary is empty because the content could not be taken over, so
    // a caller that ignored mayReplace would overwrite the file with next to nothing.
    auto keep = [](std::string why) {
        return ContentsToRewrite{dictionary(), false, std::move(why)};
    };
    auto file = device::hostPathText(devicePath);
    if (!file) return keep("not a path of the device");
    PropertyListFile read = readPropertyListFile(*file);
    switch (read.status) {
        case PropertyListFileStatus::Missing:
        case PropertyListFileStatus::NotAPropertyList:
            return {dictionary(), true, {}};
        case PropertyListFileStatus::BeyondLimits:
            // Kept apart from NotAPropertyList, because the file may hold real settings that only
            // this reader turns down.
            return keep(
                "the file is a property list this reader refuses for its own limits or "
                "encodings (nested past " +
                std::to_string(kMaxPropertyListDepth) +
                ", too many values, or bytes that are no text of the encoding they show)");
        case PropertyListFileStatus::Unreadable:
            return keep("the file cannot be read (permission, an I/O error, or larger than " +
                        std::to_string(kMaxPropertyListBytes) + " bytes)");
        case PropertyListFileStatus::Read:
            break;
    }
    // The cast comes before the exactness test, so a list whose top is, say, an array may be
    // replaced even when it holds an inexact value.
    auto* found = objc::cast<NSDictionary>(read.content.value.get());
    if (!found) return {dictionary(), true, {}};  // a property list, but no dictionary
    if (!read.content.everyValueExact)
        return keep("the file holds a value that writing it back would change");
    return {dictionaryWithDictionary(found), true, {}};
}

bool NSDictionary::writeToFile(std::string_view devicePath, bool atomically) const {
    auto file = device::hostPath(devicePath);
    if (!file) return false;
    std::string bytes = serializedPropertyList(this);
    // Empty output counts as failure. Returning before either way of writing leaves the target
    // untouched, whereas opening it in place would already have emptied it.
    if (bytes.empty()) return false;
    // The device's answer is a plain yes or no; why a write failed is not kept.
    return atomically
               ? support::writeFileAtomically(*file, bytes, {}, detail::fileWriteCalls()).ok()
               : writeFileInPlace(*file, bytes);
}

}  // namespace foundation
