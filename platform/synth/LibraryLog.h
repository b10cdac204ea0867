#pragma once

namespace synth {

// Sends what the synthesizer library logs (its warnings about a damaged bank, say) into the system's log, with the
// library's own wording, instead of straight to standard error, so that a program's log settings (-v and the like)
// govern it as they govern every other layer. Once per process; later calls do nothing. Control thread.
void routeLibraryLog();

}  // namespace synth
