// The console's HTTP API, which its page uses and scripts may use:
//   GET  /api/device                        apps, maps with class and look, settings rows
//   GET  /api/pages/NAME                    a linked Settings page's rows ("my_tweaks")
//   GET  /api/apps/BUNDLE_ID/screenshot.png[?scale=1|2|3] the app's screen as its next frame draws
//   it GET  /api/log?limit=N                   the newest events of the device's log, newest first
//   GET  /api/events                        Server-Sent Events, one per device event (JSON)
//   POST /api/settings/KEY                  body "true" or "false": the switch with that key
//   POST /api/tap[?page=NAME]               body a row's label: its action
//   POST /api/noctis                        body "on", "off" or "absent"
//   POST /api/apps/BUNDLE_ID/restart        the app ended and started again through backboardd
// The event stream is the server's own (it stays open); every other route is answered here,
// on a device worker, since each may wait on an app or the Settings app.
#pragma once

#include <string>

#include "sim/console/http_message.h"

namespace sim::console {

class DeviceAccess;

// The answer to an API request (a path under /api/): its reply, 404 for no such route.
HttpReply answerApi(const HttpRequest& request, DeviceAccess& device);

// Every refusal and failure of the console's answers: {"error": message} with the status.
HttpReply errorReply(int status, const std::string& message);

}  // namespace sim::console
