/*
 * Drives the render source in blocks of at most kChunkFrames, interleaves each block into a buffer
 * of kFileFrames stereo frames, and hands that buffer to the WavWriter when the next block would
 * not fit, on flush(), before expectFrames() and at stop(). start() opens the writer and sizes the
 * buffers; render() and discard() do nothing until then. An error recorded in error_ makes stop()
 * discard the file instead of closing it.
 */
#include "platform/audioengine/WavFileOutput.h"

#include <algorithm>
#include <utility>

namespace audioengine {

WavFileOutput::WavFileOutput(std::string path, double sampleRateHz, SampleFormat format)
    : path_(std::move(path)), sampleRate_(sampleRateHz),
      writer_(sampleRateHz, format, WavWriter::Length::toldAhead) {}

WavFileOutput::WavFileOutput(int descriptor, std::string name, double sampleRateHz, SampleFormat format)
    : path_(std::move(name)), descriptor_(descriptor), sampleRate_(sampleRateHz),
      writer_(sampleRateHz, format, WavWriter::Length::toldAhead) {}

WavFileOutput::~WavFileOutput() { stop(); }

bool WavFileOutput::start(RenderSource& source, std::string& error) {
    // Stopping first completes or discards any file already open before the writer opens again.
    stop();
    if (!(descriptor_ >= 0 ? writer_.open(descriptor_) : writer_.open(path_))) {
        error = "cannot create WAV file '" + path_ + "': " + writer_.error();
        error_ = error;
        return false;
    }
    left_.assign(kChunkFrames, 0.0f);
    right_.assign(kChunkFrames, 0.0f);
    // Room for kFileFrames stereo frames: 2 × 16384 = 32768 floats.
    interleaved_.assign(2 * kFileFrames, 0.0f);
    gathered_ = 0;
    source_ = &source;
    error_.clear();
    return true;
}

bool WavFileOutput::expectFrames(uint64_t frames) {
    // Gathered frames go to the file first; the writer's check then sees every frame rendered so
    // far.
    if (!writer_.isOpen() || !flush()) return false;
    if (writer_.expectFrames(frames)) return true;
    error_ = "WAV file '" + path_ + "': " + writer_.error();
    return false;
}

void WavFileOutput::stop() {
    if (writer_.isOpen()) {
        // A file that failed on the way is not completed: a file named by path never takes the name, and the file
        // there before stays.
        if (!error_.empty() || !flush())
            writer_.discard();
        else if (!writer_.close())
            error_ = writer_.error();
    }
    source_ = nullptr;
}

bool WavFileOutput::render(uint32_t frames) {
    if (source_ == nullptr || !writer_.isOpen()) return false;
    while (frames > 0) {
        // A block is rendered whole: a split one would move the instrument's messages timed within it.
        const uint32_t chunk = std::min(frames, kChunkFrames);
        // With 16384 frames of room and 4096-frame blocks, four blocks gather and the fifth is
        // preceded by one write of 16384 frames.
        if (gathered_ + chunk > kFileFrames && !flush()) return false;
        source_->renderFrames(chunk, left_.data(), right_.data());
        float* to = interleaved_.data() + 2 * size_t{gathered_};
        for (uint32_t i = 0; i < chunk; ++i) {
            to[2 * i] = left_[i];
            to[2 * i + 1] = right_[i];
        }
        gathered_ += chunk;
        frames -= chunk;
    }
    return true;
}

bool WavFileOutput::flush() {
    if (gathered_ == 0 || !writer_.isOpen()) return true;
    const bool whole = writer_.write(interleaved_.data(), gathered_);
    // Reset even when the write fails, so those frames are never written again.
    gathered_ = 0;
    if (!whole) error_ = "writing WAV file '" + path_ + "' failed: " + writer_.error();
    return whole;
}

void WavFileOutput::discard(uint32_t frames) {
    if (source_ == nullptr) return;
    while (frames > 0) {
        const uint32_t chunk = std::min(frames, kChunkFrames);
        // The source advances as in render(), but nothing is gathered or written.
        source_->renderFrames(chunk, left_.data(), right_.data());
        frames -= chunk;
    }
}

}  // namespace audioengine
