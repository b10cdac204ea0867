// The pitch of a rendered steady tone.
#pragma once

#include <cstddef>
#include <vector>

namespace tone {

// Frequency in Hz of signal[from, end) at rate, from its rising zero crossings, each placed between its two frames;
// 0 with fewer than two crossings.
double frequency(const std::vector<float>& signal, double rate, std::size_t from = 0);

} // namespace tone
