#include "tools/korvelshell/OfflineRender.h"

#include "sampler/src/synth/korvel_synth_render.h"
#include "sampler/src/sys/korvel_render_log.h"

#include <algorithm>
#include <cmath>

namespace korvelshell {

namespace {

constexpr int CHUNK_FRAMES = 1024;

} // namespace

OfflineRender::OfflineRender(korvel_synth_t* synth)
    : synth_(synth), rate_(synth->sample_rate),
      file_(rate_, FORMAT, audioengine::WavWriter::Length::unknown),
      left_(CHUNK_FRAMES), right_(CHUNK_FRAMES), interleaved_(2 * CHUNK_FRAMES)
{
    audioengine::PeakLimiterSettings settings;
    settings.ceilingDecibels = CEILING_DECIBELS;
    limiter_.prepare(rate_, settings.attackSeconds);
    limiter_.configure(settings);
}

OfflineRender::~OfflineRender()
{
    discard();
}

bool OfflineRender::open(const std::string& path)
{
    if (!file_.open(path)) {
        return false;
    }
    delayLeft_ = limiter_.latencyFrames();
    return true;
}

bool OfflineRender::write(int frames)
{
    limiter_.process(left_.data(), right_.data(), static_cast<uint32_t>(frames));
    const int skipped = static_cast<int>(std::min<long>(delayLeft_, frames));
    delayLeft_ -= skipped;
    const int kept = frames - skipped;
    for (int i = 0; i < kept; i++) {
        interleaved_[static_cast<size_t>(2 * i)] = left_[static_cast<size_t>(skipped + i)];
        interleaved_[static_cast<size_t>(2 * i + 1)] = right_[static_cast<size_t>(skipped + i)];
    }
    if (kept > 0 && !file_.write(interleaved_.data(), static_cast<uint64_t>(kept))) {
        return false;
    }
    written_ += kept;
    return true;
}

bool OfflineRender::render(long frames)
{
    peak_ = 0.0f;
    while (frames > 0) {
        const int chunk = static_cast<int>(std::min<long>(frames, CHUNK_FRAMES));
        korvel_synth_write_float(synth_, chunk, left_.data(), 0, 1, right_.data(), 0, 1);
        // Rendering here is offline, on the thread that also writes the file: what the synthesizer said while it
        // rendered, or while it took the messages before, goes out now, in order.
        korvel_render_log_drain();
        for (int i = 0; i < chunk; i++) {
            peak_ = std::max({peak_, std::fabs(left_[static_cast<size_t>(i)]), std::fabs(right_[static_cast<size_t>(i)])});
        }
        if (file_.isOpen() && !write(chunk)) {
            return false;
        }
        rendered_ += chunk;
        frames -= chunk;
    }
    return true;
}

bool OfflineRender::close()
{
    if (!file_.isOpen()) {
        return true;
    }
    bool complete = true;
    // The look-ahead still holds the last frames: silence pushes them out.
    while (complete && written_ < rendered_) {
        const int chunk = static_cast<int>(std::min<long>(rendered_ - written_ + delayLeft_, CHUNK_FRAMES));
        std::fill_n(left_.begin(), chunk, 0.0f);
        std::fill_n(right_.begin(), chunk, 0.0f);
        complete = write(chunk);
    }
    // After a failed write the close leaves no file and keeps that write's reason.
    return file_.close();
}

void OfflineRender::discard()
{
    file_.discard();
}

} // namespace korvelshell
