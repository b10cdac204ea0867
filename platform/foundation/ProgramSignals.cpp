/*
 * Sets up how the process meets signals. SIGPIPE and SIGXFSZ become ignored, and SIGINT, SIGTERM
 * and SIGHUP are blocked and collected by a detached thread that calls sigwait. That thread either
 * calls the registered handler or ends the process by the signal itself. The handler (under
 * handlerMutex), the waits count and stopRequested are shared with setTerminationHandler and
 * UnstoppableWait. startMask and changedDisposition record what takeProgramSignals found or
 * changed, and restoreStartSignals reads them, so it must run after takeProgramSignals.
 */
#include "platform/foundation/ProgramSignals.h"

#include "platform/foundation/ExitStatus.h"

#include <pthread.h>
#include <signal.h>

#include <array>
#include <csignal>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace foundation {

namespace {

constexpr std::array kTerminationSignals{SIGINT, SIGTERM, SIGHUP};
constexpr std::array kWriteFailureSignals{SIGPIPE, SIGXFSZ};

std::mutex handlerMutex;
std::function<void()> handler;  // guarded by handlerMutex
std::atomic<int> waits{0};
// The first termination signal that arrived, 0 before.
std::atomic<int> stopRequested{0};
sigset_t startMask;
sigset_t changedDisposition;

// A null new action only reads the disposition and leaves it unchanged.
bool ignored(int signal) {
    struct sigaction action {};
    return sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN;
}

// The signal is reset to default and unblocked here, then raised, so the process dies by the
// signal and its parent sees that. _Exit is reached only if raising did not end it.
[[noreturn]] void endBySignal(int signal) {
    std::signal(signal, SIG_DFL);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal);
    pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    raise(signal);
    std::_Exit(exitStatusOfSignal(signal));
}

void takeSignals(sigset_t signals) {
    for (;;) {
        int signal = 0;
        if (sigwait(&signals, &signal) != 0) continue;
        // The order of these two against the wait's own pair makes at least one side see the other.
        const int earlier = stopRequested.exchange(signal);
        const std::lock_guard lock(handlerMutex);
        // A second signal, no handler, or a live UnstoppableWait ends the process. Because the
        // handler runs with handlerMutex held, setTerminationHandler waits until it returns.
        if (earlier != 0 || !handler || waits.load() > 0) endBySignal(signal);
        handler();
    }
}

}  // namespace

void takeProgramSignals() {
    // The mask is saved before anything is blocked, so spawned children can get the original mask
    // back.
    pthread_sigmask(SIG_SETMASK, nullptr, &startMask);
    sigemptyset(&changedDisposition);
    // Only signals changed here enter changedDisposition; one ignored at start stays ignored in
    // children as well.
    for (const int signal : kWriteFailureSignals) {
        if (ignored(signal)) continue;
        std::signal(signal, SIG_IGN);
        sigaddset(&changedDisposition, signal);
    }
    sigset_t taken;
    sigemptyset(&taken);
    for (const int signal : kTerminationSignals)
        if (!ignored(signal)) sigaddset(&taken, signal);
    // sigwait needs its signals blocked. Blocking them before the thread starts means the new
    // thread inherits the blocked mask too.
    pthread_sigmask(SIG_BLOCK, &taken, nullptr);
    std::thread(takeSignals, taken).detach();
}

void setTerminationHandler(std::function<void()> stop) {
    const std::lock_guard lock(handlerMutex);
    handler = std::move(stop);
}

int terminationSignal() { return stopRequested.load(); }

UnstoppableWait::UnstoppableWait() {
    // The count goes up before stopRequested is read, the reverse of the signal thread's order. So
    // either this constructor sees the signal, or the signal thread sees waits above 0.
    waits.fetch_add(1);
    if (const int signal = stopRequested.load(); signal != 0) endBySignal(signal);
}

UnstoppableWait::~UnstoppableWait() { waits.fetch_sub(1); }

void restoreStartSignals(posix_spawnattr_t& attributes) {
    posix_spawnattr_setsigmask(&attributes, &startMask);
    posix_spawnattr_setsigdefault(&attributes, &changedDisposition);
    short flags = 0;
    posix_spawnattr_getflags(&attributes, &flags);
    // The new bits are ORed in, so flags the caller already set are kept.
    posix_spawnattr_setflags(&attributes, static_cast<short>(flags | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));
}

}  // namespace foundation
