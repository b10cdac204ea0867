/*
 * Rate-limits log lines: each limiter passes KORVEL_LOG_LIMIT_LINES lines per window of
 * KORVEL_LOG_LIMIT_WINDOW_MS. Reopening bumps a shared generation, so every limiter starts a fresh
 * window on its next use.
 */
#include "sampler/src/sys/korvel_log_limit.h"

#include "sampler/src/sys/korvel_render_log.h"
#include "sampler/src/sys/korvel_sys.h"

#include <cstdarg>

namespace {

std::atomic<unsigned int> generation{1};

} // namespace

extern "C" {

bool korvel_log_limit_pass(korvel_log_limit_t* limit)
{
    const unsigned int now = korvel_curtime();
    const unsigned int current = generation.load(std::memory_order_relaxed);
    unsigned int start = limit->window_start.load(std::memory_order_relaxed);
    // The exchange both records the current generation and tells whether this limiter last ran
    // under an older one.
    const bool stale = limit->generation.exchange(current, std::memory_order_relaxed) != current;
    // Only the caller whose compare-exchange wins resets the count; unsigned subtraction keeps the
    // window test right when the clock wraps.
    if ((stale || now - start >= KORVEL_LOG_LIMIT_WINDOW_MS) &&
        limit->window_start.compare_exchange_strong(start, now, std::memory_order_relaxed)) {
        limit->lines.store(0, std::memory_order_relaxed);
    }
    // Suppressed lines are counted too, and a line passes while the earlier count is below the
    // limit.
    return limit->lines.fetch_add(1, std::memory_order_relaxed) < KORVEL_LOG_LIMIT_LINES;
}

int korvel_log_limited(korvel_log_limit_t* limit, int level, const char* format, ...)
{
    if (korvel_log_limit_pass(limit)) {
        va_list args;
        va_start(args, format);
        korvel_render_vlog(level, format, args);
        va_end(args);
    }
    // Always -1, so callers can return it as their error.
    return -1;
}

void korvel_log_limits_reopen(void)
{
    generation.fetch_add(1, std::memory_order_relaxed);
}

} // extern "C"
