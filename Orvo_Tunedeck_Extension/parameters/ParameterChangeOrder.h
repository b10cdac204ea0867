#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "platform/audiounit/RenderEvent.h"

// One count for every change of the instrument's parameters, whoever makes it: a host's parameter event gets its
// number on the render thread when the render call meets it, a write of the tree (the view's controls, a host's own
// calls, presets and full state, the start values) when it is made. A change is applied only when no change of its
// address with a higher number was applied before it, so a host event that reaches the main queue late never undoes
// a newer value, whatever the order the threads took.
//
// Threads: number() on any thread, the render thread included (one lock-free increment). written() and admit() on
// any thread but the render thread (they lock and may allocate). A Replay counts for the thread that made it.
class ParameterChangeOrder {
public:
    // The number of a change made now: higher than every number given before.
    std::uint64_t number() noexcept { return last_.fetch_add(1, std::memory_order_relaxed) + 1; }

    // A write of address's value. It is a change of its own, the newest of its address, unless this thread holds a
    // Replay of this order (then the write belongs to a change numbered before, or sends a value again).
    void written(AUParameterAddress address);
    // Whether the change of address numbered number may be applied: false when a newer change of address was applied
    // already. Admitted, it counts as the last applied of its address.
    bool admit(AUParameterAddress address, std::uint64_t number);

    // While one lives, the writes of its thread are no changes of their own (see written()).
    class Replay {
    public:
        explicit Replay(const ParameterChangeOrder& order) : outer_(std::exchange(replaying_, &order)) {}
        ~Replay() { replaying_ = outer_; }
        Replay(const Replay&) = delete;
        Replay& operator=(const Replay&) = delete;

    private:
        const ParameterChangeOrder* outer_;
    };

private:
    static_assert(std::atomic<std::uint64_t>::is_always_lock_free);

    static thread_local const ParameterChangeOrder* replaying_;

    std::atomic<std::uint64_t> last_{0};
    std::mutex mutex_;
    std::unordered_map<AUParameterAddress, std::uint64_t> applied_;
};
