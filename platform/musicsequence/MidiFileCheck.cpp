#include "platform/musicsequence/MidiFileCheck.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <system_error>
#include <vector>

#include "platform/foundation/Files.h"
#include "platform/musicsequence/MidiFileReader.h"

namespace musicsequence {

namespace {

std::uint32_t bigEndian32(std::span<const std::uint8_t> bytes) {
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 | bytes[3];
}

// The size the file's chunks claim, when it is more than the file holds: the file was cut.
std::optional<std::uint64_t> claimedSize(std::span<const std::uint8_t> bytes) {
    std::uint64_t at = 0;
    while (at + 8 <= bytes.size()) {
        at += 8 + std::uint64_t{bigEndian32(bytes.subspan(static_cast<std::size_t>(at) + 4, 4))};
        if (at > bytes.size()) return at;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> midiFileFault(const std::filesystem::path& file) {
    std::error_code status;
    if (!std::filesystem::exists(file, status)) return "is missing";
    if (std::filesystem::is_directory(file, status)) return "is a folder, not a file";
    std::string error;
    const std::optional<std::vector<std::uint8_t>> bytes = foundation::readFile(file, kMaxPayloadBytes, error);
    if (!bytes) return "cannot be read (" + error + ")";
    if (bytes->empty()) return "is empty";
    static constexpr std::uint8_t kHeader[] = {'M', 'T', 'h', 'd'};
    if (bytes->size() < 4 || !std::equal(std::begin(kHeader), std::end(kHeader), bytes->begin()))
        return "is not a standard MIDI file";
    ParsedSong song;
    if (readStandardMidiFile(*bytes, kMusicSequenceLoadSMF_ChannelsToTracks, song) == 0) return std::nullopt;
    if (const std::optional<std::uint64_t> claimed = claimedSize(*bytes))
        return "is cut short (" + std::to_string(bytes->size()) + " of " + std::to_string(*claimed) + " bytes)";
    return "is damaged (not a well-formed standard MIDI file)";
}

}  // namespace musicsequence
