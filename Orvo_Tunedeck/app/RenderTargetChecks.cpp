/*
 * Gathers the files a render or picture run will read and hands them, with the target, to the
 * foundation checks, which refuse a target that is one of them or a standard stream.
 * checkRenderSize passes the song and tail lengths, the rate and the WAV frame and header sizes to
 * the length check, and reports any warning from it itself.
 */
#include "Orvo_Tunedeck/app/RenderTargetChecks.h"

#include <vector>

#include "Orvo_Tunedeck/app/ProgramMessages.h"
#include "platform/foundation/Folders.h"
#include "platform/foundation/WriteTargetChecks.h"
#include "shared/audiounitmidisynth/SoundBankResource.h"

namespace {

// The banks the instrument loads from the resources folder (a set's own and the default one), whichever set is
// chosen.
std::vector<foundation::FileRead> soundSetBanks() {
    std::vector<foundation::FileRead> files;
    // Without a resources folder the list stays empty, and only the caller's own entries are
    // checked against the target.
    if (const auto resources = foundation::resourcesFolder())
        for (const auto& [number, bank] : kSoundBanksByNumber)
            files.push_back({*resources / (std::string(bank.name) + "." + std::string(bank.extension)),
                             "the bank of a sound set"});
    return files;
}

}  // namespace

bool targetsAreNoStandardStreams(const HeadlessOptions& options, std::string& error) {
    if (!options.renderTo.empty() && !foundation::targetIsNoStandardStream(options.renderTo, "the WAV file", error))
        return false;
    // With no picture requested, only the WAV check decides; an empty renderTo skips that check.
    return !options.picture || foundation::targetIsNoStandardStream(options.picture->pngFile, "the picture", error);
}

bool targetIsNoInput(const OfflineRenderRequest& request, std::string& error) {
    std::vector<foundation::FileRead> files = soundSetBanks();
    files.push_back({request.midiFile, "the song"});
    // A bank chosen by path is read too, so it joins the list; the sets' banks are already listed
    // whichever set is chosen.
    if (request.sound.soundfont) files.push_back({*request.sound.soundfont, "the chosen sound bank"});
    return foundation::targetIsNoneOf(request.wavFile, files, "the render", error);
}

bool pictureTargetIsNoInput(const std::filesystem::path& png, std::string& error) {
    std::vector<foundation::FileRead> files = soundSetBanks();
    // The screen plays the start-up song, copied from the resources into the documents.
    if (const auto resources = foundation::resourcesFolder())
        files.push_back({*resources / "default.mid", "the song the picture plays"});
    if (const auto documents = foundation::documentsFolder(foundation::kApplicationDeliverable))
        files.push_back({*documents / "default.mid", "the song the picture plays"});
    return foundation::targetIsNoneOf(png, files, "the picture", error);
}

std::optional<uint64_t> checkRenderSize(const OfflineRenderRequest& request, const audioengine::WavFileOutput& wav,
                                        int descriptor, double songSeconds, double tailSeconds, std::string& error) {
    std::string warning;
    const std::optional<uint64_t> frames = foundation::checkSongRenderLength(
        descriptor, request.wavFile, request.midiFile,
        {songSeconds, tailSeconds, request.sampleRateHz, wav.frameBytes(), audioengine::WavWriter::kHeaderBytesAtMost},
        error, warning);
    // The warning is reported here even when frames is nullopt, so the caller needs to report only
    // error.
    if (!warning.empty()) reportWarning(warning);
    return frames;
}
