// Plays the settings panel for the injector's process tests: sets the keys given as
// KEY=yes|no in the shared settings file (read afresh, written whole and atomically), then
// posts the change notification. Exits 0 when the file was written.
#include <cstdio>
#include <string>

#include "injector/Duskveil.h"
#include "platform/corefoundation/CFNotificationCenter.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSNumber.h"

int main(int argc, char** argv) {
    using namespace duskveil;
    auto settings = NSMutableDictionary::dictionaryWithContentsOfFile(kSettingsPath);
    if (!settings) settings = NSMutableDictionary::dictionary();
    for (int i = 1; i < argc; ++i) {
        std::string assignment = argv[i];
        auto equals = assignment.find('=');
        if (equals == std::string::npos) {
            std::fprintf(stderr, "settings_writer: expected KEY=yes|no, got %s\n", argv[i]);
            return 2;
        }
        settings->setObject(NSNumber::numberWithBool(assignment.substr(equals + 1) == "yes"),
                            assignment.substr(0, equals));
    }
    if (!settings->writeToFile(kSettingsPath, true)) {
        std::fprintf(stderr, "settings_writer: cannot write the settings file\n");
        return 1;
    }
    CFNotificationCenterPostNotification(CFNotificationCenterGetDarwinNotifyCenter(),
                                         NSString::string(kSettingsChangedNotification), nullptr,
                                         nullptr, true);
    return 0;
}
