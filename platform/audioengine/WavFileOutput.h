#pragma once
// An output into a WAV file (audioengine::WavWriter): the engine renders only when asked, on the caller's thread, and
// every rendered block is appended to the file. Files are plain WAV files; one that is told before its first frame
// that it will pass 4 GiB, which a WAV file's sizes cannot count, is written as RF64 (a WAV file with 64-bit sizes).
// For offline rendering; file I/O happens on the calling thread.
// Rendered frames are gathered and written kFileFrames at a time, so that a render in small blocks costs few writes.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/audioengine/AudioOutput.h"
#include "platform/audioengine/WavWriter.h"

namespace audioengine {

class WavFileOutput final : public AudioOutput {
public:
    using SampleFormat = WavWriter::SampleFormat;

    // Writes the file path through the project's file writer (foundation::FileTarget): it takes the name at stop().
    WavFileOutput(std::string path, double sampleRateHz, SampleFormat format = SampleFormat::float32);
    // Writes into the open file descriptor, which stays the caller's (it is not closed); name is for messages.
    WavFileOutput(int descriptor, std::string name, double sampleRateHz,
                  SampleFormat format = SampleFormat::float32);
    ~WavFileOutput() override;

    std::string description() const override { return "WAV file '" + path_ + "'"; }
    double sampleRate() const override { return sampleRate_; }
    // Opens the file's target, or starts writing into the descriptor; fails with the reason (also in error()) when it
    // cannot.
    bool start(RenderSource& source, std::string& error) override;
    // Writes what is still gathered and closes the file; what was rendered stays in it (a file named by path gets its
    // name now; a failure to give it is in error()).
    void stop() override;

    // Renders frames frames and appends them. False when not started or when writing failed (error() says why).
    bool render(uint32_t frames);
    // Writes the frames still gathered. False when writing failed (error() says why).
    bool flush();
    // Renders frames frames and drops them (a chain's latency before its first frame). Nothing when not started.
    void discard(uint32_t frames);
    // Once started and before the first frame: the file will hold frames frames. A file past 4 GiB is then started
    // again as RF64. False when that cannot be done (error() says why).
    bool expectFrames(uint64_t frames);
    // The size of the file once it holds frames frames, or a little more; the largest uint64_t when that is more.
    uint64_t fileBytesFor(uint64_t frames) const { return writer_.fileBytesFor(frames); }
    uint64_t frameBytes() const { return writer_.frameBytes(); }
    // Frames in the file, not counting those still gathered.
    uint64_t framesWritten() const { return writer_.framesWritten(); }
    const std::string& error() const { return error_; }

private:
    static constexpr uint32_t kChunkFrames = 4096;
    static constexpr uint32_t kFileFrames = 4 * kChunkFrames;

    std::string path_;
    int descriptor_ = -1;  // the caller's, or -1 when the output makes the file path names
    double sampleRate_;
    WavWriter writer_;
    RenderSource* source_ = nullptr;
    std::vector<float> left_, right_, interleaved_;
    uint32_t gathered_ = 0;  // frames in interleaved_ not yet written
    std::string error_;
};

}  // namespace audioengine
