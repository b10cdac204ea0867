/*
 * Installs, once per process, one callback for four library log levels that formats each message
 * in the library's wording and writes it to the system log.
 */
#include "platform/synth/LibraryLog.h"

#include <mutex>

#include "platform/foundation/Log.h"
#include "sampler/src/sys/korvel_sys.h"

namespace synth {
namespace {

void writeLibraryLine(int level, const char* message, void*) {
    char line[KORVEL_LOG_LINE_SIZE];
    // Nothing is written when korvel_log_line returns false.
    if (korvel_log_line(level, message, line, sizeof line)) foundation::writeLogLine(line);
}

}  // namespace

void routeLibraryLog() {
    static std::once_flag once;
    std::call_once(once, [] {
        korvel_log_config();
        for (const int level : {KORVEL_PANIC, KORVEL_ERR, KORVEL_WARN, KORVEL_INFO})
            korvel_set_log_function(level, writeLibraryLine, nullptr);
    });
}

}  // namespace synth
