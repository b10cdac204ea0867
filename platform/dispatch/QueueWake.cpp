#include "platform/dispatch/QueueWake.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace dispatch {

QueueWake::QueueWake() : descriptor_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

QueueWake::~QueueWake() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

void QueueWake::raise() noexcept {
    if (raised_.exchange(true, std::memory_order_acq_rel)) return;
    const std::uint64_t one = 1;
    // Non-blocking: a counter that cannot take more is readable already.
    (void)!::write(descriptor_, &one, sizeof one);
}

void QueueWake::consume() noexcept {
    // Emptied first: a raise between the two finds the flag up and writes nothing, and the look that follows this
    // call sees its work.
    std::uint64_t count = 0;
    (void)!::read(descriptor_, &count, sizeof count);
    raised_.store(false, std::memory_order_release);
}

}  // namespace dispatch
