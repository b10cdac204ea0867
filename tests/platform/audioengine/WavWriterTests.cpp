#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/audioengine/WavWriter.h"
#include "tests/platform/audioengine/SoxTool.h"
#include "tests/support/TestFolder.h"

using namespace audioengine;
using namespace audioengine::testing;

namespace {

// The first bytes of the file open as descriptor, as they are now.
std::string headerOf(int descriptor) {
    std::string header(64, '\0');
    const ssize_t read = ::pread(descriptor, header.data(), header.size(), 0);
    header.resize(read > 0 ? static_cast<size_t>(read) : 0);
    return header;
}

uint16_t formatTagOf(const std::string& header) {
    const size_t fmt = header.find("fmt ");
    if (fmt == std::string::npos || fmt + 10 > header.size()) return 0;
    return static_cast<uint16_t>(static_cast<uint8_t>(header[fmt + 8]) | static_cast<uint8_t>(header[fmt + 9]) << 8);
}

}  // namespace

// A file whose length is told ahead gets the header that length needs from the start: RF64's 64-bit sizes only when
// it passes 4 GiB. One whose length is not known keeps room for them while it is written (a JUNK chunk that RF64's
// sizes take when the file passes 4 GiB), and is a plain WAV file after the close when it stayed below, whose 16-bit
// stereo has the plain PCM format chunk that every reader takes (Python's wave module among them); the extensible one
// stays where convention wants it, for RF64 and for 32-bit float.
TEST(WavWriter, AFileHasSixtyFourBitSizesWhereItMayPassFourGibibytes) {
    struct Case {
        const char* name;
        WavWriter::SampleFormat format;
        WavWriter::Length length;
        std::optional<uint64_t> toldFrames;
        const char* form;
        const char* firstChunk;  // "fmt ", or "ds64" (RF64's sizes), or "JUNK" (room for them)
        uint16_t formatTag;      // after the close; 1: integer PCM, 0xFFFE: extensible (as RF64 has it)
    };
    constexpr uint64_t kPastFourGibibytes = uint64_t{1} << 31;  // 16-bit stereo frames: 8 GiB
    constexpr auto pcm16 = WavWriter::SampleFormat::pcm16;
    const Case cases[] = {
        {"told nothing", pcm16, WavWriter::Length::toldAhead, std::nullopt, "RIFF", "fmt ", 1},
        {"told a short length", pcm16, WavWriter::Length::toldAhead, 48000, "RIFF", "fmt ", 1},
        {"told a length past 4 GiB", pcm16, WavWriter::Length::toldAhead, kPastFourGibibytes, "RF64", "ds64", 0xFFFE},
        {"length unknown", pcm16, WavWriter::Length::unknown, std::nullopt, "RIFF", "JUNK", 1},
        {"length unknown, a length told all the same", pcm16, WavWriter::Length::unknown, kPastFourGibibytes, "RIFF",
         "JUNK", 1},
        {"32-bit float, length unknown", WavWriter::SampleFormat::float32, WavWriter::Length::unknown, std::nullopt,
         "RIFF", "JUNK", 0xFFFE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TestFolder folder;
        const std::string file = (folder.path() / "out.wav").string();
        const int descriptor = ::open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(descriptor, 0);
        WavWriter writer(44100.0, c.format, c.length);
        ASSERT_TRUE(writer.open(descriptor)) << writer.error();
        if (c.toldFrames) {
            ASSERT_TRUE(writer.expectFrames(*c.toldFrames)) << writer.error();
        }
        const std::vector<float> frames(2 * 4410, 0.25f);
        ASSERT_TRUE(writer.write(frames.data(), 4410)) << writer.error();
        const std::string written = headerOf(descriptor);
        ASSERT_TRUE(writer.close()) << writer.error();
        const std::string header = headerOf(descriptor);
        ::close(descriptor);
        for (const std::string& seen : {written, header}) {
            EXPECT_EQ(seen.substr(0, 4), c.form);
            EXPECT_EQ(seen.substr(12, 4), c.firstChunk);
        }
        EXPECT_EQ(formatTagOf(header), c.formatTag);
        EXPECT_EQ(writer.framesWritten(), 4410U);
        EXPECT_EQ(std::stoul(commandOutput("soxi -s '" + file + "'")), 4410U);
        EXPECT_EQ(std::stod(commandOutput("soxi -r '" + file + "'")), 44100.0);
        if (c.formatTag == 1) {
            EXPECT_EQ(header.substr(header.find("fmt ") + 4, 4), std::string("\x10\0\0\0", 4)) << "16 bytes";
            EXPECT_EQ(commandOutput("python3 -c 'import sys, wave; w = wave.open(sys.argv[1]); "
                                    "print(w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes())' '" +
                                    file + "'"),
                      "2 2 44100 4410\n");
        }
    }
}

// The header is chosen before the first frame: after it, only a length the header already holds is taken.
TEST(WavWriter, ALengthToldAfterTheFirstFrameIsRefused) {
    testsupport::TestFolder folder;
    const auto target = folder.path() / "late.wav";
    WavWriter writer(48000.0, WavWriter::SampleFormat::float32, WavWriter::Length::toldAhead);
    ASSERT_TRUE(writer.open(target.string())) << writer.error();
    const std::vector<float> frames(2 * 480, 0.5f);
    ASSERT_TRUE(writer.write(frames.data(), 480)) << writer.error();
    EXPECT_TRUE(writer.expectFrames(48000)) << "a length that fits changes nothing";
    EXPECT_FALSE(writer.expectFrames(uint64_t{1} << 31));
    EXPECT_EQ(writer.error(), "its format can be chosen only before its first frame");
    writer.discard();
    EXPECT_FALSE(std::filesystem::exists(target));
}

// A 16-bit file holds the step nearest each float: a float below half a step, of either sign, is 0 (a faint tail
// leaves no trace of -1 on its negative samples), a little more is one step, and beyond full scale is full scale.
TEST(WavWriter, SixteenBitSamplesAreTheNearestStepsAndFullScaleAtMost) {
    constexpr float kStep = 1.0f / 32768.0f;
    struct Case {
        float sample;
        int16_t step;
    };
    const Case cases[] = {{1e-7f, 0},      {-1e-7f, 0},      {0.4f * kStep, 0},   {-0.4f * kStep, 0},
                          {0.6f * kStep, 1}, {-0.6f * kStep, -1}, {-1.4f * kStep, -1}, {0.5f, 16384},
                          {-0.25f, -8192},   {1.0f, 32767},     {2.0f, 32767},       {-1.0f, -32768},
                          {-2.0f, -32768}};
    testsupport::TestFolder folder;
    const std::string file = (folder.path() / "steps.wav").string();
    const int descriptor = ::open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(descriptor, 0);
    WavWriter writer(48000.0, WavWriter::SampleFormat::pcm16, WavWriter::Length::toldAhead);
    ASSERT_TRUE(writer.open(descriptor)) << writer.error();
    std::vector<float> frames;
    for (const Case& c : cases) frames.insert(frames.end(), {c.sample, c.sample});
    ASSERT_TRUE(writer.write(frames.data(), std::size(cases))) << writer.error();
    ASSERT_TRUE(writer.close()) << writer.error();
    std::string bytes(2048, '\0');
    bytes.resize(static_cast<size_t>(std::max<ssize_t>(0, ::pread(descriptor, bytes.data(), bytes.size(), 0))));
    ::close(descriptor);
    const size_t data = bytes.find("data");
    ASSERT_NE(data, std::string::npos);
    ASSERT_GE(bytes.size(), data + 8 + 4 * std::size(cases));
    const auto stepAt = [&](size_t index) {
        const size_t at = data + 8 + 2 * index;
        return static_cast<int16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].sample);
        EXPECT_EQ(stepAt(2 * i), cases[i].step);
        EXPECT_EQ(stepAt(2 * i + 1), cases[i].step);
    }
}
