#pragma once

namespace dispatch {

// A Linux event descriptor used as a doorbell: signal() makes it readable, clear() makes it quiet again, and a loop
// waits for it in poll(). Neither call ever blocks.
//
// Threads: signal() from any thread, the render thread included; clear() on the thread that polls.
class EventDescriptor {
public:
    EventDescriptor();
    ~EventDescriptor();
    EventDescriptor(const EventDescriptor&) = delete;
    EventDescriptor& operator=(const EventDescriptor&) = delete;

    void signal() noexcept;
    void clear() noexcept;
    int get() const noexcept { return descriptor_; }

private:
    int descriptor_;
};

}  // namespace dispatch
