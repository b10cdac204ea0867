// The window's player (the instrument's own file player) beside the peer: every case of the peer table, each song
// loaded as a tap in the window's file list loads it (one over 64 KB read by the file worker), and the window's own
// moves (play again after the end, a loop, a seek), each compared with the peer playing the straight song that the
// move should give.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "shared/globals/FileWork.h"
#include "tests/peer/PeerRoadTest.h"
#include "tests/peer/WindowPlayer.h"

namespace {

using namespace peertest;


class WindowRoadBesideThePeer : public ::testing::TestWithParam<std::size_t> {
protected:
    testsupport::TestFolder folder;
};

TEST_P(WindowRoadBesideThePeer, EveryNoteOnTimeInTuneAndEndedLikeThePeers) {
    const PeerCase& song = peerCases()[GetParam()];
    PeerSongs songs(folder.path());
    const SongSignal& peer = songs.peerRender(song, Road::window);
    WindowPlayer window(folder.path() / "Documents");
    const std::filesystem::path file = songs.songFile(song);
    EXPECT_EQ(window.play(file), std::filesystem::file_size(file) > filework::kQuickBytes)
        << "a song over 64 KB is read by the file worker, a smaller one at once";
    window.render(peer.seconds() + kExtraSeconds);
    expectLikePeer(song, Road::window, window.from(0), peer);
}

INSTANTIATE_TEST_SUITE_P(PeerCases, WindowRoadBesideThePeer, ::testing::Range<std::size_t>(0, peerCases().size()),
                         caseTestName);

// The window's moves on a song at 120 bpm that turns to 60 bpm at beat 4, each pass compared with the peer's
// straight play of the song.
class WindowMovesBesideThePeer : public ::testing::Test {
protected:
    static PeerCase tempoDrop() {
        std::string csv = "0, 0, Header, 1, 1, 480\n1, 0, Start_track\n1, 0, Program_c, 0, 16\n"
                          "1, 1920, Tempo, 1000000\n";
        std::vector<PeerNote> notes;
        for (long beat = 1; beat <= 5; ++beat) {
            csv += "1, " + std::to_string(480 * beat) + ", Note_on_c, 0, " + std::to_string(beat % 2 ? 60 : 67) +
                   ", 100\n1, " + std::to_string(480 * beat + 120) + ", Note_off_c, 0, " +
                   std::to_string(beat % 2 ? 60 : 67) + ", 0\n";
            notes.push_back({480 * beat, 120});
        }
        return {"a song at 120 bpm turning to 60 bpm at beat 4", csv + "1, 2520, End_track\n0, 0, End_of_file\n",
                notes};
    }
    // The notes of song whose windows end before `seconds`.
    static PeerCase before(PeerCase song, double seconds) {
        std::erase_if(song.notes, [&](const PeerNote& note) {
            return tickSeconds(song, song.csv, note.tick + note.spanTicks) > seconds;
        });
        return song;
    }

    testsupport::TestFolder folder;
    PeerSongs songs{folder.path()};
    WindowPlayer window{folder.path() / "Documents"};
};

TEST_F(WindowMovesBesideThePeer, PlayedAgainAfterItsEndTheSongStartsAtItsOwnTempo) {
    const PeerCase song = tempoDrop();
    const SongSignal& peer = songs.peerRender(song, Road::window);
    window.play(songs.songFile(song));
    window.render(peer.seconds() + kExtraSeconds);
    const std::size_t again = window.frames();
    // The window's play button on a song that ended.
    window.unit().continueSequencer();
    window.render(peer.seconds() + kExtraSeconds);
    expectLikePeer(song, Road::window, window.from(0, again), peer);
    expectLikePeer(song, Road::window, window.from(again), peer);
}

TEST_F(WindowMovesBesideThePeer, LoopedTheSongStartsAgainAtItsOwnTempo) {
    const PeerCase song = tempoDrop();
    const SongSignal& peer = songs.peerRender(song, Road::window);
    window.player().setLooping(true);
    window.play(songs.songFile(song));
    window.render(2 * peer.seconds(), [&] { return window.player().loopCount() > 0; });
    ASSERT_EQ(window.player().loopCount(), 1) << "the song did not loop";
    // The second pass starts at the frame of the song's end (its last event, at tick 2520), inside the cycle that
    // wrapped; it is the last.
    const auto second = static_cast<std::size_t>(std::llround(tickSeconds(song, song.csv, 2520) * kRateHz));
    window.player().setLooping(false);
    window.render(peer.seconds() + kExtraSeconds);
    expectLikePeer(before(song, static_cast<double>(second) / kRateHz), Road::window, window.from(0, second), peer,
                   false);
    expectLikePeer(song, Road::window, window.from(second), peer);
}

TEST_F(WindowMovesBesideThePeer, SoughtBackToItsStartFromTheSlowPartTheSongPlaysAtItsOwnTempo) {
    const PeerCase song = tempoDrop();
    const SongSignal& peer = songs.peerRender(song, Road::window);
    window.play(songs.songFile(song));
    window.render(2.6);  // into the slow part, between its notes
    const std::size_t seek = window.frames();
    // The window's progress slider, moved to the start.
    window.player().seekToPosition(0.0);
    window.render(peer.seconds() + kExtraSeconds);
    expectLikePeer(before(song, 2.6), Road::window, window.from(0, seek), peer, false);
    expectLikePeer(song, Road::window, window.from(seek), peer);
}

// 120 bpm, 60 bpm from beat 2, 180 bpm from beat 4; sought from the fast part to beat 2.5.
TEST_F(WindowMovesBesideThePeer, SoughtFromAFastPartIntoASlowOneTheSongPlaysAtTheSlowTempo) {
    std::string csv = "0, 0, Header, 1, 1, 480\n1, 0, Start_track\n1, 0, Program_c, 0, 16\n1, 960, Tempo, 1000000\n"
                      "1, 1920, Tempo, 333333\n";
    for (long beat = 1; beat <= 7; ++beat)
        csv += "1, " + std::to_string(480 * beat) + ", Note_on_c, 0, 60, 100\n1, " + std::to_string(480 * beat + 240) +
               ", Note_off_c, 0, 60, 0\n";
    const PeerCase song{"a song of 120, 60 and 180 bpm", csv + "1, 3600, End_track\n0, 0, End_of_file\n", {}};
    // What the seek should give: the song from beat 2.5 on, at 60 bpm.
    std::string rest = "0, 0, Header, 1, 1, 480\n1, 0, Start_track\n1, 0, Tempo, 1000000\n1, 0, Program_c, 0, 16\n"
                       "1, 720, Tempo, 333333\n";
    std::vector<PeerNote> notes;
    for (long beat = 3; beat <= 7; ++beat) {
        const long tick = 480 * beat - 1200;
        rest += "1, " + std::to_string(tick) + ", Note_on_c, 0, 60, 100\n1, " + std::to_string(tick + 240) +
                ", Note_off_c, 0, 60, 0\n";
        notes.push_back({tick, 240});
    }
    const PeerCase fromBeat{"the song from beat 2.5", rest + "1, 2400, End_track\n0, 0, End_of_file\n", notes};
    const SongSignal& peer = songs.peerRender(fromBeat, Road::window);
    window.play(songs.songFile(song));
    window.render(3.5);  // into the fast part, between its notes
    const std::size_t seek = window.frames();
    window.player().seekToPosition(2.5 * 24000.0 / static_cast<double>(window.player().getDurationInSamples()));
    window.render(peer.seconds() + kExtraSeconds);
    expectLikePeer(fromBeat, Road::window, window.from(seek), peer);
}

// The pedal goes down with the first note and up at beat 3; the seek goes from beat 1.5 to beat 3.5.
TEST_F(WindowMovesBesideThePeer, SoughtPastAPedalsReleaseTheSongPlaysWithThePedalUp) {
    const PeerCase song{"a note held by the pedal, then two notes",
                        "0, 0, Header, 1, 1, 480\n1, 0, Start_track\n1, 0, Program_c, 0, 16\n"
                        "1, 240, Control_c, 0, 64, 127\n1, 240, Note_on_c, 0, 60, 100\n1, 480, Note_off_c, 0, 60, 0\n"
                        "1, 1440, Control_c, 0, 64, 0\n1, 1920, Note_on_c, 0, 64, 100\n1, 2160, Note_off_c, 0, 64, 0\n"
                        "1, 2880, Note_on_c, 0, 67, 100\n1, 3120, Note_off_c, 0, 67, 0\n1, 3120, End_track\n"
                        "0, 0, End_of_file\n",
                        {{240, 480}}};
    const PeerCase fromBeat{"the song from beat 3.5",
                            "0, 0, Header, 1, 1, 480\n1, 0, Start_track\n1, 0, Program_c, 0, 16\n"
                            "1, 240, Note_on_c, 0, 64, 100\n1, 480, Note_off_c, 0, 64, 0\n"
                            "1, 1200, Note_on_c, 0, 67, 100\n1, 1440, Note_off_c, 0, 67, 0\n1, 1440, End_track\n"
                            "0, 0, End_of_file\n",
                            {{240, 240}, {1200, 240}}};
    const SongSignal& peer = songs.peerRender(song, Road::window);
    window.play(songs.songFile(song));
    window.render(0.75);
    const std::size_t seek = window.frames();
    window.player().seekToPosition(3.5 * 24000.0 / static_cast<double>(window.player().getDurationInSamples()));
    window.render(songs.peerRender(fromBeat, Road::window).seconds() + kExtraSeconds);
    expectLikePeer(song, Road::window, window.from(0, seek), peer, false);
    expectLikePeer(fromBeat, Road::window, window.from(seek), songs.peerRender(fromBeat, Road::window));
}

}  // namespace
