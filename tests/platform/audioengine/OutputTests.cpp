/*
 * These tests check the WAV file output. A 1 kHz sine is rendered offline and read back with sox
 * to confirm its rate, length, channel count, bit depth and peak. The header form, plain RIFF or
 * RF64, is chosen from the frame count the output is told to expect. Failures to create or write
 * the file must make the engine's start fail with a readable message. SineIntoWav builds and
 * starts an engine with the sine feeding the main mixer, and it keeps a raw pointer to the output
 * and the start error for the tests to check.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>

#include "platform/audioengine/AlsaOutput.h"
#include "platform/audioengine/Engine.h"
#include "platform/audioengine/WavFileOutput.h"
#include "tests/platform/audioengine/SoxTool.h"
#include "tests/platform/audioengine/TestSignals.h"

using namespace audioengine;
using namespace audioengine::testing;

namespace {

// An engine playing a 1 kHz sine at half scale into a WAV file, started.
struct SineIntoWav {
    // This delegates to the private constructor, which takes the output's address before the
    // engine takes ownership of it.
    SineIntoWav(const std::string& file, double rateHz, WavFileOutput::SampleFormat format)
        : SineIntoWav(std::make_unique<WavFileOutput>(file, rateHz, format)) {}
    bool started() const { return engine.isRunning(); }

    // `wav` is declared before `engine`, so it is initialised from `output.get()` before
    // `engine(std::move(output))` empties the pointer. Reordering these members would leave `wav`
    // null.
    WavFileOutput* wav;
    Engine engine;
    std::string error;

private:
    explicit SineIntoWav(std::unique_ptr<WavFileOutput> output) : wav(output.get()), engine(std::move(output)) {
        auto sine = std::make_shared<SineNode>(1000.0, 0.5f);
        engine.attach(sine);
        engine.connect(sine, engine.mainMixerNode(), engine.outputFormat());
        // A failed start is not thrown; the message stays in `error` and the tests check
        // `started()` first.
        engine.start(&error);
    }
};

}  // namespace

TEST(WavFileOutput, AnOfflineRenderReadsBackInSoxWithRateLengthAndPeak) {
    struct Case {
        double rate;
        WavFileOutput::SampleFormat format;
        const char* bits;
        bool flushFirst;  // else stopping the engine writes the frames still gathered
    };
    for (const Case& c : {Case{48000.0, WavFileOutput::SampleFormat::float32, "32", true},
                          Case{44100.0, WavFileOutput::SampleFormat::pcm16, "16", false}}) {
        testsupport::TestFolder folder;
        const auto file = (folder.path() / "out.wav").string();
        SineIntoWav render(file, c.rate, c.format);
        ASSERT_TRUE(render.started()) << render.error;
        Engine& engine = render.engine;
        WavFileOutput* wav = render.wav;
        // For example, at 44100 Hz this gives 45334 frames.
        const uint32_t frames = static_cast<uint32_t>(c.rate) + 1234;  // more than one chunk, not a multiple
        ASSERT_TRUE(wav->render(frames)) << wav->error();
        // With a flush, every frame must already be counted before stop; without one, stop alone
        // must write the frames still gathered, and the check after stop covers both cases.
        if (c.flushFirst) {
            ASSERT_TRUE(wav->flush()) << wav->error();
            EXPECT_EQ(wav->framesWritten(), frames);
        }
        engine.stop();
        EXPECT_EQ(wav->framesWritten(), frames);

        EXPECT_EQ(std::stod(commandOutput("soxi -r '" + file + "'")), c.rate);
        EXPECT_EQ(std::stoul(commandOutput("soxi -s '" + file + "'")), frames);
        EXPECT_EQ(std::stoul(commandOutput("soxi -c '" + file + "'")), 2U);
        EXPECT_EQ(commandOutput("soxi -b '" + file + "'"), std::string(c.bits) + "\n");
        // The sine's 0.5 amplitude must reach the file within 1e-3 in both the float and the
        // 16-bit form.
        EXPECT_NEAR(soxStat(file, "Maximum amplitude"), 0.5, 1e-3);
    }
}

TEST(WavFileOutput, AFileToldItWillPassFourGibibytesIsRF64AndAnyOtherPlainWav) {
    struct Case {
        uint64_t expectedFrames;
        WavFileOutput::SampleFormat format;
        const char* form;
        uint16_t formatTag;  // 3: float, 1: integer PCM, 0xFFFE: extensible (as RF64 has it)
    };
    // A stereo float32 frame takes 8 bytes and a pcm16 frame takes 4. So 2^32 / 8 float frames, or
    // 2^32 / 4 pcm16 frames, reach 4 GiB of data. 1000 frames below that still fits in plain RIFF,
    // and 2^32 / 8 pcm16 frames is only 2 GiB.
    constexpr uint64_t kFourGibibytes = uint64_t{1} << 32;
    const Case cases[] = {
        {48000, WavFileOutput::SampleFormat::float32, "RIFF", 3},
        {kFourGibibytes / 8 - 1000, WavFileOutput::SampleFormat::float32, "RIFF", 3},
        {kFourGibibytes / 8, WavFileOutput::SampleFormat::float32, "RF64", 0xFFFE},
        {kFourGibibytes / 8, WavFileOutput::SampleFormat::pcm16, "RIFF", 1},
        {kFourGibibytes / 4, WavFileOutput::SampleFormat::pcm16, "RF64", 0xFFFE},
        // So long that the file's size no longer fits in 64 bits: such a size must not wrap round to a small one.
        {uint64_t{1} << 61, WavFileOutput::SampleFormat::float32, "RF64", 0xFFFE},
        {uint64_t{1} << 62, WavFileOutput::SampleFormat::pcm16, "RF64", 0xFFFE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expectedFrames);
        testsupport::TestFolder folder;
        const auto file = (folder.path() / "out.wav").string();
        SineIntoWav render(file, 48000.0, c.format);
        ASSERT_TRUE(render.started()) << render.error;
        Engine& engine = render.engine;
        WavFileOutput* wav = render.wav;
        // Only the expected length is declared and just 4800 frames are rendered. The header form
        // must follow the declared length, while soxi reports the 4800 frames actually written.
        ASSERT_TRUE(wav->expectFrames(c.expectedFrames)) << wav->error();
        ASSERT_TRUE(wav->render(4800)) << wav->error();
        engine.stop();

        std::string header(64, '\0');
        std::ifstream(file, std::ios::binary).read(header.data(), static_cast<std::streamsize>(header.size()));
        EXPECT_EQ(header.substr(0, 4), c.form);
        // The fmt chunk is searched for rather than read at a fixed offset, because RF64 places
        // its ds64 chunk ahead of it.
        const size_t fmt = header.find("fmt ");
        ASSERT_NE(fmt, std::string::npos);
        // The format tag is the little-endian 16-bit field 8 bytes into the chunk, after its id
        // and size.
        EXPECT_EQ(static_cast<uint8_t>(header[fmt + 8]) | static_cast<uint8_t>(header[fmt + 9]) << 8, c.formatTag);
        EXPECT_EQ(std::stoul(commandOutput("soxi -s '" + file + "'")), 4800U);
    }
}

TEST(WavFileOutput, AFileThatCannotBeCreatedFailsTheStart) {
    // A path in a folder that does not exist cannot be created, so start must fail and the engine
    // must not run.
    Engine engine(std::make_unique<WavFileOutput>("/nonexistent-folder/out.wav", 48000.0));
    std::string error;
    EXPECT_FALSE(engine.start(&error));
    EXPECT_NE(error.find("cannot create WAV file '/nonexistent-folder/out.wav'"), std::string::npos) << error;
    EXPECT_FALSE(engine.isRunning());
}

// A disk that is full at the file's first write (its header, written as the output starts) is named as one, with the
// file, in place of the system's wording; the output says so after the start as well.
TEST(WavFileOutput, ADiskFullAtTheFirstWriteIsNamedAsOne) {
    // /dev/full opens normally but fails every write for lack of space, which makes the header
    // write fail at start.
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    // The descriptor is paired with a path that is used only for naming the file in the message.
    auto output = std::make_unique<WavFileOutput>(full, "/music/song.wav", 48000.0);
    // The reference is kept before ownership moves, so the output's own error can be compared
    // after the failed start.
    const WavFileOutput& wav = *output;
    Engine engine(std::move(output));
    std::string error;
    EXPECT_FALSE(engine.start(&error));
    EXPECT_EQ(error, "cannot create WAV file '/music/song.wav': no space left on the disk");
    EXPECT_EQ(wav.error(), error);
    ::close(full);
}
