/*
 * Splits interleaved stereo into three per-frame vectors (mono, side and larger-channel level),
 * which are filled together and so stay equal in length. `after` and `minus` build new signals
 * through the rate-only constructor and fill all three vectors. Every measurement turns seconds
 * into frame indices through `frame`, which clamps to the signal's length, so spans outside the
 * signal come out empty and give -200 dB or none. `pitchHz` finds a first period from normalized
 * autocorrelation, then refines it with `peakLag` over growing multiples of that period.
 */
#include "tests/peer/SongSignal.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace peertest {

namespace {

// Periods searched for: 60 Hz to 2 kHz.
constexpr double kLowestHz = 60.0;
// At 48 kHz these bound the lag search to 48000 / 2000 = 24 frames at the shortest and 48000 / 60
// = 800 frames at the longest.
constexpr double kHighestHz = 2000.0;
// The first lag whose correlation reaches this is the period; the first peak of a harmonic tone is its fundamental.
constexpr double kPeriodCorrelation = 0.8;
// The start of a span that an onset search begins with, where the note has not begun.
constexpr double kLeadSeconds = 0.01;

// Normalized correlation of `x` with itself shifted by `lag`, taken over their overlap and lying
// in [-1, 1]. It is 0 when either part is silent, or when the lag leaves no overlap so the loop
// never runs.
double correlation(const std::vector<float>& x, std::size_t lag) {
    double both = 0.0, first = 0.0, second = 0.0;
    for (std::size_t i = 0; i + lag < x.size(); ++i) {
        both += static_cast<double>(x[i]) * x[i + lag];
        first += static_cast<double>(x[i]) * x[i];
        second += static_cast<double>(x[i + lag]) * x[i + lag];
    }
    return first > 0.0 && second > 0.0 ? both / std::sqrt(first * second) : 0.0;
}

// The lag of the correlation's peak within [lag - reach, lag + reach], between frames.
double peakLag(const std::vector<float>& x, std::size_t lag, std::size_t reach) {
    // A start of -2 lies below any correlation, so the first lag is always taken. The lower bound
    // of 1 keeps `best - 1` from going below 0.
    std::size_t best = lag;
    double bestValue = -2.0;
    for (std::size_t l = lag > reach ? lag - reach : 1; l <= lag + reach; ++l) {
        if (const double value = correlation(x, l); value > bestValue) {
            bestValue = value;
            best = l;
        }
    }
    const double before = correlation(x, best - 1);
    const double after = correlation(x, best + 1);
    // A parabola through the three correlations puts its vertex at `0.5 * (before - after) / bend`
    // from `best`. For example, 0.9, 1.0 and 0.96 give a bend of -0.14 and an offset of 0.214. A
    // bend of 0 or more is not a maximum, so no offset is applied.
    const double bend = before - 2.0 * bestValue + after;
    return static_cast<double>(best) + (bend < 0.0 ? 0.5 * (before - after) / bend : 0.0);
}

}  // namespace

// A magnitude of 1 gives 0 dB and 0.5 gives about -6.02 dB. Zero or less is reported as the -200
// dB floor.
double decibels(double magnitude) { return magnitude > 0.0 ? 20.0 * std::log10(magnitude) : -200.0; }

SongSignal::SongSignal(const std::vector<float>& stereo, double rateHz, std::size_t skipFrames) : rateHz_(rateHz) {
    // Starts at sample `2 * skipFrames` and stops when no whole left/right pair remains, so a
    // trailing odd sample is dropped.
    for (std::size_t i = 2 * skipFrames; i + 1 < stereo.size(); i += 2) {
        mono_.push_back(0.5f * (stereo[i] + stereo[i + 1]));
        side_.push_back(0.5f * (stereo[i] - stereo[i + 1]));
        level_.push_back(std::max(std::abs(stereo[i]), std::abs(stereo[i + 1])));
    }
}

SongSignal SongSignal::tone(double seconds, double rateHz, const std::function<double(double)>& amplitude) {
    std::vector<float> stereo;
    // The frame count is truncated: 0.5 s at 48 kHz gives 24000 frames. Both channels get the same
    // value, so the side signal is all zero.
    for (int i = 0; i < static_cast<int>(seconds * rateHz); ++i) {
        const double t = i / rateHz;
        const auto value = static_cast<float>(amplitude(t) * std::sin(2.0 * std::numbers::pi * 440.0 * t));
        stereo.insert(stereo.end(), {value, value});
    }
    return SongSignal(stereo, rateHz);
}

SongSignal SongSignal::fromWav(const std::filesystem::path& file) {
    SF_INFO info{};
    SNDFILE* wav = sf_open(file.c_str(), SFM_READ, &info);
    // Only two-channel files are read. Anything else gives an empty signal at 48 kHz.
    if (wav == nullptr || info.channels != 2) {
        if (wav != nullptr) sf_close(wav);
        return SongSignal({}, 48000.0);
    }
    std::vector<float> stereo(static_cast<std::size_t>(info.frames) * 2);
    // The buffer is cut back to the frames libsndfile actually returned, in case the read comes up
    // short.
    stereo.resize(2 * static_cast<std::size_t>(sf_readf_float(wav, stereo.data(), info.frames)));
    sf_close(wav);
    return SongSignal(stereo, info.samplerate);
}

SongSignal SongSignal::after(double seconds) const {
    SongSignal later(rateHz_);
    // Because `frame` clamps, a time past the end gives an empty signal rather than reading out of
    // range.
    const auto skip = static_cast<std::ptrdiff_t>(frame(seconds));
    later.mono_.assign(mono_.begin() + skip, mono_.end());
    later.side_.assign(side_.begin() + skip, side_.end());
    later.level_.assign(level_.begin() + skip, level_.end());
    return later;
}

SongSignal SongSignal::minus(const SongSignal& other) const {
    SongSignal apart(rateHz_);
    // The result has this signal's length, and any frames `other` has beyond it are ignored.
    for (std::size_t i = 0; i < mono_.size(); ++i) {
        const bool both = i < other.mono_.size();
        const float mono = mono_[i] - (both ? other.mono_[i] : 0.0f);
        const float side = side_[i] - (both ? other.side_[i] : 0.0f);
        apart.mono_.push_back(mono);
        apart.side_.push_back(side);
        // `mono + side` is the left sample and `mono - side` the right, so the level is rebuilt
        // from the differences on each side.
        apart.level_.push_back(std::max(std::abs(mono + side), std::abs(mono - side)));
    }
    return apart;
}

std::size_t SongSignal::frame(double seconds) const {
    // Rounds to the nearest frame, sends negative times to 0 and caps at the length. For example,
    // 0.0104 s at 48 kHz is 499.2, which gives frame 499.
    return std::min(level_.size(), static_cast<std::size_t>(std::max(0.0, std::round(seconds * rateHz_))));
}

double SongSignal::peakDecibels(double from, double to) const {
    const auto begin = level_.begin() + static_cast<std::ptrdiff_t>(frame(from));
    const auto end = level_.begin() + static_cast<std::ptrdiff_t>(frame(to));
    // An empty span would leave `max_element` pointing at `end`, so it returns the floor instead.
    return begin < end ? decibels(*std::max_element(begin, end)) : -200.0;
}

double SongSignal::powerDecibels(double from, double to) const {
    const std::size_t first = frame(from), last = frame(to);
    if (first >= last) return -200.0;
    double sum = 0.0;
    for (std::size_t i = first; i < last; ++i) sum += static_cast<double>(level_[i]) * level_[i];
    // Root mean square of the level over the span, turned into dB.
    return decibels(std::sqrt(sum / static_cast<double>(last - first)));
}

std::optional<double> SongSignal::onsetSeconds(double from, double to) const {
    const std::size_t first = frame(from), last = frame(to);
    if (first >= last) return std::nullopt;
    const float peak = *std::max_element(level_.begin() + static_cast<std::ptrdiff_t>(first),
                                         level_.begin() + static_cast<std::ptrdiff_t>(last));
    // What sounds at the span's start (the tail of an effect, say) raises the threshold by as much.
    const auto lead = std::min(last, first + static_cast<std::size_t>(kLeadSeconds * rateHz_));
    const float floor = *std::max_element(level_.begin() + static_cast<std::ptrdiff_t>(first),
                                          level_.begin() + static_cast<std::ptrdiff_t>(lead));
    // For example, a peak of 0.5 with 0.01 sounding in the lead gives a threshold of 0.02. If the
    // lead is nearly as loud as the peak, the threshold can exceed the peak and no onset is found.
    const float threshold = floor + kOnsetShareOfPeak * peak;
    // A silent span, with a peak of 0, would put the threshold at 0 and match its first frame, so
    // it gives none.
    if (peak <= 0.0f) return std::nullopt;
    for (std::size_t i = first; i < last; ++i)
        if (level_[i] >= threshold) return static_cast<double>(i) / rateHz_;
    return std::nullopt;
}

std::optional<double> SongSignal::pitchHz(double from, double to) const {
    std::vector<float> x(mono_.begin() + static_cast<std::ptrdiff_t>(frame(from)),
                         mono_.begin() + static_cast<std::ptrdiff_t>(frame(to)));
    const auto longest = static_cast<std::size_t>(rateHz_ / kLowestHz);
    // The span must hold at least three of the longest periods: 2400 frames, or 50 ms, at 48 kHz.
    if (x.size() < 3 * longest) return std::nullopt;
    // Removing the mean keeps a DC offset from raising the correlation at every lag.
    double mean = 0.0;
    for (const float v : x) mean += v;
    mean /= static_cast<double>(x.size());
    for (float& v : x) v = static_cast<float>(v - mean);

    // The first lag past the central peak whose correlation is high and at a peak.
    std::size_t period = 0;
    for (auto lag = static_cast<std::size_t>(rateHz_ / kHighestHz); lag < longest && period == 0; ++lag) {
        const double here = correlation(x, lag);
        // The lag must also be a local maximum, so the rising slope toward a peak is not taken for
        // the peak itself.
        if (here >= kPeriodCorrelation && here >= correlation(x, lag - 1) && here >= correlation(x, lag + 1))
            period = lag;
    }
    if (period == 0) return std::nullopt;
    // The period measured over twice as many periods each step is twice as fine; each step stays within its peak.
    double exact = peakLag(x, period, 1);
    // For example, a 440 Hz tone at 48 kHz over 4800 frames starts near 109.1 frames. It is
    // refined at 2, 4, 8 and 16 periods, the last search falling near lag 1745. It stops before 32
    // periods, since 32 × 109.1 × 2 exceeds 4800.
    for (std::size_t periods = 2; static_cast<double>(periods) * exact * 2.0 < static_cast<double>(x.size());
         periods *= 2) {
        const auto near = static_cast<std::size_t>(std::lround(exact * static_cast<double>(periods)));
        exact = peakLag(x, near, 2) / static_cast<double>(periods);
    }
    // With the example above, 48000 / 109.09 gives about 440 Hz.
    return rateHz_ / exact;
}

double SongSignal::quietFromSeconds(double thresholdDecibels) const {
    // The threshold goes from dB to a linear level: -60 dB is 0.001.
    const auto threshold = static_cast<float>(std::pow(10.0, thresholdDecibels / 20.0));
    for (std::size_t i = level_.size(); i > 0; --i)
        if (level_[i - 1] >= threshold) return static_cast<double>(i) / rateHz_;
    return 0.0;
}

}  // namespace peertest
