#pragma once
// Whether another process waits in the open of a FIFO that has no other end, for tests that signal a program while
// it is stuck there.

#include <sys/types.h>

#include <chrono>

namespace testsupport {

// Looks at process's threads until one of them sleeps in the open of a FIFO (true), the process ends or limit has
// passed (false). The kernel's wait channel names the wait where it is shown; where it is hidden (reads "0"), a
// thread asleep in the open system call counts.
bool reachesFifoOpen(pid_t process, std::chrono::seconds limit);

}  // namespace testsupport
