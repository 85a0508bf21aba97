// duskveil openurl URL: the booted device hands the URL to the app that claims its scheme,
// launching it when it is not running, as `simctl openurl` does.
#include <cstdio>
#include <string>

#include "sim/live/app_link.h"
#include "sim/live/url_opening.h"
#include "tools/commands/command.h"

namespace tools {

void addOpenUrlCommand(CLI::App& app) {
    auto url = std::make_shared<std::string>();
    CLI::App* openurl = app.add_subcommand(
        "openurl", "Open a URL in the app that claims its scheme (launched if not running)");
    openurl->add_option("URL", *url, "The URL, e.g. mailto:help@example.com")->required();
    setExample(*openurl, "duskveil openurl 'mailto:help@example.com?subject=Hello'");
    setAction(*openurl, {}, [url]() -> Outcome {
        Result<sim::live::OpenedURL> opened = sim::live::openURLOnDevice(*url, "openurl");
        if (!opened) return std::move(opened).error();
        std::printf("opened %s in %s (%s, pid %d%s)\n", url->c_str(), opened->app.name.c_str(),
                    opened->app.bundleId.c_str(), opened->pid,
                    opened->launched ? ", launched for it" : "");
        return kSuccess;
    });
}

}  // namespace tools
