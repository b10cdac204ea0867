/*
 * Wraps the shared foundation checks for korvelshell's WAV target. checkOutput runs before any
 * work; checkSongSize runs once the song's length is known and passes in this program's frame size
 * and header size.
 */
#include "tools/korvelshell/OutputChecks.h"

#include "filewriter/printable.h"
#include "filewriter/shown_output.h"
#include "platform/foundation/WriteTargetChecks.h"
#include "tools/korvelshell/OfflineRender.h"
#include "tools/korvelshell/SongRender.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace korvelshell {

bool checkOutput(const std::string& wav, const std::string& soundfont, const std::string& commands, bool song,
                 std::string& error)
{
    // Standard streams are checked first, before any of the files the run reads.
    if (!foundation::targetIsNoStandardStream(wav, "the WAV file", error)) {
        return false;
    }
    // The SoundFont is always compared against. The commands are compared only when given, and are
    // labelled as a song or a command file.
    std::vector<foundation::FileRead> files = {{soundfont, "the SoundFont"}};
    if (!commands.empty()) {
        files.push_back({commands, song ? "the song" : "the command file"});
    }
    return foundation::targetIsNoneOf(wav, files, "korvelshell", error);
}

bool checkSongSize(int descriptor, const std::string& wav, const std::string& song, double sampleRate,
                   double songSeconds, std::string& error)
{
    std::string warning;
    // has_value() turns the optional result into a bool; the value itself is not used here. Taking
    // the frame size from OfflineRender::FORMAT keeps the estimate in line with what is actually
    // written.
    const bool fits = foundation::checkSongRenderLength(
                          descriptor, wav, song,
                          {songSeconds, MAX_TAIL_SECONDS, sampleRate, audioengine::WavWriter::frameBytes(OfflineRender::FORMAT), audioengine::WavWriter::kHeaderBytesAtMost}, error,
                          warning)
                          .has_value();
    // The warning is printed even when the file fits, with printable used for the message text.
    if (!warning.empty()) {
        filewriter::print(stderr, "korvelshell: warning: %s\n", filewriter::printable(warning).c_str());
    }
    return fits;
}

} // namespace korvelshell
