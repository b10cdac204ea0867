#include "tests/peer/ChorusSweep.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <memory>
#include <numbers>

#include "sampler/src/bank/korvel_mod.h"
#include "sampler/src/fx/korvel_chorus.h"
#include "sampler/src/voice/korvel_profile.h"
#include "tests/peer/PeerComparison.h"

namespace peertest {

namespace {

struct ChorusFree {
    void operator()(korvel_chorus_t* chorus) const { delete_korvel_chorus(chorus); }
};

// A chorus of the synthesizer as it starts: its voices, each one's level, how deep and how fast it sweeps the
// delays.
struct ChorusFigures {
    int voices = 0;
    double level = 0.0;
    double depthSeconds = 0.0;
    double speedHz = 1.0;
};

const ChorusFigures& chorusFigures() {
    static const ChorusFigures figures = [] {
        const std::unique_ptr<korvel_chorus_t, ChorusFree> chorus(new_korvel_chorus(kRateHz));
        if (chorus == nullptr) return ChorusFigures{};
        return ChorusFigures{korvel_chorus_get_nr(chorus.get()), korvel_chorus_get_level(chorus.get()),
                             korvel_chorus_get_depth_ms(chorus.get()) / 1000.0,
                             korvel_chorus_get_speed_Hz(chorus.get())};
    }();
    return figures;
}

// The chorus's copies of a voice's full send, added up as if in phase: its voices times its level.
double copiesAtFullSend() { return chorusFigures().voices * chorusFigures().level; }

// Points of the sweep over one period (a stretch may start at each), and tones between kLowestToneHz and
// kHighestToneHz.
constexpr int kSweepPoints = 1024;
constexpr int kTones = 240;
// The interpolator reads each copy this many samples behind the delay the sweep gives it.
constexpr double kReadDelaySamples = 2.5;

// For each tone and point of the sweep, the copies of a voice at unit gain added up as phasors: its squared
// magnitude and its real part, in rows of kSweepPoints. Each voice's delay is a raised sine of the sweep's depth,
// the voices spread evenly over its period.
struct CopySums {
    std::vector<double> squared;
    std::vector<double> real;
};

const CopySums& copySums() {
    static const CopySums sums = [] {
        const ChorusFigures& chorus = chorusFigures();
        CopySums made{std::vector<double>(kTones * kSweepPoints), std::vector<double>(kTones * kSweepPoints)};
        for (int tone = 0; tone < kTones; ++tone) {
            const double hz = kLowestToneHz * std::pow(kHighestToneHz / kLowestToneHz, tone / (kTones - 1.0));
            const double omega = 2.0 * std::numbers::pi * hz;
            for (int point = 0; point < kSweepPoints; ++point) {
                std::complex<double> sum;
                for (int voice = 0; voice < chorus.voices; ++voice) {
                    const double angle = 2.0 * std::numbers::pi *
                                         (static_cast<double>(point) / kSweepPoints +
                                          static_cast<double>(voice) / chorus.voices);
                    const double delay =
                        chorus.depthSeconds / 2.0 * (1.0 + std::sin(angle)) + kReadDelaySamples / kRateHz;
                    sum += std::polar(1.0, -omega * delay);
                }
                made.squared[tone * kSweepPoints + point] = std::norm(sum);
                made.real[tone * kSweepPoints + point] = sum.real();
            }
        }
        return made;
    }();
    return sums;
}

}  // namespace

double chorusSendThousandths(double bankSend, int controller93, double nrpnOffset) {
    const double added = default_chorus_mod.amount * controller93 / 127.0 + nrpnOffset;
    return 1000.0 * korvel_profile_chorus_send(korvel_product_profile, static_cast<float>(bankSend),
                                               static_cast<float>(added));
}

double mostChorusSendThousandths() { return chorusSendThousandths(1000.0, 127, 1000.0); }

double chorusCopiesShare(double send) {
    return copiesAtFullSend() * kChorusReadGain * std::clamp(send, 0.0, 1000.0) / 1000.0;
}

double sweepStepSeconds() { return 1.0 / chorusFigures().speedHz / kSweepPoints; }

double chorusSweepPowerDecibels(double send, const std::vector<double>& envelope) {
    const double copy = chorusFigures().level * kChorusToneGain * std::clamp(send, 0.0, 1000.0) / 1000.0;
    const std::size_t steps = std::min<std::size_t>(envelope.size(), kSweepPoints);
    if (copy <= 0.0) return 0.0;
    if (static_cast<double>(steps) * sweepStepSeconds() < kLeastSweptSeconds - 1e-9)
        return std::numeric_limits<double>::infinity();
    const CopySums& sums = copySums();
    const double dry = kCentredPanGain;
    double worst = 0.0;
    std::vector<double> power(kSweepPoints);
    for (int tone = 0; tone < kTones; ++tone) {
        for (int point = 0; point < kSweepPoints; ++point) {
            const std::size_t at = static_cast<std::size_t>(tone * kSweepPoints + point);
            power[point] = dry * dry + copy * copy * sums.squared[at] + 2.0 * dry * copy * sums.real[at];
        }
        double least = std::numeric_limits<double>::infinity(), most = 0.0;
        for (int start = 0; start < kSweepPoints; ++start) {
            double sum = 0.0;
            for (std::size_t step = 0; step < steps; ++step)
                sum += envelope[step] * power[(static_cast<std::size_t>(start) + step) % kSweepPoints];
            least = std::min(least, sum);
            most = std::max(most, sum);
        }
        if (least <= 0.0) return std::numeric_limits<double>::infinity();
        worst = std::max(worst, 10.0 * std::log10(most / least));
    }
    return worst;
}

double chorusSweepDecibels(double send) {
    const double copies = chorusCopiesShare(send);
    if (copies >= kCentredPanGain) return std::numeric_limits<double>::infinity();
    return 20.0 * std::log10((kCentredPanGain + copies) / (kCentredPanGain - copies));
}

}  // namespace peertest
