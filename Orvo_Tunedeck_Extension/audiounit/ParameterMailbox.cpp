#include "Orvo_Tunedeck_Extension/audiounit/ParameterMailbox.h"

#include <bit>

namespace {

constexpr std::uint64_t kCountStep = std::uint64_t{1} << 32;
constexpr std::uint64_t kCountBits = ((std::uint64_t{1} << 31) - 1) << 32;

AUValue valueOf(std::uint64_t state) noexcept { return std::bit_cast<AUValue>(static_cast<std::uint32_t>(state)); }

}  // namespace

ParameterMailbox::ParameterMailbox(std::size_t addresses)
    : mask_(std::bit_ceil(addresses < 1 ? std::size_t{1} : addresses) - 1),
      slots_(std::make_unique<Slot[]>(mask_ + 1)) {}

ParameterMailbox::Slot* ParameterMailbox::find(AUParameterAddress address, bool claim) noexcept {
    // Fibonacci hashing spreads neighbouring addresses; the probe is linear.
    std::size_t index = static_cast<std::size_t>((address * 0x9E3779B97F4A7C15ull) >> 20) & mask_;
    for (std::size_t probes = 0; probes <= mask_; ++probes, index = (index + 1) & mask_) {
        Slot& slot = slots_[index];
        const std::uint64_t held = slot.address.load(std::memory_order_relaxed);
        if (held == address) {
            return &slot;
        }
        if (held == kNoAddress) {
            if (!claim) {
                return nullptr;
            }
            // Published with the first value by the release of put()'s exchange.
            slot.address.store(address, std::memory_order_relaxed);
            return &slot;
        }
    }
    return nullptr;
}

bool ParameterMailbox::store(Slot& slot, AUValue value, bool onlyWhileWaiting) noexcept {
    std::uint64_t state = slot.state.load(std::memory_order_acquire);
    std::uint64_t next = 0;
    do {
        if (onlyWhileWaiting && (state & kWaiting) == 0) {
            return false;
        }
        next = kWaiting | ((state + kCountStep) & kCountBits) | std::bit_cast<std::uint32_t>(value);
    } while (!slot.state.compare_exchange_weak(state, next, std::memory_order_acq_rel, std::memory_order_acquire));
    return true;
}

bool ParameterMailbox::replaceWaiting(AUParameterAddress address, AUValue value, std::uint64_t number) noexcept {
    Slot* slot = find(address, false);
    if (slot == nullptr) {
        return false;
    }
    // Published with the value by the release of store()'s exchange. Should the slot have been taken meanwhile, the
    // change goes the ordered road and the number stays unread until the next put().
    slot->number.store(number, std::memory_order_relaxed);
    return store(*slot, value, true);
}

bool ParameterMailbox::put(AUParameterAddress address, AUValue value, std::uint64_t number) noexcept {
    Slot* slot = find(address, true);
    if (slot == nullptr) {
        return false;
    }
    slot->number.store(number, std::memory_order_relaxed);
    store(*slot, value, false);
    anyWaiting_.store(true, std::memory_order_release);
    return true;
}

bool ParameterMailbox::takeSlot(Slot& slot, Take take, void* context) {
    std::uint64_t state = slot.state.load(std::memory_order_acquire);
    const bool waited = (state & kWaiting) != 0;
    // A change that lands while the value is handed over fails the exchange: its value is handed over too, in turn.
    while ((state & kWaiting) != 0) {
        take(context, slot.address.load(std::memory_order_relaxed), valueOf(state),
             slot.number.load(std::memory_order_relaxed));
        if (slot.state.compare_exchange_strong(state, state & ~kWaiting, std::memory_order_acq_rel,
                                               std::memory_order_acquire)) {
            break;
        }
    }
    return waited;
}

std::size_t ParameterMailbox::takeWaiting(Take take, void* context) {
    if (!anyWaiting_.exchange(false, std::memory_order_acq_rel)) {
        return 0;
    }
    std::size_t taken = 0;
    for (std::size_t slot = 0; slot <= mask_; ++slot) {
        taken += takeSlot(slots_[slot], take, context) ? 1 : 0;
    }
    return taken;
}
