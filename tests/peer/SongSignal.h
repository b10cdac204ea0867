#pragma once
// What the peer tests measure in a rendered song: a note's onset, its peak, its pitch and the moment after which the
// song stays quiet. Times are seconds from the signal's first frame.

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace peertest {

// A note's onset is where its level first reaches this share of its peak (-34 dB): low enough that the first
// cycles of a waveform cross it whatever their shape, high enough to stand above what the notes before left.
constexpr float kOnsetShareOfPeak = 0.02f;

class SongSignal {
public:
    // Interleaved stereo at rateHz; the frames before skipFrames are left out.
    SongSignal(const std::vector<float>& stereo, double rateHz, std::size_t skipFrames = 0);

    // `seconds` of a 440 Hz sine on both sides at the peak `amplitude` gives for each time: a fixture.
    static SongSignal tone(double seconds, double rateHz, const std::function<double(double)>& amplitude);

    // A WAV file of any sample format, read whole; empty when it cannot be read.
    static SongSignal fromWav(const std::filesystem::path& file);

    // The signal from `seconds` on, its times counted from there.
    SongSignal after(double seconds) const;
    // This signal less `other`, frame by frame on each side (what `other` lacks at the end counts as silence): what
    // one play has that another of the same song has not.
    SongSignal minus(const SongSignal& other) const;

    double rateHz() const { return rateHz_; }
    double seconds() const { return static_cast<double>(level_.size()) / rateHz_; }
    bool empty() const { return level_.empty(); }

    // The largest magnitude of either channel from `from` to `to`, in dB of full scale (-200 for silence).
    double peakDecibels(double from, double to) const;
    // The root mean square of that magnitude from `from` to `to`, in dB of full scale (-200 for silence): unlike the
    // peak, steady where voices of noise-like sound meet a frame earlier or later.
    double powerDecibels(double from, double to) const;
    // Where the sound of [from, to) first rises by a fiftieth of that span's peak above what sounds in its first
    // 10 ms: a note's attack, with [from, from + 10 ms) before it. None when it never does.
    std::optional<double> onsetSeconds(double from, double to) const;
    // The fundamental of the mono sum over [from, to), from its autocorrelation; none without a clear period.
    std::optional<double> pitchHz(double from, double to) const;
    // The end of the last frame at or above thresholdDecibels; 0 for a signal that never reaches it.
    double quietFromSeconds(double thresholdDecibels) const;

private:
    SongSignal(double rateHz) : rateHz_(rateHz) {}
    std::size_t frame(double seconds) const;

    std::vector<float> mono_;   // (left + right) / 2
    std::vector<float> side_;   // (left - right) / 2
    std::vector<float> level_;  // max(|left|, |right|)
    double rateHz_;
};

double decibels(double magnitude);

}  // namespace peertest
