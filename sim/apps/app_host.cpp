/*
 * Starts an app, then answers its input line by line through one session; a failed start returns
 * its error before any input is read.
 */
#include "sim/apps/app_host.h"

#include "sim/apps/app_services.h"
#include "sim/apps/app_start.h"
#include "sim/apps/protocol/command_parser.h"
#include "sim/apps/protocol_session.h"
#include "sim/ipc/line_reader.h"

namespace sim::apps {

namespace {

void serve(ProtocolSession& session, int inputFd, std::FILE* output) {
    ipc::LineReader reader(inputFd, kMaxLineLength);
    while (std::optional<ipc::LineReader::Line> line = reader.next()) {
        // An overlong line still gets an answer, keeping one answer per line.
        std::string answer =
            line->tooLong ? std::string(kLineTooLongAnswer) : session.answerLine(line->text);
        std::fputs(answer.c_str(), output);
        std::fputc('\n', output);
        // Flushed each time so a waiting client sees its answer before sending more.
        std::fflush(output);
        if (session.quitRequested()) return;
    }
}

}  // namespace

Status runAppHost(const std::string& bundleId, int inputFd, std::FILE* output) {
    Result<StartedApp> started = startApp(bundleId);
    if (!started) return std::move(started).error();
    ProtocolSession session(appServices(started->onDemandFrameworks));
    serve(session, inputFd, output);
    return {};
}

}  // namespace sim::apps
