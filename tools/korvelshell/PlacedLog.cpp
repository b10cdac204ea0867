/*
 * Installs one log function for the library's panic, error and warning levels. It formats each
 * line with the library's own formatter and appends where the running command was read.
 */
#include "tools/korvelshell/PlacedLog.h"

#include "filewriter/shown_output.h"
#include "sampler/src/shell/korvel_cmd_place.h"
#include "sampler/src/sys/korvel_sys.h"

#include <cstdio>
#include <string>

namespace korvelshell {
namespace {

void writePlacedLine(int level, const char* message, void*)
{
    char line[KORVEL_LOG_LINE_SIZE];
    // A line the formatter rejects is dropped.
    if (!korvel_log_line(level, message, line, sizeof line)) {
        return;
    }
    const std::string place = korvel_cmd::placeOfCommand();
    filewriter::put(stderr, std::string(line) + (place.empty() ? "" : " (" + place + ")") + "\n");
    // Flushing after each line keeps the log in step with the other output.
    std::fflush(stderr);
}

} // namespace

void placeLibraryLog()
{
    for (const int level : {KORVEL_PANIC, KORVEL_ERR, KORVEL_WARN}) {
        korvel_set_log_function(level, writePlacedLine, nullptr);
    }
}

} // namespace korvelshell
