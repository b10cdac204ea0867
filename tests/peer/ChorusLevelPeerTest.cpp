// The chorus that controller 93 asks for, on every road of ours beside the peer. What is measured is the chorus's
// own signal: the play of a song with controller 93 at its value less the play of the same song with it at 0, which
// leaves nothing of the dry sound. Its power against that of the dry play must lie within kChorusToleranceDecibels
// of the peer's (the peer plays with its chorus on and its reverb off). A level rise would not do: the peer's own is
// under 2.5 dB even at 127, so a road with no chorus at all would pass a test of it.
//
// This file makes two programs, as RandomSongsPeerTest.cpp does (see OurRoads.h).

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/peer/BankAttacks.h"
#include "tests/peer/OurRoads.h"
#include "tests/peer/PeerPlayer.h"
#include "tests/peer/PeerRoadTest.h"
#include "tests/platform/musicsequence/support/SequenceTestSupport.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/TestFolder.h"

namespace {

using namespace peertest;

constexpr double kChorusToleranceDecibels = 3.0;
// Played past the song's end, so that every road holds the whole of it.
constexpr double kExtraSeconds = 1.0;

// Programs of the peer's bank that send nothing to the chorus of their own (the peer reads no such send), one to a
// channel; each channel plays a chord of a second, one after another.
constexpr int kPrograms[] = {0, 11, 24, 32, 56, 65, 73};
constexpr int kTicksPerSecond = 960;  // 480 a beat at 120 bpm

std::string programsSong(int controller93) {
    std::string csv = "0, 0, Header, 1, 1, 480\n1, 0, Start_track\n";
    const auto line = [&](long tick, int channel, const std::string& event) {
        csv += "1, " + std::to_string(tick) + ", " + event + ", " + std::to_string(channel) + ", ";
    };
    const int channels = static_cast<int>(std::size(kPrograms));
    for (int channel = 0; channel < channels; ++channel) {
        line(0, channel, "Program_c");
        csv += std::to_string(kPrograms[channel]) + "\n";
        line(0, channel, "Control_c");
        csv += "93, " + std::to_string(controller93) + "\n";
    }
    for (int channel = 0; channel < channels; ++channel) {
        const long start = kTicksPerSecond / 4 + static_cast<long>(channel) * kTicksPerSecond;
        for (const long tick : {start, start + kTicksPerSecond * 4 / 5})
            for (const int key : {55, 60, 64}) {
                line(tick, channel, tick == start ? "Note_on_c" : "Note_off_c");
                csv += std::to_string(key) + (tick == start ? ", 100\n" : ", 0\n");
            }
    }
    csv += "1, " + std::to_string((channels + 1) * kTicksPerSecond) + ", End_track\n";
    return csv + "0, 0, End_of_file\n";
}

// A demo song of the program's own (piano, bass, strings and drums), with controller 93 set on each of its channels
// where the channel takes its program.
std::string demoSong(int controller93) {
    const std::string text =
        sequencetest::csvFromMidi(std::filesystem::path(buildpaths::resources()) / "MIDI/Selection/Morning Walk.mid");
    std::string csv;
    for (const std::string& row : sequencetest::lines(text)) {
        csv += row + "\n";
        const std::size_t at = row.find(", Program_c, ");
        if (at == std::string::npos) continue;
        const std::size_t channelEnd = row.find(',', at + 13);
        csv += row.substr(0, at) + ", Control_c, " + row.substr(at + 13, channelEnd - at - 13) + ", 93, " +
               std::to_string(controller93) + "\n";
    }
    return csv;
}

struct ChorusCase {
    const char* what;
    std::string (*song)(int controller93);
    int controller93;
};

const ChorusCase kCases[] = {
    {"seven programs, controller 93 at 32", programsSong, 32},
    {"seven programs, controller 93 at 64", programsSong, 64},
    {"seven programs, controller 93 at 96", programsSong, 96},
    {"seven programs, controller 93 at 127", programsSong, 127},
    {"a song's mix, controller 93 at 64 on every channel", demoSong, 64},
};

class ChorusBesideThePeer : public ::testing::TestWithParam<Road> {
protected:
    // The chorus's own power against the dry sound's, in dB, on the peer and on the road.
    std::pair<double, double> chorusOverDry(const ChorusCase& c) {
        const std::filesystem::path dry = song(c, 0), chorused = song(c, c.controller93);
        const SongSignal peerDry = peer(dry), peerChorused = peer(chorused);
        const double seconds = peerDry.seconds() + kExtraSeconds;
        const SongSignal oursDry = roads_.play(GetParam(), dry, seconds);
        const SongSignal oursChorused = roads_.play(GetParam(), chorused, seconds);
        return {chorusDecibels(peerChorused, peerDry), chorusDecibels(oursChorused, oursDry)};
    }

private:
    std::filesystem::path song(const ChorusCase& c, int controller93) {
        return sequencetest::midiFromCsv(folder_.path(), "song" + std::to_string(files_++), c.song(controller93));
    }

    SongSignal peer(const std::filesystem::path& file) {
        const std::filesystem::path wav = folder_.path() / (file.stem().string() + ".peer.wav");
        std::string error;
        EXPECT_TRUE(renderWithPeer(peerBank(), file, wav, folder_.path(), error, true)) << error;
        return SongSignal::fromWav(wav);
    }

    static double chorusDecibels(const SongSignal& chorused, const SongSignal& dry) {
        const double seconds = dry.seconds();
        return chorused.minus(dry).powerDecibels(0.0, seconds) - dry.powerDecibels(0.0, seconds);
    }

    testsupport::TestFolder folder_;
    OurRoads roads_{folder_.path()};
    int files_ = 0;
};

TEST_P(ChorusBesideThePeer, ControllerNinetyThreesChorusStandsAsFarBelowTheDrySoundAsThePeers) {
    for (const int program : kPrograms)
        ASSERT_EQ(bankSends(false, program).chorusPerMille, 0.0) << "program " << program << " sends to the chorus";
    for (const ChorusCase& c : kCases) {
        const auto [peer, ours] = chorusOverDry(c);
        std::printf("%-52s the chorus against the dry sound: ours %6.1f dB, the peer %6.1f dB\n", c.what, ours, peer);
        EXPECT_NEAR(ours, peer, kChorusToleranceDecibels) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(OurRoads, ChorusBesideThePeer, ::testing::ValuesIn(roadsOfThisProgram()), roadTestName);

}  // namespace
