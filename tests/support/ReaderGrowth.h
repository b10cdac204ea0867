// Rows of a reader growth table: one hostile shape of one reader's input, read at two sizes, must keep its peak heap
// within a fixed number of bytes per input byte (above a small constant) and take a number of steps that grows no
// faster than the input. Steps are what the reader itself counts (list links followed, tracks looked at), never a
// time; the heap blocks it takes are held to the same growth.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "tests/support/AllocationCounter.h"

namespace testsupport {

// The bound every reader keeps: bytes of heap per input byte, above a constant for what any read holds.
inline constexpr double kMostHeapBytesPerInputByte = 20.0;
inline constexpr std::uint64_t kReaderConstantBytes = std::uint64_t{8} << 20;

struct ReaderGrowthRow {
    std::string name;     // reader and shape, as a failure names them
    std::size_t small;    // the two sizes, in the shape's own units (elements, tracks, references)
    std::size_t large;
    // The input of about that many units, made before the measurement starts.
    std::function<std::string(std::size_t units)> make;
    // Reads the input; the reader's steps for it (0 for a reader that counts none: its heap blocks stand for them).
    std::function<std::uint64_t(const std::string& input)> read;
    // What any read of the shape may hold besides: a reader whose records outweigh their text caps how many it makes,
    // and that cap's worth stands here.
    std::uint64_t constantBytes = kReaderConstantBytes;
};

struct ReadFigures {
    std::uint64_t inputBytes = 0;
    std::uint64_t peakBytes = 0;
    std::uint64_t steps = 0;
    std::uint64_t blocks = 0;
    double bytesPerInputByte() const { return static_cast<double>(peakBytes) / static_cast<double>(inputBytes); }
};

inline ReadFigures measureRead(const ReaderGrowthRow& row, std::size_t units) {
    const std::string input = row.make(units);
    ReadFigures figures;
    figures.inputBytes = input.size();
    const HeapPeak peak;
    figures.steps = row.read(input);
    figures.peakBytes = peak.peakBytes();
    figures.blocks = peak.blocks();
    return figures;
}

// Reads the row at both sizes and checks both bounds; the figures go to the test's output.
inline void expectGrowsInStep(const ReaderGrowthRow& row) {
    SCOPED_TRACE(row.name);
    const ReadFigures small = measureRead(row, row.small);
    const ReadFigures large = measureRead(row, row.large);
    std::printf("%s: %llu bytes, %.1f heap bytes per byte, %llu steps, %llu blocks; %llu bytes, %.1f per byte, %llu "
                "steps, %llu blocks\n",
                row.name.c_str(), static_cast<unsigned long long>(small.inputBytes), small.bytesPerInputByte(),
                static_cast<unsigned long long>(small.steps), static_cast<unsigned long long>(small.blocks),
                static_cast<unsigned long long>(large.inputBytes), large.bytesPerInputByte(),
                static_cast<unsigned long long>(large.steps), static_cast<unsigned long long>(large.blocks));
    for (const ReadFigures* figures : {&small, &large}) {
        EXPECT_LE(figures->peakBytes, kMostHeapBytesPerInputByte * static_cast<double>(figures->inputBytes) +
                                          static_cast<double>(row.constantBytes))
            << figures->inputBytes << " input bytes";
    }
    // A quarter more than in step, for what a read does once.
    const double inputGrowth = static_cast<double>(large.inputBytes) / static_cast<double>(small.inputBytes);
    const auto inStep = [inputGrowth](std::uint64_t smallCount, std::uint64_t largeCount) {
        return static_cast<double>(largeCount) <= 1.25 * inputGrowth * static_cast<double>(smallCount) + 1000.0;
    };
    EXPECT_TRUE(inStep(small.steps, large.steps))
        << small.steps << " steps for " << small.inputBytes << " bytes, " << large.steps << " for " << large.inputBytes;
    EXPECT_TRUE(inStep(small.blocks, large.blocks))
        << small.blocks << " blocks for " << small.inputBytes << " bytes, " << large.blocks << " for "
        << large.inputBytes;
}

}  // namespace testsupport
