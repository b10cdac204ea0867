#pragma once
// Waiting for a child process without ever waiting for ever: a test whose child hangs fails that one test.

#include <sys/types.h>

#include <chrono>
#include <optional>

namespace testsupport {

// Long enough for any child of the tests to end under the sanitizers on a busy machine.
inline constexpr std::chrono::seconds kChildHangLimit{120};

// The child's wait status once it has ended; none when it still runs after limit (it is left running).
std::optional<int> waitForChild(pid_t child, std::chrono::milliseconds limit = kChildHangLimit);

// As waitForChild, but a child still running after limit is killed and reaped before none is returned.
std::optional<int> waitForChildOrKill(pid_t child, std::chrono::milliseconds limit = kChildHangLimit);

}  // namespace testsupport
