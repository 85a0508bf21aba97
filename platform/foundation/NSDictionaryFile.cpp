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
    support::FileDescriptor file(
        ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    return file.valid() && support::writeAll(file.get(), bytes) && file.close();
}

}  // namespace

objc::Ref<NSDictionary> NSDictionary::dictionaryWithContentsOfFile(std::string_view devicePath) {
    auto file = device::hostPath(devicePath);
    if (!file) return nullptr;
    auto value = propertyListFromFile(*file);
    return objc::Ref<NSDictionary>::retain(objc::cast<NSDictionary>(value.get()));
}

objc::Ref<NSMutableDictionary> NSMutableDictionary::dictionaryWithContentsOfFile(
    std::string_view devicePath) {
    auto read = NSDictionary::dictionaryWithContentsOfFile(devicePath);
    return read ? dictionaryWithDictionary(read) : nullptr;
}

bool NSDictionary::writeToFile(std::string_view devicePath, bool atomically) const {
    auto file = device::hostPath(devicePath);
    if (!file) return false;
    std::string xml = xmlPropertyList(this);
    if (xml.empty()) return false;
    // The device's answer is a plain yes or no; why a write failed is not kept.
    return atomically ? !support::writeFileAtomically(*file, xml, {}, detail::fileWriteCalls())
                      : writeFileInPlace(*file, xml);
}

}  // namespace foundation
