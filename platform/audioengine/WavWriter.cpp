#include "platform/audioengine/WavWriter.h"

#include <sndfile.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <utility>

namespace audioengine {

namespace {

// The largest file a WAV file's 32-bit sizes count.
constexpr uint64_t kWavBytesAtMost = 0xFFFFFFFFu;

}  // namespace

WavWriter::WavWriter(double sampleRateHz, SampleFormat format, Length length)
    : sampleRateHz_(sampleRateHz), format_(format), length_(length) {}

WavWriter::~WavWriter() { discard(); }

int WavWriter::descriptor() const {
    if (file_ == nullptr) return -1;
    return target_ ? target_->descriptor() : descriptor_;
}

bool WavWriter::openSoundFile(bool rf64) {
    SF_INFO info{};
    info.samplerate = static_cast<int>(sampleRateHz_);
    info.channels = 2;
    info.format = (rf64 ? SF_FORMAT_RF64 : SF_FORMAT_WAV) |
                  (format_ == SampleFormat::float32 ? SF_FORMAT_FLOAT : SF_FORMAT_PCM_16);
    file_ = sf_open_fd(target_ ? target_->descriptor() : descriptor_, SFM_WRITE, &info, SF_FALSE);
    if (file_ == nullptr) {
        error_ = sf_strerror(nullptr);
        return false;
    }
    if (rf64 && length_ == Length::unknown) sf_command(file_, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
    sf_command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    return true;
}

bool WavWriter::open(const std::string& path) {
    discard();
    error_.clear();
    warning_.clear();
    std::optional<foundation::FileTarget> opened = foundation::FileTarget::open(path, error_);
    if (!opened) return false;
    target_.emplace(std::move(*opened));
    if (openSoundFile(length_ == Length::unknown)) return true;
    target_.reset();
    return false;
}

bool WavWriter::open(int descriptor) {
    discard();
    error_.clear();
    warning_.clear();
    descriptor_ = descriptor;
    return openSoundFile(length_ == Length::unknown);
}

bool WavWriter::expectFrames(uint64_t frames) {
    if (file_ == nullptr || length_ == Length::unknown || fileBytesFor(frames) <= kWavBytesAtMost)
        return file_ != nullptr;
    if (framesWritten_ > 0) {
        error_ = "its format can be chosen only before its first frame";
        return false;
    }
    // Only the header is in the file yet: it is begun again, as RF64.
    sf_close(file_);
    file_ = nullptr;
    const int written = target_ ? target_->descriptor() : descriptor_;
    if (::lseek(written, 0, SEEK_SET) != 0 || ::ftruncate(written, 0) != 0) {
        error_ = std::strerror(errno);
        return false;
    }
    return openSoundFile(true);
}

uint64_t WavWriter::fileBytesFor(uint64_t frames) const {
    // A size past what 64 bits count stays the largest one, never a small one wrapped round.
    if (frames > (std::numeric_limits<uint64_t>::max() - kHeaderBytesAtMost) / frameBytes())
        return std::numeric_limits<uint64_t>::max();
    return kHeaderBytesAtMost + frames * frameBytes();
}

bool WavWriter::write(const float* interleaved, uint64_t frames) {
    if (file_ == nullptr) return false;
    const sf_count_t written = sf_writef_float(file_, interleaved, static_cast<sf_count_t>(frames));
    if (written > 0) framesWritten_ += static_cast<uint64_t>(written);
    if (written == static_cast<sf_count_t>(frames)) return true;
    error_ = sf_strerror(file_);
    failed_ = true;
    return false;
}

bool WavWriter::close() {
    if (file_ == nullptr) {
        target_.reset();
        return false;
    }
    bool complete = !failed_;
    if (const int code = sf_close(file_); code != 0 && complete) {
        error_ = sf_error_number(code);
        complete = false;
    }
    file_ = nullptr;
    if (target_) {
        // A file that failed on the way never takes the name: the file there before stays.
        complete = complete && target_->commit(error_);
        if (complete) warning_ = target_->warning();
        target_.reset();
    }
    return complete;
}

void WavWriter::discard() {
    if (file_ != nullptr) sf_close(file_);
    file_ = nullptr;
    target_.reset();
    descriptor_ = -1;
    framesWritten_ = 0;
    failed_ = false;
}

}  // namespace audioengine
