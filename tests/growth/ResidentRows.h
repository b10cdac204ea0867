#pragma once
// The rows of a program's own reader growth table (tests/support/ReaderGrowth.h) measured in the memory the process
// holds as well: each row read at both its sizes in a child process (ResidentGrowth.h), whose peak resident memory
// may be at most the table's bytes per input byte (as this build allows it) above the row's constant, and, for a row
// of no cap, grow by at most that between the two sizes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/growth/ResidentGrowth.h"
#include "tests/support/ReaderGrowth.h"
#include "tests/support/TestFolder.h"

namespace growth {

// Reads the row at both sizes, each in a process of its own that runs childTest (which calls readRowInChild).
inline void expectResidentInStep(const testsupport::ReaderGrowthRow& row, const std::string& childTest) {
    SCOPED_TRACE(row.name);
    const testsupport::TestFolder folder;
    const double smallBytes = static_cast<double>(row.make(row.small).size());
    const double largeBytes = static_cast<double>(row.make(row.large).size());
    const auto small = residentGrowthInChild(childTest, row.name, row.small, folder.path());
    const auto large = residentGrowthInChild(childTest, row.name, row.large, folder.path());
    if (!small || !large) return;
    const double allowed = residentBytesPerByteAllowed(testsupport::kMostHeapBytesPerInputByte);
    const double slope = (*large - *small) / (largeBytes - smallBytes);
    std::printf("%s: resident %.1f bytes per byte of %.0f bytes, %.1f of %.0f, %.1f between\n", row.name.c_str(),
                *small / smallBytes, smallBytes, *large / largeBytes, largeBytes, slope);
    EXPECT_LE(*small, allowed * smallBytes + static_cast<double>(row.constantBytes));
    EXPECT_LE(*large, allowed * largeBytes + static_cast<double>(row.constantBytes));
    // A reader that caps what it makes holds more per byte until its cap, which the row's constant stands for.
    if (row.constantBytes == testsupport::kReaderConstantBytes) EXPECT_LE(slope, allowed);
}

// In the child: the row the order names, read at its size after a read of a sixteenth of its small size (what a
// reader makes once per process).
inline void readRowInChild(const std::vector<testsupport::ReaderGrowthRow>& rows) {
    const std::optional<ChildOrder> order = childOrder();
    if (!order) GTEST_SKIP() << "run by the resident rows, each read in a process of its own";
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.name == order->row; });
    ASSERT_NE(row, rows.end()) << order->row;
    const std::string warmUp = row->make(std::max<std::size_t>(1, row->small / 16));
    const std::string input = row->make(order->bytes);
    measureInChild(*order, [&] { row->read(warmUp); }, [&] { row->read(input); });
}

}  // namespace growth
