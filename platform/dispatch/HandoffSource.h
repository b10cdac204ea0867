#pragma once

#include <atomic>

#include "platform/dispatch/QueueWake.h"

namespace dispatch {

// Something the main queue drains on behalf of a thread that must not allocate, lock or wait (the render thread):
// each runOne() takes and runs the oldest waiting piece of work. The producer calls wakeQueue() after each piece it
// hands over, so that a sleeping queue looks at once.
//
// Threads: runOne() only on the main queue's thread, once the source is attached to the queue (MainQueue::attach).
// wakeWith() from the queue's attach and detach, while no producer pushes; wakeQueue() on the producer's thread.
class HandoffSource {
public:
    // Runs the oldest waiting piece of work; false when none waits.
    virtual bool runOne() = 0;
    // The wake of the queue the source is attached to; null once detached. A source that hands its producer a ring
    // of its own passes the wake on to it.
    virtual void wakeWith(QueueWake* wake) noexcept { wake_.store(wake, std::memory_order_release); }

protected:
    ~HandoffSource() = default;
    // Producer thread: wakes the queue the source is attached to, if any. Never allocates, locks or waits.
    void wakeQueue() const noexcept {
        if (QueueWake* wake = wake_.load(std::memory_order_acquire)) wake->raise();
    }

private:
    std::atomic<QueueWake*> wake_{nullptr};
    static_assert(std::atomic<QueueWake*>::is_always_lock_free);
};

}  // namespace dispatch
