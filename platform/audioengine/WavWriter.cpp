#include "platform/audioengine/WavWriter.h"

#include <sndfile.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace audioengine {

namespace {

// The largest file a WAV file's 32-bit sizes count.
constexpr uint64_t kWavBytesAtMost = 0xFFFFFFFFu;

uint32_t littleEndian32(const unsigned char* bytes) {
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// A file kept ready for RF64 that stayed a plain WAV file has RF64's format chunk, the extensible one, which readers
// that know only plain PCM refuse. Where convention has no need of it (two channels at most, 16 bits at most) the
// chunk is made the plain 16-byte PCM one, and a JUNK chunk, which every reader skips, takes the bytes it frees.
// False when the file could not be changed (it is then as it was).
bool makeFormatChunkPlain(int descriptor) {
    constexpr uint16_t kExtensible = 0xFFFE;
    constexpr uint32_t kExtensibleBytes = 40;
    constexpr uint32_t kPlainBytes = 16;
    unsigned char form[12];
    if (::pread(descriptor, form, sizeof form, 0) != static_cast<ssize_t>(sizeof form) ||
        std::memcmp(form, "RIFF", 4) != 0 || std::memcmp(form + 8, "WAVE", 4) != 0)
        return true;
    // The format chunk comes within the header's first chunks, before the samples.
    for (off_t at = 12; at < static_cast<off_t>(WavWriter::kHeaderBytesAtMost);) {
        unsigned char chunk[8 + kExtensibleBytes];
        if (::pread(descriptor, chunk, 8, at) != 8 || std::memcmp(chunk, "data", 4) == 0) return true;
        const uint32_t size = littleEndian32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) != 0) {
            at += 8 + static_cast<off_t>(size) + (size & 1);
            continue;
        }
        if (size != kExtensibleBytes ||
            ::pread(descriptor, chunk + 8, kExtensibleBytes, at + 8) != static_cast<ssize_t>(kExtensibleBytes))
            return true;
        const uint16_t tag = static_cast<uint16_t>(chunk[8] | chunk[9] << 8);
        const uint16_t channels = static_cast<uint16_t>(chunk[10] | chunk[11] << 8);
        const uint16_t bits = static_cast<uint16_t>(chunk[22] | chunk[23] << 8);
        if (tag != kExtensible || channels > 2 || bits > 16) return true;
        // The same fields with the plain tag, then JUNK over the rest: 8 + 16 and 8 + 16 bytes fill the 8 + 40.
        chunk[4] = kPlainBytes;
        chunk[8] = 1;
        chunk[9] = 0;
        unsigned char* junk = chunk + 8 + kPlainBytes;
        std::memcpy(junk, "JUNK", 4);
        junk[4] = kExtensibleBytes - kPlainBytes - 8;
        junk[5] = junk[6] = junk[7] = 0;
        std::memset(junk + 8, 0, kExtensibleBytes - kPlainBytes - 8);
        return ::pwrite(descriptor, chunk, sizeof chunk, at) == static_cast<ssize_t>(sizeof chunk);
    }
    return true;
}

// Why a libsndfile call failed, from the error number it left and the library's text: a full disk is named as one,
// in place of the library's wording of the system's error.
std::string soundFileFailure(int error, const char* libraryText) {
    return error == ENOSPC ? "no space left on the disk" : libraryText;
}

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
    errno = 0;
    file_ = sf_open_fd(target_ ? target_->descriptor() : descriptor_, SFM_WRITE, &info, SF_FALSE);
    if (file_ == nullptr) {
        const int failed = errno;
        error_ = soundFileFailure(failed, sf_strerror(nullptr));
        return false;
    }
    if (rf64 && length_ == Length::unknown) sf_command(file_, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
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
    // The file writer's refusals name the file; the sound file library's reasons do not.
    error_ = "cannot write '" + path + "': " + error_;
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
    if (format_ == SampleFormat::pcm16) return writeSteps(interleaved, frames);
    errno = 0;
    return took(sf_writef_float(file_, interleaved, static_cast<sf_count_t>(frames)), frames);
}

bool WavWriter::writeSteps(const float* interleaved, uint64_t frames) {
    // The sound file library's own conversion with clipping takes every float down to the step below it: a tail
    // far below the last step comes out as -1 on every negative sample.
    constexpr uint64_t kFramesAtOnce = 1024;
    constexpr float kStepsOfFullScale = 32768.0f;
    steps_.resize(2 * kFramesAtOnce);
    for (uint64_t done = 0; done < frames;) {
        const uint64_t now = std::min(kFramesAtOnce, frames - done);
        for (uint64_t i = 0; i < 2 * now; ++i) {
            const float step = std::nearbyint(interleaved[2 * done + i] * kStepsOfFullScale);
            steps_[i] = std::isnan(step) ? int16_t{0}
                                         : static_cast<int16_t>(std::clamp(step, -kStepsOfFullScale,
                                                                           kStepsOfFullScale - 1.0f));
        }
        errno = 0;
        if (!took(sf_writef_short(file_, steps_.data(), static_cast<sf_count_t>(now)), now)) return false;
        done += now;
    }
    return true;
}

bool WavWriter::took(int64_t written, uint64_t frames) {
    const int failed = errno;
    if (written > 0) framesWritten_ += static_cast<uint64_t>(written);
    if (written == static_cast<int64_t>(frames)) return true;
    error_ = soundFileFailure(failed, sf_strerror(file_));
    failed_ = true;
    return false;
}

bool WavWriter::close() {
    if (file_ == nullptr) {
        target_.reset();
        return false;
    }
    bool complete = !failed_;
    const int written = descriptor();
    errno = 0;
    const int code = sf_close(file_);
    if (const int failed = errno; code != 0 && complete) {
        error_ = soundFileFailure(failed, sf_error_number(code));
        complete = false;
    }
    file_ = nullptr;
    if (complete && format_ == SampleFormat::pcm16 && !makeFormatChunkPlain(written)) {
        error_ = std::string("completing its header: ") + std::strerror(errno);
        complete = false;
    }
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
