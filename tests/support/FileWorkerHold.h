#pragma once
// Tests that need the file worker at a known point: held busy so that work queued meanwhile waits its turn, or
// finished so that everything it was given has been done and handed back to the main queue.

#include <future>

namespace testsupport {

// Keeps the file worker busy from construction until release() or the end of the scope.
class HeldFileWorker {
public:
    HeldFileWorker();
    ~HeldFileWorker();
    HeldFileWorker(const HeldFileWorker&) = delete;
    HeldFileWorker& operator=(const HeldFileWorker&) = delete;

    void release();

private:
    std::promise<void> release_;
    bool released_ = false;
};

// Main queue: lets the file worker do everything queued on it, running the main queue meanwhile (work handed back
// may be waited on there), then runs what was handed back. False, with a test failure, when the worker had not
// finished within a minute.
bool finishFileWork();

}  // namespace testsupport
