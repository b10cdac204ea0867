#pragma once
// What the layers print straight to the process's standard output (the synthesizer library's progress texts and
// dumps) kept out of a program's own standard output, which then carries only what the program itself writes there.
//
// Threads: the main thread, before other threads print.

#include <cstdio>

namespace foundation {

// Points the process's standard output at the descriptor to (which stays open, and the caller's) and returns a stream
// on the standard output as it was, for the program's own output; nullptr, with nothing changed, when that cannot be
// done. From then on the C stream stdout is written line by line, so that what the layers print keeps its place among
// other lines written to the same place.
std::FILE* divertStandardOutput(int to);

// Ends a line the layers left open on the diverted stdout, so that what follows begins a line of its own.
void endDivertedLine();

}  // namespace foundation
