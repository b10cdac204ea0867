#pragma once
// What one read adds to the memory the process holds (its peak resident set, VmHWM), as opposed to what it asks the
// allocator for: each read runs in a fresh process of its own, the test program started again for one child test.
// The child reads a tiny input of the shape first (what a reader makes once per process), then resets its peak
// (/proc/self/clear_refs), reads the input and reports how far its peak rose above what it held before.
//
// Under AddressSanitizer the child runs without the allocator's quarantine, which would hold every block freed during
// the read; the sanitizer's shadow still adds an eighth to what the read touches, and its allocator a header and red
// zones to each block: the read of a reader holding 20 bytes a byte in the allocator's count was measured at 22.4 to
// 22.7 there. So the bound there is a fifth higher (residentBytesPerByteAllowed); a build without the sanitizer
// measures against the bound itself.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace growth {

// Bytes held per input byte that a bound of bytesPerByte allows for resident memory in this build.
double residentBytesPerByteAllowed(double bytesPerByte);

// Runs the child test (its full gtest name) in a new process of this program to read `bytes` of the row's shape;
// the peak resident bytes the read added, or none when the child failed (said in a test failure).
std::optional<double> residentGrowthInChild(const std::string& childTest, const std::string& row, std::size_t bytes,
                                            const std::filesystem::path& folder);

// In a child started by residentGrowthInChild: the row and the size it is to read; none in any other process.
struct ChildOrder {
    std::string row;
    std::size_t bytes = 0;
    std::filesystem::path report;
};
std::optional<ChildOrder> childOrder();

// In the child: warmUp, then read measured, and the report written.
void measureInChild(const ChildOrder& order, const std::function<void()>& warmUp, const std::function<void()>& read);

}  // namespace growth
