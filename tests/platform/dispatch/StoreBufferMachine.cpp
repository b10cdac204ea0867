/*
 * Runs the store-buffer model by replaying programs. runOnce repeatedly picks, through choose,
 * either a live thread's next step or a drain of a non-empty buffer's oldest store. A taken step
 * reruns the thread's whole program: step answers the earlier steps from the thread's log,
 * performs the one at the log's length, and answers zero to any later one. choices_ holds the
 * option picked at each depth, and nextChoices advances it like an odometer. This lets explore
 * walk the tree of interleavings depth first until check reports a fault or every branch has run.
 */
#include "tests/platform/dispatch/StoreBufferMachine.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace testsupport {
namespace {

// Set by explore for its span and restored after it, so SimAtomic and SimEventDescriptor, which
// hold no machine, reach it through current().
thread_local StoreBufferMachine* tMachine = nullptr;

}  // namespace

StoreBufferMachine& StoreBufferMachine::current() {
    if (tMachine == nullptr) throw std::logic_error("no store buffer machine explores on this thread");
    return *tMachine;
}

// A cell is an index into memory_, with names_ kept the same length; explore clears both before
// each setUp, so cells are numbered from 0 in every run.
int StoreBufferMachine::newCell(int value) {
    memory_.push_back(value);
    names_.push_back("cell " + std::to_string(memory_.size() - 1));
    return static_cast<int>(memory_.size() - 1);
}

void StoreBufferMachine::nameCell(int cell, std::string name) {
    names_[static_cast<std::size_t>(cell)] = std::move(name);
}

std::string StoreBufferMachine::cellText(int cell) const { return names_[static_cast<std::size_t>(cell)]; }

int StoreBufferMachine::load(int cell) { return step({Kind::load, cell, 0, nullptr, "load"}); }

void StoreBufferMachine::store(int cell, int value, bool fence) {
    step({fence ? Kind::fencedStore : Kind::store, cell, value, nullptr, "store"});
}

int StoreBufferMachine::exchange(int cell, int value) { return step({Kind::exchange, cell, value, nullptr, "exchange"}); }

int StoreBufferMachine::systemCall(int cell, int (*change)(int), const char* name) {
    return step({Kind::systemCall, cell, 0, change, name});
}

// Example: with a log of two results, steps 0 and 1 return the logged values, step 2 is performed
// when take is set, and step 3 sets more and gets zero.
int StoreBufferMachine::step(const Step& step) {
    if (!running_) {
        // Before the run: one thread, alone, with nothing left in its buffer.
        buffers_.assign(1, {});
        const int result = perform(0, step);
        drainAll(0);
        return result;
    }
    const std::size_t index = replay_.next++;
    std::vector<int>& log = logs_[replay_.thread];
    // The rerun asks for the same steps as before, since a program depends only on what its steps
    // return, so the logged answers line up by index.
    if (index < replay_.target) return log[index];
    if (index == replay_.target && replay_.take) {
        const int result = perform(replay_.thread, step);
        log.push_back(result);
        return result;
    }
    // On the probe with take false, this is reached at the first untaken step, so replay reports
    // whether the program has a step left.
    replay_.more = true;
    return 0;
}

int StoreBufferMachine::perform(std::size_t thread, const Step& step) {
    int& cell = memory_[static_cast<std::size_t>(step.cell)];
    int result = 0;
    switch (step.kind) {
        case Kind::load:
            result = bufferedOrMemory(thread, step.cell);
            break;
        case Kind::store:
        case Kind::fencedStore:
            buffers_[thread].push_back({step.cell, step.value});
            // A sequentially consistent store leaves its thread's buffer empty, so later loads by
            // other threads can see it.
            if (step.kind == Kind::fencedStore) drainAll(thread);
            break;
        case Kind::exchange:
            // Draining first makes the thread's own earlier stores reach memory before the atomic
            // read and write.
            drainAll(thread);
            result = std::exchange(cell, step.value);
            break;
        case Kind::systemCall:
            drainAll(thread);
            cell = step.change(cell);
            result = cell;
            break;
    }
    // Steps after the run (a check's) are traced too; those before it (the set-up's) are cleared as it begins.
    trace_.push_back({thread, false, step, result});
    return result;
}

std::size_t StoreBufferMachine::stepsTaken(int cell, const char* name) const {
    return static_cast<std::size_t>(std::count_if(trace_.begin(), trace_.end(), [&](const Traced& traced) {
        return !traced.drain && traced.step.cell == cell && std::string_view(traced.step.name) == name;
    }));
}

std::string StoreBufferMachine::traceText() const {
    std::string text;
    for (const Traced& traced : trace_) {
        const Step& step = traced.step;
        const std::string cell = cellText(step.cell);
        text += "\n  thread " + std::to_string(traced.thread);
        if (traced.drain) {
            text += "'s buffer drains " + cell + " = " + std::to_string(step.value);
            continue;
        }
        text += std::string(": ") + step.name + " " + cell;
        switch (step.kind) {
            case Kind::load:
                text += " = " + std::to_string(traced.result);
                break;
            case Kind::store:
            case Kind::fencedStore:
                text += " = " + std::to_string(step.value) +
                        (step.kind == Kind::fencedStore ? ", fenced" : ", buffered");
                break;
            case Kind::exchange:
                text += " = " + std::to_string(step.value) + ", was " + std::to_string(traced.result);
                break;
            case Kind::systemCall:
                text += ", now " + std::to_string(traced.result);
                break;
        }
    }
    return text;
}

// The buffer is searched newest first, so a thread sees its own latest store. Other threads'
// buffers are never consulted, which is how two threads can each miss the other's store.
int StoreBufferMachine::bufferedOrMemory(std::size_t thread, int cell) const {
    const auto& buffer = buffers_[thread];
    for (auto pending = buffer.rbegin(); pending != buffer.rend(); ++pending) {
        if (pending->cell == cell) return pending->value;
    }
    return memory_[static_cast<std::size_t>(cell)];
}

// The buffer must not be empty. Taking from the front sends each thread's stores to memory in
// program order.
void StoreBufferMachine::drainOne(std::size_t thread) {
    const Pending oldest = buffers_[thread].front();
    buffers_[thread].pop_front();
    memory_[static_cast<std::size_t>(oldest.cell)] = oldest.value;
}

void StoreBufferMachine::drainAll(std::size_t thread) {
    while (!buffers_[thread].empty()) drainOne(thread);
}

bool StoreBufferMachine::replay(const Program& program, std::size_t thread, bool take) {
    replay_ = {thread, 0, logs_[thread].size(), take, false};
    program();
    return replay_.more;
}

// A new depth starts at option 0 and records how many options there were. A recorded depth repeats
// its earlier pick, since the run up to there repeats exactly.
std::size_t StoreBufferMachine::choose(std::size_t count) {
    if (depth_ == choices_.size()) choices_.push_back({0, count});
    return choices_[depth_++].taken;
}

// Example: [{0,2},{2,3}] drops the exhausted {2,3} and becomes [{1,2}]; [{1,2},{2,3}] empties and
// returns false.
bool StoreBufferMachine::nextChoices() {
    while (!choices_.empty() && choices_.back().taken + 1 >= choices_.back().count) choices_.pop_back();
    if (choices_.empty()) return false;
    ++choices_.back().taken;
    return true;
}

bool StoreBufferMachine::runOnce(const std::vector<Program>& programs) {
    const std::size_t count = programs.size();
    running_ = true;
    buffers_.assign(count, {});
    logs_.assign(count, {});
    trace_.clear();
    depth_ = 0;
    std::vector<bool> live(count);
    // Probe each program without taking a step, to learn which threads have any step at all.
    for (std::size_t thread = 0; thread < count; ++thread) live[thread] = replay(programs[thread], thread, false);
    // A drain followed at once by a step of its own thread ends as that step followed by the drain (the thread reads
    // its own buffer first, and an exchange drains it anyway), so only the second order is run.
    std::size_t drained = count;
    std::vector<std::pair<bool, std::size_t>> options;
    for (;;) {
        // Each thread with a step left may take it; each buffer holding a store may drain its oldest.
        options.clear();
        for (std::size_t thread = 0; thread < count; ++thread) {
            if (live[thread] && thread != drained) options.emplace_back(true, thread);
            if (!buffers_[thread].empty()) options.emplace_back(false, thread);
        }
        if (options.empty()) {
            running_ = false;
            // Left with only the step pruned above: the run is one already run in the other order.
            for (std::size_t thread = 0; thread < count; ++thread) {
                // A thread still live here has only the barred step left; returning false tells
                // explore to skip check for this run.
                if (live[thread]) return false;
            }
            return true;
        }
        const auto [takesStep, thread] = options[choose(options.size())];
        if (takesStep) {
            live[thread] = replay(programs[thread], thread, true);
            drained = count;
        } else {
            const Pending oldest = buffers_[thread].front();
            drainOne(thread);
            // A drain is traced as a store named "drain", so traceText can print its cell and
            // value.
            trace_.push_back({thread, true, {Kind::store, oldest.cell, oldest.value, nullptr, "drain"}, 0});
            drained = thread;
        }
    }
}

std::string StoreBufferMachine::explore(const std::function<std::vector<Program>()>& setUp,
                                        const std::function<std::string()>& check, std::size_t& runs) {
    StoreBufferMachine* const previous = std::exchange(tMachine, this);
    choices_.clear();
    runs = 0;
    std::string fault;
    do {
        memory_.clear();
        names_.clear();
        // In a do-while, continue jumps to the condition, so an unfinished run still advances the
        // choices but is neither counted nor checked.
        if (!runOnce(setUp())) continue;
        ++runs;
        fault = check();
    } while (fault.empty() && nextChoices());
    tMachine = previous;
    // Only a fault gets the trace, and it is the trace of the run that produced the fault.
    return fault.empty() ? fault : fault + traceText();
}

void SimEventDescriptor::signal() noexcept {
    // The count is updated in memory after the caller's buffer drains, like every system call
    // here.
    StoreBufferMachine::current().systemCall(cell_, [](int count) { return count + 1; }, "write");
}

void SimEventDescriptor::clear() noexcept {
    StoreBufferMachine::current().systemCall(cell_, [](int) { return 0; }, "read");
}

// The identity change makes the poll drain the buffer and read memory without altering the count.
bool SimEventDescriptor::readable() const noexcept {
    return StoreBufferMachine::current().systemCall(cell_, [](int count) { return count; }, "poll") > 0;
}

std::size_t SimEventDescriptor::reads() const { return StoreBufferMachine::current().stepsTaken(cell_, "read"); }

}  // namespace testsupport
