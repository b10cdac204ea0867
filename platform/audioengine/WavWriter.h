#pragma once
// The one writer of the programs' WAV files (the host's render and korvelshell's): stereo frames of 32-bit float or
// 16-bit samples, written through libsndfile into a file the project's file writer makes (foundation::FileTarget,
// which gives the file its name only when it is complete) or into a descriptor the caller holds.
//
// A WAV file counts its sizes in 32 bits, so it holds at most 4 GiB; RF64 is the same file with 64-bit sizes. A file
// whose length is told before its first frame (Length::toldAhead) is a plain WAV file, or RF64 when it will pass
// 4 GiB. A file whose length is not known while it is written (Length::unknown) keeps room for RF64's sizes in its
// header, takes them once it passes 4 GiB, and is a plain WAV file at the close when it stayed below. A plain WAV file
// of 16-bit stereo has the plain PCM format chunk (format tag 1, 16 bytes), as common readers expect; the extensible
// one stays where convention needs it (32-bit float, RF64). A 16-bit sample is the step nearest the float (so that a
// faint tail or a float of either sign below half a step is 0, with no bias to one side), and samples beyond full
// scale are clipped, never wrapped round.
//
// Threads: one thread at a time, never the render thread (it writes files).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/FileTarget.h"

struct sf_private_tag;

namespace audioengine {

class WavWriter {
public:
    enum class SampleFormat { float32, pcm16 };
    enum class Length { toldAhead, unknown };

    WavWriter(double sampleRateHz, SampleFormat format, Length length);
    // A file not closed is discarded.
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Makes the file for path through the file writer; it takes the name at close(). False, with one line naming the
    // file and the cause in error(), when it cannot be made or its header cannot be written (a full disk).
    bool open(const std::string& path);
    // Writes into descriptor, which stays the caller's (close() neither closes nor names it). False, with the reason
    // in error(), when the header cannot be written.
    bool open(int descriptor);
    // Once open and before the first frame: the file will hold frames frames, which chooses its header (Length::
    // toldAhead). False, with the reason in error(), when that can no longer be done.
    bool expectFrames(uint64_t frames);
    // Appends frames stereo frames, left and right interleaved. False, with the reason in error(), when not all were
    // written; the file is then incomplete, and close() fails.
    bool write(const float* interleaved, uint64_t frames);
    // Completes the header and closes the file; one made by open(path) then takes its name. False, with the reason in
    // error(), when the file is not complete (and a file made by open(path) is removed, an older file of that name
    // kept). A file in place whose folder could not be flushed to disk is complete; warning() then says so.
    bool close();
    // Closes the file without completing it; one made by open(path) is removed, an older file of that name kept.
    void discard();

    bool isOpen() const { return file_ != nullptr; }
    // The descriptor written, or -1 when none is open.
    int descriptor() const;
    uint64_t framesWritten() const { return framesWritten_; }
    // The size of a file of frames frames, or a little more; the largest uint64_t when that is more.
    uint64_t fileBytesFor(uint64_t frames) const;
    // The bytes of one stereo frame in a file of format.
    static constexpr uint64_t frameBytes(SampleFormat format) { return 2 * (format == SampleFormat::float32 ? 4 : 2); }
    uint64_t frameBytes() const { return frameBytes(format_); }
    // The chunks before the samples (format, peak, the room kept for RF64's sizes), generously.
    static constexpr uint64_t kHeaderBytesAtMost = 1024;
    const std::string& error() const { return error_; }
    const std::string& warning() const { return warning_; }

private:
    bool openSoundFile(bool rf64);
    // Writes frames stereo frames as 16-bit samples, through steps_.
    bool writeSteps(const float* interleaved, uint64_t frames);
    // Counts the frames a write of frames frames wrote (errno as it left it); false, with the reason in error_,
    // when it wrote fewer.
    bool took(int64_t written, uint64_t frames);

    double sampleRateHz_;
    SampleFormat format_;
    Length length_;
    int descriptor_ = -1;  // the caller's, when it gave one
    std::optional<foundation::FileTarget> target_;
    sf_private_tag* file_ = nullptr;
    uint64_t framesWritten_ = 0;
    bool failed_ = false;  // a write failed: the file is not complete
    std::vector<int16_t> steps_;  // 16-bit samples on their way to the file
    std::string error_;
    std::string warning_;
};

}  // namespace audioengine
