#include "platform/dispatch/EventDescriptor.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace dispatch {

EventDescriptor::EventDescriptor() : descriptor_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

EventDescriptor::~EventDescriptor() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

void EventDescriptor::signal() noexcept {
    const std::uint64_t one = 1;
    // Non-blocking: a counter that cannot take more is readable already.
    (void)!::write(descriptor_, &one, sizeof one);
}

void EventDescriptor::clear() noexcept {
    std::uint64_t count = 0;
    (void)!::read(descriptor_, &count, sizeof count);
}

}  // namespace dispatch
