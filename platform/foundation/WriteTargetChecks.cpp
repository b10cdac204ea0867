#include "platform/foundation/WriteTargetChecks.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "filewriter/file_writer.h"
#include "platform/foundation/ByteCountText.h"

namespace foundation {
namespace {

namespace fs = std::filesystem;

constexpr std::array<const char*, 3> kStreamNames = {"standard input", "standard output", "standard error"};

// What descriptor fd is to the user: a standard stream by its name, else its number.
std::string descriptorText(int fd) {
    return fd < 3 ? kStreamNames[static_cast<size_t>(fd)] : "descriptor " + std::to_string(fd) + " of this program";
}

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// Hours, minutes and seconds, as "77:40:25".
std::string durationText(double seconds) {
    const auto whole = static_cast<long long>(std::ceil(std::clamp(seconds, 0.0, 1e18)));
    char text[48];
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
    return text;
}

// A byte count as text; one past what the text takes is shown as the largest it takes.
std::string bytesText(std::uint64_t bytes) {
    return byteCountText(
        static_cast<std::int64_t>(std::min<std::uint64_t>(bytes, std::numeric_limits<std::int64_t>::max())));
}

// The largest file a sound file's sizes count (libsndfile's and RF64's are signed 64-bit).
constexpr std::uint64_t kMostSoundFileBytes = std::numeric_limits<std::int64_t>::max();

// The song's frames and the tail's, each rounded on its own as the players count them; nullopt when they pass the
// largest sound file (a count that far would overflow before it could be used).
std::optional<std::uint64_t> framesOf(const SongRenderLength& length) {
    const double songFrames = std::round(length.songSeconds * length.sampleRateHz);
    const double tailFrames = std::ceil(length.tailSeconds * length.sampleRateHz);
    constexpr auto most = static_cast<double>(kMostSoundFileBytes);
    if (!(songFrames >= 0.0 && songFrames < most && tailFrames >= 0.0 && tailFrames < most)) return std::nullopt;
    const auto frames = static_cast<std::uint64_t>(songFrames) + static_cast<std::uint64_t>(tailFrames);
    if (frames > kMostSoundFileBytes) return std::nullopt;
    return frames;
}

// The file's bytes for frames; nullopt past the largest sound file.
std::optional<std::uint64_t> bytesOf(std::uint64_t frames, const SongRenderLength& length) {
    if (length.headerBytes > kMostSoundFileBytes) return std::nullopt;
    if (length.frameBytes > 0 && frames > (kMostSoundFileBytes - length.headerBytes) / length.frameBytes)
        return std::nullopt;
    return length.headerBytes + frames * length.frameBytes;
}

}  // namespace

bool targetIsNoneOf(const fs::path& target, const std::vector<FileRead>& files, std::string_view reader,
                    std::string& error) {
    for (const FileRead& file : files) {
        if (!filewriter::same_file(file.path.c_str(), target.c_str())) continue;
        const bool sameName = fs::absolute(target).lexically_normal() == fs::absolute(file.path).lexically_normal();
        error = quoted(target) + " is " + file.what + (sameName ? "" : " " + quoted(file.path)) + ", which " +
                std::string(reader) + " reads: it is not overwritten";
        return false;
    }
    return true;
}

bool targetIsNoStandardStream(const fs::path& target, std::string_view written, std::string& error) {
    if (const int fd = filewriter::descriptor_named(target.c_str()); fd >= 0) {
        error = quoted(target) + " is " + descriptorText(fd) + ": writing " + std::string(written) +
                " there is not supported; name a file";
        return false;
    }
    if (const int fd = filewriter::standard_stream_behind(target.c_str()); fd >= 0) {
        error = quoted(target) + " is the file behind " + descriptorText(fd) +
                ": it is not overwritten; name another file";
        return false;
    }
    return true;
}

std::optional<std::uint64_t> checkSongRenderLength(int descriptor, const fs::path& target, const fs::path& song,
                                                   const SongRenderLength& length, std::string& error,
                                                   std::string& warning) {
    warning.clear();
    const double seconds = length.songSeconds + length.tailSeconds;
    const std::optional<std::uint64_t> frames = framesOf(length);
    const std::optional<std::uint64_t> bytes = frames ? bytesOf(*frames, length) : std::nullopt;
    if (!bytes) {
        error = quoted(target) + " would take more than " + bytesText(kMostSoundFileBytes) + " for " +
                durationText(seconds) + " of sound, more than a sound file holds";
        return std::nullopt;
    }
    const std::string size = bytesText(*bytes) + " for " + durationText(seconds) + " of sound";
    std::uint64_t limit = 0;
    switch (descriptor < 0 ? 0 : filewriter::room_for(descriptor, *bytes, limit)) {
        case ENOSPC:
            error = quoted(target) + " would take " + size + ", but only " + bytesText(limit) + " are free there";
            return std::nullopt;
        case EFBIG:
            error = quoted(target) + " would take " + size + ", but this process may write files of at most " +
                    bytesText(limit) + ": " + std::strerror(EFBIG);
            return std::nullopt;
        default:
            break;
    }
    if (descriptor >= 0 && seconds > kLongSoundFileSeconds)
        warning = quoted(song) + " is long: its render writes " + size + " into " + quoted(target);
    return frames;
}

}  // namespace foundation
