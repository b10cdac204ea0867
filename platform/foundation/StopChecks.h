#pragma once
// Long loops over a song's events (reading, converting, making its records) look at a stop token once every
// kStopCheckEvents events: often enough that a load called off ends within a blink, seldom enough to cost nothing.
//
// Threads: any.

#include <cstddef>
#include <stop_token>

namespace foundation {

inline constexpr std::size_t kStopCheckEvents = 4096;

// Whether the loop that has done `done` events is to give up now: stop was asked for and done is a multiple of
// kStopCheckEvents (0 among them, so that a loop started after the stop does not run at all).
inline bool stopsAt(const std::stop_token& stop, std::size_t done) {
    return done % kStopCheckEvents == 0 && stop.stop_requested();
}

}  // namespace foundation
