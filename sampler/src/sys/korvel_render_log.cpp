#include "sampler/src/sys/korvel_render_log.h"

#include "filewriter/shown_output.h"
#include "sampler/src/sys/korvel_sys.h"

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

// A slot's stamp tells where it stands in round r of the ring (the writers' position divided by the slot count):
// 2r free for the line of round r, 2r + 1 holding it, 2r + 2 read. Zero, as the library loads, is free for round 0.
struct Slot {
    std::atomic<uint64_t> stamp{0};
    int level = 0;
    char text[KORVEL_RENDER_LOG_LINE];
};

Slot slots[KORVEL_RENDER_LOG_LINES];
std::atomic<uint64_t> written{0}; // the next position a writer takes
std::atomic<uint64_t> dropped{0};
static_assert(std::atomic<uint64_t>::is_always_lock_free);

std::mutex drain_lock;
uint64_t read_position = 0;  // drain_lock
uint64_t dropped_reported = 0; // drain_lock

uint64_t round_of(uint64_t position)
{
    return position / KORVEL_RENDER_LOG_LINES;
}

// Takes the next free slot, or none when the oldest line still waits. Several writers may race for a slot; a loser
// tries the next one.
Slot* claim(uint64_t* position)
{
    uint64_t at = written.load(std::memory_order_relaxed);
    for (;;) {
        Slot& slot = slots[at % KORVEL_RENDER_LOG_LINES];
        const uint64_t free = 2 * round_of(at);
        const uint64_t stamp = slot.stamp.load(std::memory_order_acquire);
        if (stamp == free) {
            if (written.compare_exchange_weak(at, at + 1, std::memory_order_relaxed)) {
                *position = at;
                return &slot;
            }
        } else if (stamp < free) {
            dropped.fetch_add(1, std::memory_order_relaxed);
            return nullptr;
        } else {
            at = written.load(std::memory_order_relaxed);
        }
    }
}

void queue(int level, const char* format, va_list args)
{
    // Formatted before a slot is taken, so that a slow format never holds up the lines after it.
    char text[KORVEL_RENDER_LOG_LINE];
    std::vsnprintf(text, sizeof text, format, args);
    uint64_t position = 0;
    Slot* slot = claim(&position);
    if (slot == nullptr) {
        return;
    }
    slot->level = level;
    std::memcpy(slot->text, text, sizeof text);
    slot->stamp.store(2 * round_of(position) + 1, std::memory_order_release);
}

} // namespace

extern "C" {

int korvel_render_log(int level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    queue(level, format, args);
    va_end(args);
    return -1;
}

int korvel_render_vlog(int level, const char* format, va_list args)
{
    queue(level, format, args);
    return -1;
}

int korvel_render_log_drain(void)
{
    std::lock_guard<std::mutex> guard(drain_lock);
    int count = 0;
    for (;;) {
        Slot& slot = slots[read_position % KORVEL_RENDER_LOG_LINES];
        const uint64_t round = round_of(read_position);
        // A line still being written stops the drain: those after it wait for the next one, in order.
        if (slot.stamp.load(std::memory_order_acquire) != 2 * round + 1) {
            break;
        }
        if (slot.level == KORVEL_RENDER_PRINT) {
            filewriter::put(stdout, slot.text);
            std::fflush(stdout);
        } else {
            korvel_log_message(slot.level, slot.text);
        }
        slot.stamp.store(2 * round + 2, std::memory_order_release);
        read_position++;
        count++;
    }
    const uint64_t lost = dropped.load(std::memory_order_relaxed);
    if (lost != dropped_reported) {
        korvel_log(KORVEL_WARN, "%llu lines of the render thread found the render log full and were dropped",
                   static_cast<unsigned long long>(lost - dropped_reported));
        dropped_reported = lost;
    }
    return count;
}

} // extern "C"
