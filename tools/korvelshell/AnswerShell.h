#pragma once
// The command loop of korvelshell: the library's shell loop, except that every answer reaches standard output as a
// whole line, so that a value printed by "get" is not run together with the next answer.

#include "sampler/src/shell/korvel_cmd.h"

#include <string>

namespace korvelshell {

// Runs the lines read from in (sampler/src/shell/korvel_cmd_lines.h: of any length up to its limit, each checked as
// text) as commands of handler until a quit or the end of input, and writes each command's answer to out, followed
// by a line end when it has none of its own. A line the reader refuses ends the run with refusal saying why, naming
// the input as input names it; else refusal is empty. Returns how many lines failed, or -1 when the loop could not
// be set up.
int runAnswerShell(korvel_cmd_handler_t* handler, int in, int out, const std::string& input, std::string& refusal);

} // namespace korvelshell
