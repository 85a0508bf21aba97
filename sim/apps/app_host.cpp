#include "sim/apps/app_host.h"

#include <stdlib.h>
#include <sys/prctl.h>

#include "platform/device/device_root.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSString.h"
#include "platform/substrate/loader.h"
#include "sim/apps/app_services.h"
#include "sim/apps/line_reader.h"
#include "sim/apps/protocol/command_parser.h"
#include "sim/apps/protocol_session.h"
#include "sim/device/process_table.h"
#include "sim/device/simulated_apps.h"
#include "sim/maps/map_classes.h"

namespace sim::apps {

namespace {

// Frameworks the app loads only when it first needs one of their classes.
std::vector<std::string> onDemandFrameworksOf(const NSBundle* bundle) {
    std::vector<std::string> paths;
    if (!bundle) return paths;
    if (auto* list =
            objc::cast<NSArray>(bundle->infoDictionary()->objectForKey(kOnDemandFrameworksKey))) {
        for (const auto& element : list->objects()) {
            if (auto* path = objc::cast<NSString>(element.get())) paths.push_back(path->utf8());
        }
    }
    return paths;
}

void serve(ProtocolSession& session, int inputFd, std::FILE* output) {
    LineReader reader(inputFd, kMaxLineLength);
    while (std::optional<LineReader::Line> line = reader.next()) {
        std::string answer = line->tooLong ? R"({"ok":false,"error":"the line is too long"})"
                                           : session.answerLine(line->text);
        std::fputs(answer.c_str(), output);
        std::fputc('\n', output);
        std::fflush(output);
        if (session.quitRequested()) return;
    }
}

}  // namespace

int runAppHost(const std::string& bundleId, int inputFd, std::FILE* output) {
    std::optional<SimulatedApp> app = findInstalledApp(bundleId);
    if (!app) {
        std::fprintf(stderr, "launch: no installed app has bundle identifier %s\n",
                     bundleId.c_str());
        return 1;
    }
    // Before anything asks for the main bundle: it is read once and kept.
    ::setenv(foundation::kMainBundleVariable, app->devicePath().c_str(), 1);
    ::prctl(PR_SET_NAME, app->name.substr(0, 15).c_str(), 0, 0, 0);

    if (!sim::maps::registerMapClasses(app->mapClasses)) {
        std::fprintf(stderr,
                     "launch: %s carries a map class that the simulated device does not know\n",
                     app->devicePath().c_str());
        return 1;
    }
    // Every app links UIKit: filters that name it match every app.
    substrate::loadMatchingLibraries(substrate::currentProcess({"com.apple.UIKit"}));

    auto record = ProcessRecord::create(*device::hostPath(device::kRunFolder), app->name);
    if (!record) {
        std::fprintf(stderr, "launch: cannot record %s in the device's process table\n",
                     app->name.c_str());
        return 1;
    }
    ProtocolSession session(appServices(onDemandFrameworksOf(NSBundle::mainBundle())));
    serve(session, inputFd, output);
    return 0;
}

}  // namespace sim::apps
