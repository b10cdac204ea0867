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
// The descriptor is cleared only once the raise that signalled it has said so (signalled_), and before the flag
// comes down: it is readable only while the flag is up, and each raise that puts the flag up makes it readable, so a
// loop neither sleeps through a raise nor spins on a readable descriptor that no lowering would clear.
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
        signalled_.store(true, std::memory_order_release);
    }

    // The driving loop, before it sleeps. When a raise came and has signalled the descriptor: clears it, lowers the
    // flag and returns true, and the loop must look for work again before it sleeps. False when nothing came since
    // the last lowering, or when a raise is still signalling (the descriptor then turns readable and ends the poll).
    bool lower() noexcept {
        if (!signalled_.load(std::memory_order_acquire)) return false;
        descriptor_.clear();
        signalled_.store(false, std::memory_order_relaxed);
        raised_.exchange(false, std::memory_order_acq_rel);
        return true;
    }

    // Readable while the flag is up; for poll(). Owned by this.
    const Descriptor& descriptor() const noexcept { return descriptor_; }

private:
    Descriptor descriptor_;
    Flag raised_{false};
    Flag signalled_{false};
};

using QueueWake = BasicQueueWake<std::atomic<bool>, EventDescriptor>;
static_assert(std::atomic<bool>::is_always_lock_free);

}  // namespace dispatch
