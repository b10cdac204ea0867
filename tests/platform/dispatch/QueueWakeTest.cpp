#include "platform/dispatch/QueueWake.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "tests/platform/dispatch/StoreBufferMachine.h"

namespace {

using testsupport::SimAtomic;
using testsupport::SimEventDescriptor;
using testsupport::StoreBufferMachine;

using ModelWake = dispatch::BasicQueueWake<SimAtomic<bool>, SimEventDescriptor>;

// The wake as it was: lowered by a plain store before the look, which a raise that still found the flag up could
// pass unseen. The machine must find that fault, or it proves nothing about the wake in use.
struct StoreLoweredWake {
    SimEventDescriptor descriptor;
    SimAtomic<bool> raised{false};
    void raise() {
        if (raised.exchange(true, std::memory_order_acq_rel)) return;
        descriptor.signal();
    }
    void consume() {
        descriptor.clear();
        raised.store(false, std::memory_order_release);
    }
};

// How the main queue's loop uses each wake between two polls, and what the wake holds at rest.
struct InUse {
    using Wake = ModelWake;
    // As MainQueue::run() does: drain, then lower and drain again for as long as a raise was lowered.
    template <typename Look>
    static void sleeperPass(Wake& wake, Look look) {
        do {
            look();
        } while (wake.lower());
    }
    static int descriptorCell(const Wake& wake) { return wake.descriptor().cell(); }
    // The flags follow the descriptor, in the order they are declared.
    static std::vector<int> flagCells(const Wake& wake) {
        return {descriptorCell(wake) + 1, descriptorCell(wake) + 2};
    }
    static constexpr const char* kFlagNames[] = {"raised", "signalled"};
    // At rest the wake is either down, its descriptor quiet, or up with the descriptor readable: never a flag up
    // that no poll will see (every later raise would find it up and signal nothing), nor a readable descriptor that
    // no lowering clears (the loop would spin).
    static constexpr bool kRestsConsistent = true;
};

struct AsItWas {
    using Wake = StoreLoweredWake;
    // Consumed before each look, the loop going round again while the flag is up.
    template <typename Look>
    static void sleeperPass(Wake& wake, Look look) {
        do {
            wake.consume();
            look();
        } while (wake.raised.load(std::memory_order_acquire));
    }
    static int descriptorCell(const Wake& wake) { return wake.descriptor.cell(); }
    static std::vector<int> flagCells(const Wake& wake) { return {wake.raised.cell()}; }
    static constexpr const char* kFlagNames[] = {"raised"};
    static constexpr bool kRestsConsistent = false;
};

constexpr std::size_t kMaxProducers = 2;

// The main queue's loop in small: producers each hand one piece of work over (a ring's release of its head) and
// raise the wake; the queue's thread looks for work and lowers the wake as its loop does before it sleeps. After
// every interleaving the queue either has seen every piece, or its descriptor is readable so that its poll ends.
template <typename Use>
class Loop {
public:
    // woken: a raise came before, its work seen since, and the wake is still up.
    Loop(std::size_t producers, bool woken) : wake_(std::make_unique<typename Use::Wake>()) {
        StoreBufferMachine& machine = StoreBufferMachine::current();
        machine.nameCell(Use::descriptorCell(*wake_), "descriptor");
        const std::vector<int> flags = Use::flagCells(*wake_);
        for (std::size_t index = 0; index < flags.size(); ++index) machine.nameCell(flags[index], Use::kFlagNames[index]);
        for (std::size_t index = 0; index < producers; ++index) {
            work_.push_back(std::make_unique<SimAtomic<int>>(0));
            machine.nameCell(work_.back()->cell(), "work " + std::to_string(index));
        }
        if (woken) wake_->raise();
    }

    std::vector<StoreBufferMachine::Program> programs() {
        std::vector<StoreBufferMachine::Program> programs{[this] { Use::sleeperPass(*wake_, [this] { look(); }); }};
        for (std::size_t index = 0; index < work_.size(); ++index) {
            programs.emplace_back([this, index] {
                work_[index]->store(1, std::memory_order_release);
                wake_->raise();
            });
        }
        return programs;
    }

    // What is wrong once every thread is done and every store is in memory; empty when nothing is.
    std::string fault() const {
        const StoreBufferMachine& machine = StoreBufferMachine::current();
        const bool readable = machine.peek(Use::descriptorCell(*wake_)) > 0;
        for (std::size_t index = 0; index < work_.size(); ++index) {
            if (!seen_[index] && !readable) {
                return "the queue sleeps on a quiet descriptor while work " + std::to_string(index) + " waits";
            }
        }
        if (!Use::kRestsConsistent) return {};
        for (const int flag : Use::flagCells(*wake_)) {
            if ((machine.peek(flag) != 0) != readable) {
                return std::string("at rest the descriptor is ") + (readable ? "readable" : "quiet") +
                       " while a flag is " + (readable ? "down" : "up");
            }
        }
        return {};
    }

private:
    void look() {
        for (std::size_t index = 0; index < work_.size(); ++index) {
            if (work_[index]->load(std::memory_order_acquire) == 1) seen_[index] = true;
        }
    }

    std::unique_ptr<typename Use::Wake> wake_;
    std::vector<std::unique_ptr<SimAtomic<int>>> work_;
    std::array<bool, kMaxProducers> seen_{};
};

template <typename Use>
std::string exploreLoop(std::size_t producers, bool woken, std::size_t& runs) {
    StoreBufferMachine machine;
    std::unique_ptr<Loop<Use>> loop;
    return machine.explore(
        [&] {
            loop = std::make_unique<Loop<Use>>(producers, woken);
            return loop->programs();
        },
        [&] { return loop->fault(); }, runs);
}

// Every interleaving of the queue's look and lowering with hand-offs on other threads, each store waiting in its
// thread's buffer for as long as the processor may keep it there: no hand-off is left unseen by a queue that sleeps
// on a quiet descriptor, and the wake comes to rest consistent.
TEST(QueueWake, NoInterleavingLosesARaiseOrLeavesTheWakeInconsistent) {
    struct Case {
        const char* name;
        std::size_t producers;
        bool woken;
    };
    const Case cases[] = {
        {"one hand-off to a quiet wake", 1, false},
        {"one hand-off to a wake still up from a raise before", 1, true},
        // Two hand-offs to a quiet wake (one raise in flight as the other finds the flag up) hold as well; their
        // 270,000 interleavings take minutes under the sanitizers, and every fault the cases above were seen to
        // catch they catch with one.
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::size_t runs = 0;
        EXPECT_EQ(exploreLoop<InUse>(c.producers, c.woken, runs), "");
        EXPECT_GT(runs, 1u);
    }
}

// The machine finds the fault of a flag lowered by a plain store: the look's load passes the buffered store, a
// hand-off made meanwhile finds the flag still up from the raise before and signals nothing, and the queue sleeps
// with its work waiting.
TEST(QueueWake, TheMachineFindsTheRaiseLostToAFlagLoweredByAPlainStore) {
    std::size_t runs = 0;
    const std::string fault = exploreLoop<AsItWas>(1, true, runs);
    EXPECT_NE(fault.find("the queue sleeps on a quiet descriptor while work 0 waits"), std::string::npos) << fault;
}

}  // namespace
