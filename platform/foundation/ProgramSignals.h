#pragma once
// How a program's process meets signals, set once at the start of its main().
//
// A write into a pipe or socket whose reader has gone, or past the file size limit, fails with an error (EPIPE,
// EFBIG) that its writer reports, instead of ending the process without a word: SIGPIPE and SIGXFSZ are ignored.
//
// SIGINT, SIGTERM and SIGHUP are taken by a thread of their own, so that they reach the program whatever its other
// threads do. Each ends the process as it would have by default (killed by that signal), unless the program has said
// how to stop cleanly (setTerminationHandler): then the first one calls the handler, and a second ends the process.
// A program that waits where it cannot look at a stop request (an open of a device that may never answer, marked by
// an UnstoppableWait) is ended at once all the same. A signal ignored when the program started stays ignored.

#include <spawn.h>

#include <functional>

namespace foundation {

// Main thread, first thing in main(), before any other thread is made (threads inherit the blocked signals).
void takeProgramSignals();

// From now on the first termination signal calls stop on the signal thread instead of ending the process; null: the
// signals end the process again. stop must return soon and must not call setTerminationHandler. Once this returns,
// the handler it replaced is not running and will not be called. Any thread.
void setTerminationHandler(std::function<void()> stop);

// The first termination signal that arrived (SIGINT, SIGTERM or SIGHUP), or 0 before one did: a program stopped by
// its handler ends with the status a shell gives a process that signal killed, 128 plus its number. Any thread.
int terminationSignal();

// Marks a call that may wait without end while the program cannot look at a stop request: while one exists, a
// termination signal ends the process at once; one that came before it ends the process as it is made. Any thread.
class UnstoppableWait {
public:
    UnstoppableWait();
    ~UnstoppableWait();
    UnstoppableWait(const UnstoppableWait&) = delete;
    UnstoppableWait& operator=(const UnstoppableWait&) = delete;
};

// Gives a process spawned with attributes the signals as this program found them: the blocked set it started with,
// and the default action for what takeProgramSignals ignores. Call after posix_spawnattr_init.
void restoreStartSignals(posix_spawnattr_t& attributes);

}  // namespace foundation
