/*
 * Reads the whole file into memory and checks the RIFF/WAVE header. It then walks the chunks from
 * byte 12, notes whether the fmt chunk's format tag is 3 (IEEE float), and copies the first data
 * chunk that follows it as floats.
 */
#include "tests/support/FloatWav.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace testsupport {

std::vector<float> readFloatWav(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    // Reads a 32-bit field in host byte order.
    const auto word = [&](size_t at) {
        uint32_t value = 0;
        std::memcpy(&value, bytes.data() + at, sizeof value);
        return value;
    };
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) return {};
    bool isFloat = false;
    // Chunks are padded to an even size: a 9-byte chunk advances 8 + 10 = 18 bytes.
    for (size_t at = 12; at + 8 <= bytes.size(); at += 8 + ((word(at + 4) + 1) & ~1u)) {
        const uint32_t size = word(at + 4);
        if (at + 8 + size > bytes.size()) return {};
        if (bytes.compare(at, 4, "fmt ") == 0) isFloat = (word(at + 8) & 0xFFFF) == 3;
        // A data chunk that comes before any float fmt chunk is skipped.
        if (bytes.compare(at, 4, "data") == 0 && isFloat) {
            // Trailing bytes are dropped: a 10-byte chunk gives 2 samples.
            std::vector<float> samples(size / sizeof(float));
            std::memcpy(samples.data(), bytes.data() + at + 8, samples.size() * sizeof(float));
            return samples;
        }
    }
    return {};
}

}  // namespace testsupport
