#pragma once
// A model of a processor whose stores wait in a per-thread buffer before memory sees them (as x86 does), for driving
// lock-free code one memory step at a time. explore() runs simulated threads under every interleaving of their
// steps and of their buffers' drains into memory.
//
// The model, as an x86 compiler maps C++ atomics onto the processor:
// - a store goes into its thread's buffer (a sequentially consistent one is followed by a fence, which drains it);
// - a load reads the newest value of its cell in its own thread's buffer, else memory;
// - an exchange, and a system call (an event descriptor's read or write, which takes a kernel lock), first drains
//   its thread's buffer and then reads and writes memory in one step;
// - any buffer may drain its oldest store into memory between any two steps.
//
// Everything runs on the caller's thread. A simulated thread is a program that the machine runs again from its
// start for each step it takes, answering the steps it took before from a log and every step past the one it takes
// with zero: so a program depends on nothing but what its steps return, changes nothing outside the machine but
// what those answers decide, and ends once its steps answer zero.

#include <atomic>
#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

class StoreBufferMachine {
public:
    using Program = std::function<void()>;

    // Cells hold ints; SimAtomic and SimEventDescriptor below make them, before a run starts. A name shows the cell
    // in the trace of a fault.
    int newCell(int value);
    void nameCell(int cell, std::string name);
    // A cell's value in memory.
    int peek(int cell) const { return memory_[static_cast<std::size_t>(cell)]; }
    // The steps named name on cell taken since the run began, those after it included.
    std::size_t stepsTaken(int cell, const char* name) const;

    // Steps of the simulated thread that runs. Outside a run (while setUp makes the cells) they act on memory at
    // once, as one thread that ran before the others.
    int load(int cell);
    void store(int cell, int value, bool fence);
    int exchange(int cell, int value);
    // A read-modify-write of the kernel's: drains the buffer, then sets the cell to change(old value); returns the
    // new value.
    int systemCall(int cell, int (*change)(int), const char* name);

    // Runs programs, one simulated thread each, under every interleaving: before each run, setUp() makes the
    // cells and the programs afresh; after it (every thread done and every buffer drained into memory) check()
    // returns what went wrong, or an empty string. Stops at the first fault, which it returns with the steps that
    // led to it; empty when none. runs counts the interleavings run.
    std::string explore(const std::function<std::vector<Program>()>& setUp,
                        const std::function<std::string()>& check, std::size_t& runs);

    // The machine that explores on the calling thread.
    static StoreBufferMachine& current();

private:
    enum class Kind { load, store, fencedStore, exchange, systemCall };
    struct Step {
        Kind kind;
        int cell;
        int value;
        int (*change)(int);
        const char* name;
    };
    struct Traced {
        std::size_t thread;
        bool drain;
        Step step;
        int result;
    };
    struct Pending {
        int cell;
        int value;
    };
    struct Choice {
        std::size_t taken;
        std::size_t count;
    };
    // The program being run again: its thread, the index of its next step, the step it takes (its log's length)
    // and whether it takes it; more is set when a step past that one is asked for.
    struct Replay {
        std::size_t thread;
        std::size_t next;
        std::size_t target;
        bool take;
        bool more;
    };

    int step(const Step& step);
    int perform(std::size_t thread, const Step& step);
    void drainOne(std::size_t thread);
    void drainAll(std::size_t thread);
    int bufferedOrMemory(std::size_t thread, int cell) const;
    std::string cellText(int cell) const;
    std::string traceText() const;
    // Runs the thread's program again, taking its next step when take; whether it has a step left after.
    bool replay(const Program& program, std::size_t thread, bool take);
    // One run, taking the choices recorded in choices_ and the first one past them; false when it turned out the
    // same as another run and was left unfinished.
    bool runOnce(const std::vector<Program>& programs);
    std::size_t choose(std::size_t count);
    // The next interleaving after the last one run; false when all have run.
    bool nextChoices();

    std::vector<int> memory_;
    std::vector<std::string> names_;
    std::vector<std::deque<Pending>> buffers_;
    std::vector<std::vector<int>> logs_;
    std::vector<Traced> trace_;
    std::vector<Choice> choices_;
    std::size_t depth_ = 0;
    bool running_ = false;
    Replay replay_{};
};

// std::atomic's operations used by lock-free code, on a cell of the current machine.
template <typename T>
class SimAtomic {
public:
    explicit SimAtomic(T value) : cell_(StoreBufferMachine::current().newCell(static_cast<int>(value))) {}
    T load(std::memory_order = std::memory_order_seq_cst) const {
        return static_cast<T>(StoreBufferMachine::current().load(cell_));
    }
    void store(T value, std::memory_order order = std::memory_order_seq_cst) {
        StoreBufferMachine::current().store(cell_, static_cast<int>(value), order == std::memory_order_seq_cst);
    }
    T exchange(T value, std::memory_order = std::memory_order_seq_cst) {
        return static_cast<T>(StoreBufferMachine::current().exchange(cell_, static_cast<int>(value)));
    }
    int cell() const { return cell_; }

private:
    int cell_;
};

// An event descriptor's counter on a cell of the current machine: signal() adds one, clear() empties it, and
// readable() is a poll that does not wait: whether the counter is above zero.
class SimEventDescriptor {
public:
    SimEventDescriptor() : cell_(StoreBufferMachine::current().newCell(0)) {}
    void signal() noexcept;
    void clear() noexcept;
    bool readable() const noexcept;
    int cell() const { return cell_; }
    // The clears since the run began, those after it (by the check) included.
    std::size_t reads() const;

private:
    int cell_;
};

}  // namespace testsupport
