// The library file player's fuzz harness loads and plays what it is given: its regression inputs, run through it as
// libFuzzer runs them, make the player send the events each song holds.
#include "fuzz/LibraryFilePlayerFuzzer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/BuildPaths.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

struct Input {
    const char* file; // in the harness's regression inputs; none for an empty input
    std::size_t sent;
};

std::vector<std::uint8_t> regressionInput(const std::string& name) {
    std::ifstream in(std::string(buildpaths::testData()) + "/LibraryFilePlayer/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(LibraryFilePlayerHarness, PlaysTheSongItIsGivenThroughTheCaptureHooks) {
    const Input inputs[] = {
        // A note, a system-exclusive message, then the player's sustain-up and all-notes-off on the channel played.
        {"note-and-sysex.mid", 5},
        // A first track cut short that ends at once, the other four missing: nothing to send.
        {"end-of-track-with-two-bytes-of-data.mid", 0},
        {nullptr, 0},
    };
    for (const Input& input : inputs) {
        SCOPED_TRACE(input.file != nullptr ? input.file : "empty");
        const std::vector<std::uint8_t> bytes = input.file != nullptr ? regressionInput(input.file)
                                                                      : std::vector<std::uint8_t>{};
        ASSERT_TRUE(input.file == nullptr || !bytes.empty());
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()), 0);
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(fuzzing::libraryPlayerEventsSent(), input.sent);
    }
}

}  // namespace
