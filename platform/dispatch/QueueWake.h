#pragma once

#include <atomic>

namespace dispatch {

// What wakes a sleeping main queue: a flag and a Linux event descriptor that turns readable when the flag is raised,
// so that a loop waiting in poll() (the queue's own run loop, or GLib's with the descriptor among its sources) wakes
// at once. Raising it never allocates, locks or waits, so the render thread raises it after each hand-off: only the
// first raise after the queue looked writes to the descriptor, the others find the flag up and return.
//
// Threads: raise() from any thread; consume() on the thread that drives the queue.
class QueueWake {
public:
    QueueWake();
    ~QueueWake();
    QueueWake(const QueueWake&) = delete;
    QueueWake& operator=(const QueueWake&) = delete;

    // Any thread, the render thread included.
    void raise() noexcept;
    // Whether a raise came since the last consume(). Any thread.
    bool raised() const noexcept { return raised_.load(std::memory_order_acquire); }
    // The driving thread, before it looks for work: lowers the flag and empties the descriptor.
    void consume() noexcept;
    // Readable while the flag is up; for poll(). Owned by this.
    int descriptor() const noexcept { return descriptor_; }

private:
    int descriptor_;
    std::atomic<bool> raised_{false};
    static_assert(std::atomic<bool>::is_always_lock_free);
};

}  // namespace dispatch
