/*
 * Writes the program's own one-line messages. Each first drains the main queue and ends any held
 * run of repeated log lines, then prints the text made printable: errors and warnings go to
 * standard error, status lines to the output the log kept.
 */
#include "Orvo_Tunedeck/app/ProgramMessages.h"

#include <cstdio>

#include "Orvo_Tunedeck/app/ProgramLog.h"
#include "filewriter/printable.h"
#include "filewriter/shown_output.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/ExitStatus.h"

namespace {

void writeLine(const char* kind, const std::string& text) {
    // Log lines queued before the message are printed first, so that the message closes what the log shows.
    dispatch::MainQueue::shared().drain();
    // Prints the held "(the line above came N more times)" count before this message, so the count
    // still follows the line it belongs to.
    endRepeatedLogLines();
    filewriter::print(stderr, "%s: %s: %s\n", kProgramName, kind, filewriter::printable(text).c_str());
    std::fflush(stderr);
}

}  // namespace

int reportError(const std::string& text) {
    writeLine("error", text);
    return foundation::kExitFailed;
}

void reportWarning(const std::string& text) { writeLine("warning", text); }

void reportStatus(const std::string& text) {
    dispatch::MainQueue::shared().drain();
    endRepeatedLogLines();
    filewriter::print(programOutput(), "%s: %s\n", kProgramName, filewriter::printable(text).c_str());
    std::fflush(programOutput());
}
