#pragma once

#include <atomic>

#include "platform/dispatch/EventDescriptor.h"

namespace dispatch {

// What wakes a sleeping main queue: a flag and a descriptor that turns readable when the flag is raised, so that a
// loop waiting in poll() (the queue's own run loop, or GLib's with the descriptor among its sources) wakes at once.
// Raising never allocates, locks or waits, so the render thread raises after each hand-off: only the first raise
// after the flag came down signals the descriptor, the others find the flag up and return.
//
// Only a loop about to sleep lowers the flag, and then looks for work once more before it sleeps. A program that
// drains its queue and never sleeps on it (the offline render) leaves the flag up after the first raise, so its
// render cycles signal nothing.
//
// No raise is lost, whatever the processor's store buffering: raise() and lower() each change the flag by an
// exchange, and the two exchanges happen one after the other. A raise after the lowering finds the flag down and
// signals the descriptor, which ends the poll; a raise before it is read by the lowering, so the look that follows
// sees the work handed over ahead of that raise. (With the flag lowered by a plain store, the look's loads could
// pass the store, and a hand-off in between find the flag still up: nothing signalled, nothing seen.)
//
// The loop never spins: a lowering clears the descriptor first when the poll before found it readable or the flag
// is up, so a poll that returns at once was paid for by a write since the last clearing. A raise may still be writing
// when the flag comes down (it put the flag up just before the lowering read it): its write then lands on a lowered
// flag, ends one poll, and the lowering after that poll clears it and finds nothing. Waiting for such a raise to
// finish before clearing would keep the loop going round on a readable descriptor for as long as the raising thread
// is kept off the processor. A lowering that finds the descriptor quiet and the flag down reads nothing: a loop
// that goes round for other reasons (GLib's, for its own sources) makes no system call for the wake.
//
// Flag is std::atomic<bool> and Descriptor an EventDescriptor (QueueWake below); tests put a model of the
// processor's memory in their place to drive the steps of both sides one at a time.
//
// Threads: raise() from any thread; lower() on the thread that drives the queue.
template <typename Flag, typename Descriptor>
class BasicQueueWake {
public:
    // Any thread, the render thread included. Never allocates, locks or waits.
    void raise() noexcept {
        if (raised_.exchange(true, std::memory_order_acq_rel)) return;
        descriptor_.signal();
    }

    // The driving loop, before it sleeps: clears the descriptor when polledReadable (the loop's last poll found it
    // readable) or a raise came, and lowers the flag. True when a raise came since the last lowering: the loop must
    // then look for work again before it sleeps.
    bool lower(bool polledReadable) noexcept {
        // The load only spares the read; what no raise may slip past is the exchange, after the clearing.
        if (polledReadable || raised_.load(std::memory_order_relaxed)) descriptor_.clear();
        return raised_.exchange(false, std::memory_order_acq_rel);
    }

    // Readable after a raise until the next lowering; for poll(). Owned by this.
    const Descriptor& descriptor() const noexcept { return descriptor_; }

private:
    Descriptor descriptor_;
    Flag raised_{false};
};

using QueueWake = BasicQueueWake<std::atomic<bool>, EventDescriptor>;
static_assert(std::atomic<bool>::is_always_lock_free);

}  // namespace dispatch
