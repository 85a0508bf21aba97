/*
 * Routes a URL to an app in steps that each need the one before: take the scheme, find the app
 * claiming it, make sure that app runs, hand it the URL, then log the opening. A failure before
 * the log step returns at once with its error, so the log holds only URLs that an app was handed
 * successfully.
 */
#include "sim/live/url_opening.h"

#include <algorithm>
#include <cctype>

#include "sim/live/app_link.h"
#include "sim/log/event_log.h"

namespace sim::live {

namespace {

std::string lower(std::string text) {
    // The parameter is an unsigned char because std::tolower is undefined for negative values,
    // which a plain char can hold for bytes past ASCII.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

std::optional<std::string> schemeOf(const std::string& url) {
    std::size_t colon = url.find(':');
    if (colon == std::string::npos) return std::nullopt;
    std::string scheme = url.substr(0, colon);
    if (!isUrlScheme(scheme)) return std::nullopt;
    return scheme;
}

std::optional<SimulatedApp> appClaiming(const std::string& scheme) {
    const std::string wanted = lower(scheme);
    for (SimulatedApp& app : installedApps()) {
        for (const std::string& claimed : app.urlSchemes) {
            if (lower(claimed) == wanted) return std::move(app);
        }
    }
    return std::nullopt;
}

Result<OpenedURL> openURLOnDevice(const std::string& url, const std::string& by) {
    std::optional<std::string> scheme = schemeOf(url);
    if (!scheme) return failure("'" + url + "' has no URL scheme");
    std::optional<SimulatedApp> app = appClaiming(*scheme);
    if (!app) return failure("no installed app handles URLs of scheme " + *scheme + ":");

    OpenedURL opened{*app, 0, false};
    // backboardd takes one request a connection.
    Result<nlohmann::json> running = askBackboardd("apps");
    if (!running) return std::move(running).error();
    opened.pid = hostedPid(*running, app->bundleId);
    // A pid of 0 stands for an app that is not running, so only then is a launch asked for.
    if (opened.pid == 0) {
        Result<nlohmann::json> launched = askBackboarddAbout("launch", app->bundleId);
        if (!launched) return std::move(launched).error();
        opened.pid = launched->value("pid", 0);
        opened.launched = true;
    }
    // An app launched just above is left running when this request fails. A failure to write the
    // log entry afterwards is ignored, since the URL has been delivered by then.
    if (Result<nlohmann::json> taken = askApp(app->bundleId, "openurl " + quoted(url)); !taken)
        return std::move(taken).error();
    (void)log::appendEvent(log::kind::kUrlOpened,
                           {{"app", app->bundleId}, {"pid", opened.pid}, {"url", url}, {"by", by}});
    return opened;
}

}  // namespace sim::live
