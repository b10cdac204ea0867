#pragma once
// The loop that runs commands, whatever road they come by (a shell's descriptor, standard input, a file a program is
// given, a file run by "source"): lines from the line reader (korvel_cmd_lines.h) run one by one, and each command's
// answer reaches the answers whole, followed by a line end when it has none of its own, so that a value printed by
// "get" is not run together with the next answer. What the command made the library log is written after it.
//
// Thread contract: any thread but the audio thread; the loop is the thread's command place (korvel_cmd_place.h)
// while it runs.

#include "sampler/src/shell/korvel_cmd.h"

#include <string>
#include <string_view>

namespace korvel_cmd {

// Runs the lines read from in as commands of handler, answering into answers, until a quit, the end of the input,
// or a refusal: a line the reader refuses, or a command that ended the loop (CommandPlace::refuse). Input names the
// input in the lines said of it. Returns how many lines failed, a refused one included, with refusal saying why the
// loop ended early (else empty); -1 when the loop could not be set up (no memory).
int runCommandLines(korvel_cmd_handler_t* handler, int in, std::string_view input, korvel_ostream_t answers,
                    std::string& refusal);

} // namespace korvel_cmd
