#pragma once
// Waiting for something another thread or process brings about, never for ever: each wait has a limit, a guard
// against hanging and not a measure, after which the test sees that it did not come.

#include <chrono>
#include <thread>

namespace testsupport {

// Long enough for anything a test waits on to come under the sanitizers on a busy machine.
inline constexpr std::chrono::minutes kWaitLimit{1};

// Calls turn() until done() holds or limit has passed; whether done() holds at the end.
template <typename Done, typename Turn>
bool pollUntil(Done&& done, std::chrono::milliseconds limit, Turn&& turn) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= until) return done();
        turn();
    }
    return true;
}

// Looks at done() every pause until it holds or limit has passed; whether it holds at the end.
template <typename Done>
bool waitUntil(Done&& done, std::chrono::milliseconds limit = kWaitLimit,
               std::chrono::microseconds pause = std::chrono::milliseconds(1)) {
    return pollUntil(done, limit, [pause] { std::this_thread::sleep_for(pause); });
}

}  // namespace testsupport
