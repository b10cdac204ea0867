#pragma once

#include <cstdlib>

// A sample of white noise between -0.5 and 0.5 from the C library's generator, which the caller seeds with
// std::srand so a test hears the same noise on every run.
inline float noise_sample() { return static_cast<float>(std::rand()) / static_cast<float>(RAND_MAX) - 0.5f; }
