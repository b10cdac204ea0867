// A steady note sent to the chorus, by the bank's own send or by controller 93, on the program's offline render beside
// the peer. The bank holds one looped noise under presets whose chorus sends run from none to a full send, as banks
// write them. The peer plays with its chorus on and its reverb off: it leaves a bank's send out, and adds a chorus
// about as loud as the dry sound for controller 93 at 127. Ours takes controller 93 as the peer does, and a bank's
// send on the controller's scale, so that a full send gives the chorus of controller 93 at 127 and no more. So each
// send raises the note over its dry level (the first case) within kSendToleranceDecibels of what it raises the
// peer's: a full bank send about 2.5 dB more than the peer's, controller 93 about as much. The chorus's own signal
// beside the peer's is held by ChorusLevelPeerTest.cpp.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tests/Orvo_Tunedeck/app/HostRunTest.h"
#include "tests/peer/HostRoads.h"
#include "tests/peer/PeerPlayer.h"
#include "tests/peer/SongSignal.h"
#include "tests/platform/musicsequence/support/SequenceTestSupport.h"
#include "tools/soundbank/sf2_writer.h"

namespace {

using namespace peertest;

constexpr double kSendToleranceDecibels = 3.0;
constexpr int kChorusSendGenerator = 15;
constexpr int kBankSendsPerMille[] = {0, 250, 500, 750, 1000};
// A looped second of white noise at a tenth of full scale: the chorus's delayed copies of it add their power to the
// note's whatever the point of the chorus's sweep, where those of a periodic tone would add or cancel by their phase.
constexpr int kNoisePoints = 48000;
constexpr int kNoiseLoopStart = 4800;
constexpr int kKey = 60;
// Each case's note starts a second after the last, holds half a second, and is measured from 0.2 s in to 0.45 s,
// once its attack is over and the chorus's copies have come in.
constexpr double kFirstNoteSeconds = 0.25;
constexpr double kNoteSpacingSeconds = 1.0;
constexpr double kNoteSeconds = 0.5;
constexpr double kMeasuredFromSeconds = 0.2;
constexpr double kMeasuredToSeconds = 0.45;
constexpr int kTicksPerSecond = 960;  // 480 a beat at 120 bpm

struct SendCase {
    const char* what;
    int program;  // the preset with kBankSendsPerMille[program]
    int controller93;
};

constexpr SendCase kCases[] = {
    {"no send", 0, 0},
    {"a bank send of 25 %", 1, 0},
    {"a bank send of 50 %", 2, 0},
    {"a bank send of 75 %", 3, 0},
    {"a full bank send", 4, 0},
    {"controller 93 at 64", 0, 64},
    {"controller 93 at 127", 0, 127},
};

std::vector<int16_t> noisePoints() {
    std::mt19937 random(93);
    std::uniform_int_distribution<int> point(-3277, 3277);
    std::vector<int16_t> points(kNoisePoints);
    std::generate(points.begin(), points.end(), [&] { return static_cast<int16_t>(point(random)); });
    return points;
}

std::filesystem::path writeSendBank(const std::filesystem::path& folder) {
    sf2::Bank bank =
        sf2::looped_sample_bank(sf2::looped_sample("noise", noisePoints(), kNoiseLoopStart, kKey, 48000));
    bank.presets.clear();
    for (int program = 0; program < static_cast<int>(std::size(kBankSendsPerMille)); ++program) {
        sf2::Zone zone;
        zone.link = 0;
        zone.gen(kChorusSendGenerator, static_cast<int16_t>(kBankSendsPerMille[program]));
        bank.presets.push_back({"send " + std::to_string(program), static_cast<uint16_t>(program), 0, {zone}});
    }
    const std::filesystem::path file = folder / "sends.sf2";
    EXPECT_TRUE(bank.write(file.string()));
    return file;
}

long ticksAt(double seconds) { return std::lround(seconds * kTicksPerSecond); }

double noteSeconds(std::size_t index) { return kFirstNoteSeconds + kNoteSpacingSeconds * static_cast<double>(index); }

std::filesystem::path writeSendSong(const std::filesystem::path& folder) {
    std::string csv = "0, 0, Header, 1, 1, 480\n1, 0, Start_track\n1, 0, Control_c, 0, 91, 0\n";
    for (std::size_t i = 0; i < std::size(kCases); ++i) {
        const long settings = ticksAt(noteSeconds(i) - kFirstNoteSeconds);
        const long on = ticksAt(noteSeconds(i));
        const long off = ticksAt(noteSeconds(i) + kNoteSeconds);
        csv += "1, " + std::to_string(settings) + ", Program_c, 0, " + std::to_string(kCases[i].program) + "\n";
        csv += "1, " + std::to_string(settings) + ", Control_c, 0, 93, " + std::to_string(kCases[i].controller93) +
               "\n";
        csv += "1, " + std::to_string(on) + ", Note_on_c, 0, " + std::to_string(kKey) + ", 100\n";
        csv += "1, " + std::to_string(off) + ", Note_off_c, 0, " + std::to_string(kKey) + ", 0\n";
    }
    csv += "1, " + std::to_string(ticksAt(noteSeconds(std::size(kCases)))) + ", End_track\n0, 0, End_of_file\n";
    return sequencetest::midiFromCsv(folder, "sends", csv);
}

double steadyLevel(const SongSignal& signal, std::size_t index) {
    return signal.powerDecibels(noteSeconds(index) + kMeasuredFromSeconds, noteSeconds(index) + kMeasuredToSeconds);
}

class ChorusSendBesideThePeer : public HostRunTest<> {};

TEST_F(ChorusSendBesideThePeer, EachSendRaisesASteadyNoteAboutAsMuchAsThePeersDoes) {
    const std::filesystem::path bank = writeSendBank(folder.path());
    const std::filesystem::path song = writeSendSong(folder.path());
    const std::filesystem::path peerWav = folder.path() / "peer.wav";
    std::string error;
    ASSERT_TRUE(renderWithPeer(bank, song, peerWav, folder.path(), error, true)) << error;
    const SongSignal peer = SongSignal::fromWav(peerWav);
    const SongSignal ours = offlineRender(song, folder.path(), bank);
    ASSERT_FALSE(peer.empty());
    ASSERT_FALSE(ours.empty());
    const double oursDry = steadyLevel(ours, 0), peerDry = steadyLevel(peer, 0);
    for (std::size_t i = 0; i < std::size(kCases); ++i) {
        const double oursRaise = steadyLevel(ours, i) - oursDry, peerRaise = steadyLevel(peer, i) - peerDry;
        std::printf("%-22s ours %+6.2f dB over its dry note, the peer %+6.2f dB\n", kCases[i].what, oursRaise,
                    peerRaise);
        EXPECT_NEAR(oursRaise, peerRaise, kSendToleranceDecibels) << kCases[i].what;
    }
}

}  // namespace
