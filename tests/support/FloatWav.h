#pragma once

#include <filesystem>
#include <vector>

namespace testsupport {

// The samples of a 32-bit float WAV file (both channels, interleaved); empty when it is not one.
std::vector<float> readFloatWav(const std::filesystem::path& path);

}  // namespace testsupport
