// The window's player on a song that turns, for four beats, faster than the player plays (its tempo factor stops at
// ten times 120 beats per minute): the notes during that stretch and after it start where the program's render plays
// the same song with that stretch at the fastest tempo, 1200 beats per minute, and not at the tempo before it. Each
// case's tempo is the file's, in microseconds a quarter note; from 6,984 on down, tempo x 500,000 needs more than 32
// bits, more than the tempo marker that carries a tempo to the player holds.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/peer/PeerComparison.h"
#include "tests/peer/ProgramRender.h"
#include "tests/peer/RandomSongCheck.h"
#include "tests/peer/WindowPlayer.h"
#include "tests/support/TestFolder.h"

namespace {

using namespace peertest;

// 1200 beats per minute.
constexpr long kFastestMicroseconds = 50000;

struct FastTempo {
    const char* what;
    long microseconds;
};

// At 120 bpm a note at beat 0; the fast stretch from beat 1 to beat 5, with a note at beats 1 and 2; back at 120 bpm,
// notes at beats 5 and 6.
std::string songAt(long microseconds) {
    std::string csv = "0, 0, Header, 1, 1, 480\n1, 0, Start_track\n1, 0, Tempo, 500000\n1, 0, Program_c, 0, 16\n"
                      "1, 480, Tempo, " + std::to_string(microseconds) + "\n1, 2400, Tempo, 500000\n";
    for (const long tick : {0L, 480L, 960L, 2400L, 2880L}) {
        const long length = tick < 2400 && tick > 0 ? 60 : 240;
        csv += "1, " + std::to_string(tick) + ", Note_on_c, 0, 60, 100\n1, " + std::to_string(tick + length) +
               ", Note_off_c, 0, 60, 0\n";
    }
    return csv + "1, 3360, End_track\n0, 0, End_of_file\n";
}

TEST(FastTemposBesideTheRender, ATempoFasterThanThePlayerPlaysPlaysAtItsFastestNotAtTheTempoBefore) {
    const FastTempo cases[] = {
        {"1200 bpm, the fastest", kFastestMicroseconds},
        {"3000 bpm", 20000},
        {"8589.8 bpm, the fastest a marker holds", 6985},
        {"8591.1 bpm, the slowest a marker cannot hold", 6984},
        {"12000 bpm", 5000},
        {"60000 bpm", 1000},
        {"60000000 bpm, the fastest a file holds", 1},
    };
    const testsupport::TestFolder folder;
    for (const FastTempo& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string csv = songAt(c.microseconds);
        const std::string played = songAt(std::max(c.microseconds, kFastestMicroseconds));
        const PeerCase song{c.what, csv, {}};
        const PeerCase asPlayed{c.what, played, {}};
        const std::string name = std::to_string(c.microseconds);
        const SongSignal render = programRender(writeSong(asPlayed, played, folder.path(), name + "-played"),
                                                folder.path() / ("render-" + name));
        ASSERT_GT(render.seconds(), 0.0);
        WindowPlayer window(folder.path() / "Documents");
        window.play(writeSong(song, csv, folder.path(), name));
        window.render(render.seconds());
        std::vector<NoteWindow> notes;
        const long ticks[] = {0, 480, 960, 2400, 2880, 3360};
        for (std::size_t i = 0; i + 1 < std::size(ticks); ++i)
            notes.push_back({tickSeconds(asPlayed, played, ticks[i]), tickSeconds(asPlayed, played, ticks[i + 1]),
                             true, false});
        const ComparedNotes compared =
            compareNotes(notes, "", window.from(0), render, besideTheRender(Beside::oursDry));
        EXPECT_TRUE(compared.differences.empty()) << ::testing::PrintToString(compared.differences);
        EXPECT_EQ(compared.measured.size(), notes.size()) << ::testing::PrintToString(compared.measured);
    }
}

}  // namespace
