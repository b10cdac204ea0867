#pragma once
// Running a GTK window host's loop in a test until what it waits for has come. Header only; include it where the GTK
// window host is linked.

#include <chrono>
#include <thread>

#include "platform/ui_gtk/GtkWindowHost.h"
#include "tests/support/WaitUntil.h"

namespace testsupport {

// Main queue: runs the host's loop until done() holds or limit has passed, resting a little whenever the loop has
// nothing to do; whether done() holds at the end.
template <typename Done>
bool spinUntil(ui::GtkWindowHost& host, Done&& done, std::chrono::milliseconds limit = kWaitLimit) {
    return pollUntil(done, limit, [&host] {
        if (!host.iterate()) std::this_thread::sleep_for(std::chrono::microseconds(500));
    });
}

}  // namespace testsupport
