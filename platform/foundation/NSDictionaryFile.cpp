// NSDictionary's file operations: initWithContentsOfFile:, dictionaryWithContentsOfFile: and
// writeToFile:atomically:, on device paths.
#include "platform/device/device_root.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/PropertyList.h"

namespace foundation {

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
    return atomically ? detail::writeFileAtomically(*file, xml)
                      : detail::writeFileInPlace(*file, xml);
}

}  // namespace foundation
