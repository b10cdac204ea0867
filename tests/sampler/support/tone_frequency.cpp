/*
 * Measures pitch by timing the first and last rising zero crossings.
 */
#include "tests/sampler/support/tone_frequency.h"

namespace tone {

double frequency(const std::vector<float>& signal, double rate, std::size_t from)
{
    double first = -1.0;
    double last = -1.0;
    int crossings = 0;
    for (std::size_t i = from + 1; i < signal.size(); i++) {
        if (signal[i - 1] < 0.0f && signal[i] >= 0.0f) {
            // The crossing lies a/(a-b) of the way past frame i-1, for example -0.2 then 0.6 gives
            // i-1 plus 0.25.
            const double at = static_cast<double>(i - 1) + signal[i - 1] / (signal[i - 1] - signal[i]);
            first = first < 0.0 ? at : first;
            last = at;
            crossings++;
        }
    }
    // n crossings span n-1 periods: 11 crossings 1000 frames apart at 48000 Hz give 480 Hz.
    return crossings > 1 ? (crossings - 1) * rate / (last - first) : 0.0;
}

} // namespace tone
