// The console's HTTP API, which its page uses and scripts may use:
//   GET  /api/device                        apps, maps with class and look, settings rows
//   GET  /api/pages/NAME                    a linked Settings page's rows ("my_tweaks")
//   GET  /api/apps/BUNDLE_ID/screenshot.png the app's screen as its next frame draws it
//   GET  /api/log?limit=N                   the newest events of the device's log, newest first
//   GET  /api/events                        Server-Sent Events, one per device event (JSON)
//   POST /api/settings/KEY                  body "true" or "false": the switch with that key
//   POST /api/tap[?page=NAME]               body a row's label: its action
//   POST /api/noctis                        body "on", "off" or "absent"
#pragma once

#include <string>

namespace httplib {
class Server;
struct Response;
}  // namespace httplib

namespace sim::console {

class DeviceAccess;
class EventHub;

void installApiRoutes(httplib::Server& http, DeviceAccess& device, EventHub& events);

// Every refusal and failure of the console's answers: {"error": message} with the status.
void sendError(httplib::Response& response, int status, const std::string& message);

}  // namespace sim::console
