/*
 * Drives the synthesizer library to render single notes and takes measurements of the rendered
 * sound. BankPlayer's constructor makes settings and a synth at kRenderRateHz, turns reverb and
 * chorus off, applies the product profile and loads the bank. note(), or start(), render() and
 * silence() in turn, then plays on channel 0, or on channel 9 for bank 128, and each render folds
 * left and right into one mono Signal. The free functions only read a Signal or spectra: windowed
 * RMS in dB, a pitch found by a DFT search over cents, third-octave bands from a radix-2 FFT, and
 * a mean-removed distance between two band lists.
 */
#include "tests/tools/bankgen/bank_player.h"

#include "sampler/src/formats/korvel_dls.h"
#include "sampler/src/voice/korvel_profile.h"
#include "sampler/src/synth/korvel_synth_midi.h"
#include "sampler/src/synth/korvel_synth_render.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <numeric>

namespace bankgen_test {

namespace {

constexpr int kMelodicChannel = 0;
constexpr int kRhythmChannel = 9;
constexpr unsigned kKitBank = 128;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

Signal renderSum(korvel_synth_t* synth, double seconds)
{
    // Frames truncate toward zero: 0.02 s at 24000 Hz is 480 frames, and any fraction of a frame
    // is dropped.
    auto frames = static_cast<std::size_t>(seconds * kRenderRateHz);
    Signal left(frames), right(frames);
    // Each channel goes to its own buffer (offset 0, stride 1); the loop then adds right into left
    // to form the mono sum.
    korvel_synth_write_float(synth, static_cast<int>(frames), left.data(), 0, 1, right.data(), 0, 1);
    for (std::size_t i = 0; i < frames; ++i) {
        left[i] += right[i];
    }
    return left;
}

// |DFT| at hz of the windowed points, its phasor advanced by rotation.
double magnitudeAt(const std::vector<double>& windowed, double hz)
{
    std::complex<double> sum;
    std::complex<double> phasor(1.0);
    // The phasor starts at 1 and turns by e^(-i·2π·hz/rate) for each point, so no polar call is
    // needed per point; at 240 Hz one step is 3.6 degrees.
    const std::complex<double> step = std::polar(1.0, -kTwoPi * hz / kRenderRateHz);
    for (double v : windowed) {
        sum += v * phasor;
        phasor *= step;
    }
    return std::abs(sum);
}

} // namespace

BankPlayer::BankPlayer(const std::string& path)
{
    settings_ = new_korvel_settings();
    korvel_settings_setnum(settings_, "synth.sample-rate", kRenderRateHz);
    korvel_settings_setint(settings_, "synth.polyphony", 64);
    synth_ = new_korvel_synth(settings_);
    // Without a synth nothing is loaded, and loaded_ stays false, which is how the caller sees the
    // failure.
    if (synth_ == nullptr) {
        return;
    }
    // The bank's own sound, without the synthesizer's reverb and chorus that the presets' sends feed.
    korvel_synth_set_reverb_on(synth_, 0);
    korvel_synth_set_chorus_on(synth_, 0);
    // As the product plays: with the voices' filter and four-point interpolation.
    korvel_synth_set_profile(synth_, &korvel_product_profile);
    // DLS content is parsed into a default soundfont object that is then wrapped as an sfont;
    // anything else goes to sfload.
    if (korvel_is_dls(path.c_str()) != 0) {
        korvel_defsfont_t* bank = new_korvel_defsfont();
        korvel_sfont_t* sfont = nullptr;
        if (korvel_dls_load(bank, path.c_str()) == 0) {
            sfont = korvel_defsfont_new_sfont(bank);
        }
        // When the parse or the wrap fails, the bank object is deleted here and loaded_ stays
        // false.
        if (sfont == nullptr) {
            delete_korvel_defsfont(bank);
            return;
        }
        // A negative id from adding the sfont means it was not added.
        loaded_ = korvel_synth_add_sfont(synth_, sfont) >= 0;
    } else {
        loaded_ = korvel_synth_sfload(synth_, path.c_str(), 1) >= 0;
    }
}

BankPlayer::~BankPlayer()
{
    delete_korvel_synth(synth_);
    delete_korvel_settings(settings_);
}

void BankPlayer::start(unsigned bank, unsigned program, int key, int velocity)
{
    // Kits (bank 128) go to channel 9, the channel that plays kits, and get no bank select. Every
    // other bank plays on channel 0 with its bank selected before the program change.
    channel_ = bank == kKitBank ? kRhythmChannel : kMelodicChannel;
    // Kept so that the note-off in note() reaches the key that start() sounded.
    key_ = key;
    if (bank != kKitBank) {
        korvel_synth_bank_select(synth_, channel_, bank);
    }
    korvel_synth_program_change(synth_, channel_, static_cast<int>(program));
    korvel_synth_noteon(synth_, channel_, key, velocity);
}

Signal BankPlayer::render(double seconds)
{
    return renderSum(synth_, seconds);
}

void BankPlayer::silence()
{
    korvel_synth_all_sounds_off_all(synth_);
    // A short render after all-sounds-off lets the synth finish the voices it just stopped; the
    // output is thrown away.
    renderSum(synth_, 0.02);
}

Signal BankPlayer::note(unsigned bank, unsigned program, int key, int velocity, double holdSeconds, double seconds)
{
    start(bank, program, key, velocity);
    // When seconds is below holdSeconds, the note is released only after the whole render: hold 2
    // and seconds 1 give 1 s held, then the note-off and nothing more.
    Signal out = render(std::min(holdSeconds, seconds));
    korvel_synth_noteoff(synth_, channel_, key_);
    // Example: hold 0.5 and seconds 2 render 0.5 s held, then release and append 1.5 s of the
    // tail.
    if (seconds > holdSeconds) {
        Signal rest = render(seconds - holdSeconds);
        out.insert(out.end(), rest.begin(), rest.end());
    }
    silence();
    return out;
}

std::vector<double> levelsDb(const Signal& signal, double windowSeconds)
{
    auto window = static_cast<std::size_t>(windowSeconds * kRenderRateHz);
    std::vector<double> levels;
    // Only whole windows are measured: 1.05 s with 0.1 s windows gives 10 levels, and the last
    // 0.05 s is dropped.
    for (std::size_t at = 0; at + window <= signal.size(); at += window) {
        double sum = 0.0;
        for (std::size_t i = at; i < at + window; ++i) {
            sum += static_cast<double>(signal[i]) * signal[i];
        }
        double rms = std::sqrt(sum / static_cast<double>(window));
        // Full scale 1.0 is 0 dB and an RMS of 0.1 is -20 dB; exact silence gets -200 instead of
        // log10(0).
        levels.push_back(rms > 0.0 ? 20.0 * std::log10(rms) : -200.0);
    }
    return levels;
}

double pitchHz(const Signal& signal, double expectedHz, double from, double to)
{
    auto first = static_cast<std::size_t>(from * kRenderRateHz);
    // An end past the signal is cut to its size; from must lie below both to and the end of the
    // signal.
    auto last = std::min(signal.size(), static_cast<std::size_t>(to * kRenderRateHz));
    std::vector<double> windowed(last - first);
    for (std::size_t i = 0; i < windowed.size(); ++i) {
        // Hann window over the span, so that the cut edges spread little energy to neighbouring
        // frequencies.
        double window = 0.5 - 0.5 * std::cos(kTwoPi * static_cast<double>(i) / static_cast<double>(windowed.size()));
        windowed[i] = window * signal[first + i];
    }
    constexpr double kStepCents = 2.0;
    auto at = [&](double cents) { return magnitudeAt(windowed, expectedHz * std::exp2(cents / 1200.0)); };
    double bestCents = 0.0;
    double best = -1.0;
    // 51 candidates from -50 to +50 cents in 2-cent steps. exp2(cents/1200) turns cents into a
    // ratio: +12 cents of 440 Hz is about 443.1 Hz.
    for (double cents = -50.0; cents <= 50.0; cents += kStepCents) {
        double m = at(cents);
        if (m > best) {
            best = m;
            bestCents = cents;
        }
    }
    double below = at(bestCents - kStepCents);
    double above = at(bestCents + kStepCents);
    double curve = below - 2.0 * best + above;
    // This is the vertex of the parabola through the three magnitudes, in steps from bestCents. It
    // is used only when the curve bends down, and otherwise no refinement is made. Example: below
    // 8, best 10 and above 9 give curve -3 and offset 0.5·(-1)/(-3) ≈ 0.167 steps, which is +0.33
    // cents.
    double offset = curve < 0.0 ? 0.5 * (below - above) / curve : 0.0;
    return expectedHz * std::exp2((bestCents + offset * kStepCents) / 1200.0);
}

std::vector<double> bandSpectrumDb(const Signal& signal)
{
    constexpr std::size_t kFrame = 2048;
    std::vector<double> power(kFrame / 2, 0.0);
    std::vector<std::complex<double>> bins(kFrame);
    // 2048-point frames overlap by half (hop 1024). A signal shorter than one frame adds nothing,
    // so every band reads the floor.
    for (std::size_t at = 0; at + kFrame <= signal.size(); at += kFrame / 2) {
        for (std::size_t i = 0; i < kFrame; ++i) {
            double window = 0.5 - 0.5 * std::cos(kTwoPi * static_cast<double>(i) / kFrame);
            bins[i] = window * signal[at + i];
        }
        // In-place radix-2 transform.
        for (std::size_t i = 1, j = 0; i < kFrame; ++i) {
            // Bit-reversal permutation: j counts i with its bits reversed, carrying from the top
            // bit down, and each pair is swapped once, when i < j.
            std::size_t bit = kFrame >> 1;
            for (; (j & bit) != 0; bit >>= 1) {
                j ^= bit;
            }
            j ^= bit;
            if (i < j) {
                std::swap(bins[i], bins[j]);
            }
        }
        // Butterflies of doubling length, with the twiddle w advanced by e^(-i·2π/length). After
        // the last pass, bins[k] is the DFT at k·24000/2048, bins about 11.7 Hz apart.
        for (std::size_t length = 2; length <= kFrame; length <<= 1) {
            std::complex<double> step = std::polar(1.0, -kTwoPi / static_cast<double>(length));
            for (std::size_t i = 0; i < kFrame; i += length) {
                std::complex<double> w(1.0);
                for (std::size_t k = 0; k < length / 2; ++k) {
                    std::complex<double> even = bins[i + k];
                    std::complex<double> odd = w * bins[i + k + length / 2];
                    bins[i + k] = even + odd;
                    bins[i + k + length / 2] = even - odd;
                    w *= step;
                }
            }
        }
        for (std::size_t k = 0; k < kFrame / 2; ++k) {
            // Power is summed over frames, not averaged. The frame count adds the same dB to every
            // band above the floor, which logSpectralDistance removes with the mean.
            power[k] += std::norm(bins[k]);
        }
    }
    std::vector<double> bands;
    // Centres run at 50·2^(n/3) Hz, 23 bands up to about 8.1 kHz, each ±1/6 octave wide. The
    // lowest band, 44.5–56.1 Hz, holds only the bin at 46.9 Hz.
    for (double centre = 50.0; centre <= 10000.0; centre *= std::exp2(1.0 / 3.0)) {
        double lo = centre * std::exp2(-1.0 / 6.0);
        double hi = centre * std::exp2(1.0 / 6.0);
        // The floor keeps an empty band at -120 dB rather than log10(0).
        double sum = 1e-12;
        for (std::size_t k = 0; k < power.size(); ++k) {
            double hz = static_cast<double>(k) * kRenderRateHz / kFrame;
            if (hz >= lo && hz < hi) {
                sum += power[k];
            }
        }
        bands.push_back(10.0 * std::log10(sum));
    }
    return bands;
}

double logSpectralDistance(const std::vector<double>& a, const std::vector<double>& b)
{
    // Only the first n bands are compared, where n is the length of the shorter list.
    std::size_t n = std::min(a.size(), b.size());
    double mean = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        mean += (a[i] - b[i]) / static_cast<double>(n);
    }
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        double d = a[i] - b[i] - mean;
        sum += d * d;
    }
    // Example: a = {0, 2} and b = {0, 0} give mean 1, differences -1 and 1, and sqrt(2/2) = 1; a
    // constant 6 dB gap alone gives 0.
    return std::sqrt(sum / static_cast<double>(n));
}

} // namespace bankgen_test
