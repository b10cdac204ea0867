#include "platform/dispatch/QueueWake.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/platform/dispatch/StoreBufferMachine.h"

namespace {

using testsupport::SimAtomic;
using testsupport::SimEventDescriptor;
using testsupport::StoreBufferMachine;

using ModelWake = dispatch::BasicQueueWake<SimAtomic<bool>, SimEventDescriptor>;

// How the main queue's loop uses a wake between two polls: look for work and lower the wake, again for as long as
// the lowering says a raise came; the first lowering after a poll that found the descriptor readable says so. The
// wakes below are the one in use and three done wrong, which the machine must find at fault, or it proves nothing
// about the one in use.
template <typename Wake>
struct LoweringLoop {
    template <typename Look>
    static void pass(Wake& wake, Look look, bool polledReadable) {
        look();
        if (!wake.lower(polledReadable)) return;
        do {
            look();
        } while (wake.lower(false));
    }
};

struct InUse : LoweringLoop<ModelWake> {
    using Wake = ModelWake;
    static const SimEventDescriptor& descriptor(const Wake& wake) { return wake.descriptor(); }
    // The flag follows the descriptor.
    static std::vector<int> flagCells(const Wake& wake) { return {descriptor(wake).cell() + 1}; }
    static constexpr const char* kFlagNames[] = {"raised"};
};

// Lowered by a plain store before the look, which a raise that still found the flag up could pass unseen.
struct StoreLoweredWake {
    SimEventDescriptor descriptor;
    SimAtomic<bool> raised{false};
    void raise() {
        if (raised.exchange(true, std::memory_order_acq_rel)) return;
        descriptor.signal();
    }
};

struct StoreLowered {
    using Wake = StoreLoweredWake;
    // Consumed before each look, the loop going round again while the flag is up.
    template <typename Look>
    static void pass(Wake& wake, Look look, bool) {
        do {
            wake.descriptor.clear();
            wake.raised.store(false, std::memory_order_release);
            look();
        } while (wake.raised.load(std::memory_order_acquire));
    }
    static const SimEventDescriptor& descriptor(const Wake& wake) { return wake.descriptor; }
    static std::vector<int> flagCells(const Wake& wake) { return {wake.raised.cell()}; }
    static constexpr const char* kFlagNames[] = {"raised"};
};

// Cleared only once the raise has said, after its write, that it signalled: until then the descriptor is readable
// and the lowering refuses, so the loop goes round for as long as the raising thread is kept from going on.
struct SaidAfterWriteWake {
    SimEventDescriptor descriptor;
    SimAtomic<bool> raised{false};
    SimAtomic<bool> signalled{false};
    void raise() {
        if (raised.exchange(true, std::memory_order_acq_rel)) return;
        descriptor.signal();
        signalled.store(true, std::memory_order_release);
    }
    bool lower(bool) {
        if (!signalled.load(std::memory_order_acquire)) return false;
        descriptor.clear();
        signalled.store(false, std::memory_order_relaxed);
        raised.exchange(false, std::memory_order_acq_rel);
        return true;
    }
};

struct SaidAfterWrite : LoweringLoop<SaidAfterWriteWake> {
    using Wake = SaidAfterWriteWake;
    static const SimEventDescriptor& descriptor(const Wake& wake) { return wake.descriptor; }
    static std::vector<int> flagCells(const Wake& wake) { return {wake.raised.cell(), wake.signalled.cell()}; }
    static constexpr const char* kFlagNames[] = {"raised", "signalled"};
};

// Cleared on every lowering, whether or not anything signalled it: a loop that goes round for other reasons reads
// the quiet descriptor each time.
struct ClearedEachLoweringWake : StoreLoweredWake {
    bool lower(bool) {
        descriptor.clear();
        return raised.exchange(false, std::memory_order_acq_rel);
    }
};

struct ClearedEachLowering : LoweringLoop<ClearedEachLoweringWake> {
    using Wake = ClearedEachLoweringWake;
    static const SimEventDescriptor& descriptor(const Wake& wake) { return wake.descriptor; }
    static std::vector<int> flagCells(const Wake& wake) { return {wake.raised.cell()}; }
    static constexpr const char* kFlagNames[] = {"raised"};
};

constexpr std::size_t kMaxProducers = 2;

// The main queue's loop in small: producers each hand one piece of work over (a ring's release of its head) and
// raise the wake; the queue's thread looks for work and lowers the wake as its loop does, then polls, going round
// while the poll finds the descriptor readable. After every interleaving the queue either has seen every piece, or
// its descriptor is readable so that its poll ends; and the loop has slept: each poll that ended at once was paid
// for by a raise's write, of which each producer makes at most one; and each read of the descriptor answered a raise
// or a poll that found it readable.
template <typename Use>
class Loop {
public:
    // woken: a raise came before, and the wake is still up.
    Loop(std::size_t producers, bool woken)
        : wake_(std::make_unique<typename Use::Wake>()), raises_(producers + (woken ? 1 : 0)) {
        StoreBufferMachine& machine = StoreBufferMachine::current();
        machine.nameCell(Use::descriptor(*wake_).cell(), "descriptor");
        const std::vector<int> flags = Use::flagCells(*wake_);
        for (std::size_t index = 0; index < flags.size(); ++index) machine.nameCell(flags[index], Use::kFlagNames[index]);
        for (std::size_t index = 0; index < producers; ++index) {
            work_.push_back(std::make_unique<SimAtomic<int>>(0));
            machine.nameCell(work_.back()->cell(), "work " + std::to_string(index));
        }
        if (woken) wake_->raise();
    }

    std::vector<StoreBufferMachine::Program> programs() {
        std::vector<StoreBufferMachine::Program> programs{[this] { sleep(); }};
        for (std::size_t index = 0; index < work_.size(); ++index) {
            programs.emplace_back([this, index] {
                work_[index]->store(1, std::memory_order_release);
                wake_->raise();
            });
        }
        return programs;
    }

    // What is wrong once every thread is done and every store is in memory; empty when nothing is. A descriptor
    // readable then wakes the loop once more, and the pass it makes must leave the wake quiet.
    std::string fault() {
        if (spun_) return "the loop polls a readable descriptor it cannot clear";
        const StoreBufferMachine& machine = StoreBufferMachine::current();
        const int descriptor = Use::descriptor(*wake_).cell();
        const bool readable = machine.peek(descriptor) > 0;
        for (std::size_t index = 0; index < work_.size(); ++index) {
            if (!seen_[index] && !readable) {
                return "the queue sleeps on a quiet descriptor while work " + std::to_string(index) + " waits";
            }
        }
        for (const int flag : Use::flagCells(*wake_)) {
            if (machine.peek(flag) != 0 && !readable) return "at rest a flag is up that no poll will see";
        }
        if (readable) {
            ++readablePolls_;
            Use::pass(*wake_, [this] { look(); }, true);
            if (machine.peek(descriptor) > 0) return "at rest the loop spins on a readable descriptor";
            for (const int flag : Use::flagCells(*wake_)) {
                if (machine.peek(flag) != 0) return "at rest a flag stays up after the loop woke";
            }
        }
        if (Use::descriptor(*wake_).reads() > raises_ + readablePolls_) {
            return "the loop reads the descriptor when neither a raise nor a readable poll asked for it";
        }
        return {};
    }

private:
    // The queue's thread: one pass, then the polls, each readable one followed by another pass.
    void sleep() {
        spun_ = false;
        readablePolls_ = 0;
        Use::pass(*wake_, [this] { look(); }, false);
        for (std::size_t polls = 0; Use::descriptor(*wake_).readable();) {
            if (++polls > work_.size()) {
                spun_ = true;
                return;
            }
            ++readablePolls_;
            Use::pass(*wake_, [this] { look(); }, true);
        }
    }

    void look() {
        for (std::size_t index = 0; index < work_.size(); ++index) {
            if (work_[index]->load(std::memory_order_acquire) == 1) seen_[index] = true;
        }
    }

    std::unique_ptr<typename Use::Wake> wake_;
    std::vector<std::unique_ptr<SimAtomic<int>>> work_;
    std::array<bool, kMaxProducers> seen_{};
    bool spun_ = false;
    const std::size_t raises_;
    std::size_t readablePolls_ = 0;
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

// Every interleaving of the queue's look, lowering and poll with hand-offs on other threads, each store waiting in
// its thread's buffer for as long as the processor may keep it there: no hand-off is left unseen by a queue that
// sleeps on a quiet descriptor, no poll ends at once but for a raise's write, the descriptor is read only after a
// raise or a poll that found it readable, and the wake comes to rest quiet.
TEST(QueueWake, NoInterleavingLosesARaiseOrKeepsTheLoopFromSleeping) {
    struct Case {
        const char* name;
        std::size_t producers;
        bool woken;
    };
    const Case cases[] = {
        {"one hand-off to a quiet wake", 1, false},
        {"one hand-off to a wake still up from a raise before", 1, true},
        // Two hand-offs (one raise in flight as the other finds the flag up) hold as well, quiet or woken; their
        // 1.9 and 17 million interleavings take minutes, and every fault the cases above were seen to catch they
        // catch with one.
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::size_t runs = 0;
        EXPECT_EQ(exploreLoop<InUse>(c.producers, c.woken, runs), "");
        EXPECT_GT(runs, 1u);
    }
}

// The machine finds the fault of each wake done wrong: a flag lowered by a plain store loses a raise (the look's
// load passes the buffered store, and a hand-off made meanwhile finds the flag still up from the raise before and
// signals nothing); a lowering that waits for the raise to say it signalled leaves the loop polling a readable
// descriptor for as long as the raise is kept between its write and its word; a lowering that clears the descriptor
// every time reads it when nothing signalled it.
TEST(QueueWake, TheMachineFindsTheFaultOfEachWakeDoneWrong) {
    struct Case {
        const char* name;
        std::function<std::string(std::size_t& runs)> explore;
        const char* fault;
    };
    const Case cases[] = {
        {"lowered by a plain store", [](std::size_t& runs) { return exploreLoop<StoreLowered>(1, true, runs); },
         "the queue sleeps on a quiet descriptor while work 0 waits"},
        {"cleared once the raise said it signalled",
         [](std::size_t& runs) { return exploreLoop<SaidAfterWrite>(1, false, runs); },
         "the loop polls a readable descriptor it cannot clear"},
        {"cleared on every lowering",
         [](std::size_t& runs) { return exploreLoop<ClearedEachLowering>(1, false, runs); },
         "the loop reads the descriptor when neither a raise nor a readable poll asked for it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::size_t runs = 0;
        const std::string fault = c.explore(runs);
        EXPECT_NE(fault.find(c.fault), std::string::npos) << fault;
    }
}

}  // namespace
