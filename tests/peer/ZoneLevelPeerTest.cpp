// How the zones of a variation preset set its level against its plain sibling, on the program's offline render beside
// the peer: attenuation in the instrument, in the preset added to it (also below nothing, which gives no gain),
// in either's global zone, and zones that sound together. One looped saw under presets that each carry one such
// way; each preset's steady note, against the plain preset's, must move as the peer's does within
// kLevelToleranceDecibels.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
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

constexpr double kLevelToleranceDecibels = 1.0;
constexpr int kKey = 60;
// Each preset's note starts two seconds after the last, holds a second, and is measured from 0.05 s to 0.9 s in.
constexpr double kFirstNoteSeconds = 0.5;
constexpr double kNoteSpacingSeconds = 2.0;
constexpr double kNoteSeconds = 1.0;
constexpr double kMeasuredFromSeconds = 0.05;
constexpr double kMeasuredToSeconds = 0.9;
constexpr int kTicksPerSecond = 960;  // 480 a beat at 120 bpm

// Instruments of the bank: the saw plain, with 300 cB of attenuation, with 150 cB in a global zone, and twice.
enum Instrument : uint16_t { kPlain, kAttenuated300, kGlobalAttenuation150, kLayered };

struct ZoneCase {
    const char* what;
    Instrument instrument;
    // The preset's own attenuation, in cB, in its zone or in a global zone before it.
    int16_t presetAttenuation = 0;
    bool presetGlobal = false;
};

const ZoneCase kCases[] = {
    {"the plain preset", kPlain},
    {"300 cB in the instrument", kAttenuated300},
    {"150 cB in the preset", kPlain, 150},
    {"-150 cB in the preset over 300 cB in the instrument", kAttenuated300, -150},
    {"-150 cB in the preset over none in the instrument", kPlain, -150},
    {"150 cB in the preset's global zone", kPlain, 150, true},
    {"150 cB in the instrument's global zone", kGlobalAttenuation150},
    {"two zones of the saw sounding together", kLayered},
};

std::filesystem::path writeZoneBank(const std::filesystem::path& folder) {
    sf2::Bank bank = sf2::looped_sample_bank(sf2::looped_sample("saw", sf2::saw_wave(109, 440, 0.25), 109, kKey));
    const sf2::Zone plain = bank.instruments[0].zones[0];
    sf2::Zone attenuated = plain;
    attenuated.gen(sf2::ATTENUATION, 300);
    sf2::Zone global;
    global.gen(sf2::ATTENUATION, 150);
    bank.instruments = {{"plain", {plain}}, {"attenuated", {attenuated}}, {"global", {global, plain}},
                        {"layered", {plain, plain}}};
    bank.presets.clear();
    for (std::size_t i = 0; i < std::size(kCases); ++i) {
        const ZoneCase& c = kCases[i];
        sf2::Zone zone;
        zone.link = c.instrument;
        std::vector<sf2::Zone> zones;
        if (c.presetGlobal) {
            sf2::Zone presetGlobal;
            presetGlobal.gen(sf2::ATTENUATION, c.presetAttenuation);
            zones.push_back(presetGlobal);
        } else if (c.presetAttenuation != 0) {
            zone.gen(sf2::ATTENUATION, c.presetAttenuation);
        }
        zones.push_back(zone);
        bank.presets.push_back({c.what, static_cast<uint16_t>(i), 0, zones});
    }
    const std::filesystem::path file = folder / "zones.sf2";
    EXPECT_TRUE(bank.write(file.string()));
    return file;
}

long ticksAt(double seconds) { return std::lround(seconds * kTicksPerSecond); }

double noteSeconds(std::size_t index) { return kFirstNoteSeconds + kNoteSpacingSeconds * static_cast<double>(index); }

std::filesystem::path writeZoneSong(const std::filesystem::path& folder) {
    std::string csv = "0, 0, Header, 1, 1, 480\n1, 0, Start_track\n1, 0, Control_c, 0, 91, 0\n";
    for (std::size_t i = 0; i < std::size(kCases); ++i) {
        const std::string key = std::to_string(kKey);
        csv += "1, " + std::to_string(ticksAt(noteSeconds(i) - kFirstNoteSeconds)) + ", Program_c, 0, " +
               std::to_string(i) + "\n";
        csv += "1, " + std::to_string(ticksAt(noteSeconds(i))) + ", Note_on_c, 0, " + key + ", 100\n";
        csv += "1, " + std::to_string(ticksAt(noteSeconds(i) + kNoteSeconds)) + ", Note_off_c, 0, " + key + ", 0\n";
    }
    csv += "1, " + std::to_string(ticksAt(noteSeconds(std::size(kCases)))) + ", End_track\n0, 0, End_of_file\n";
    return sequencetest::midiFromCsv(folder, "zones", csv);
}

double steadyLevel(const SongSignal& signal, std::size_t index) {
    return signal.powerDecibels(noteSeconds(index) + kMeasuredFromSeconds, noteSeconds(index) + kMeasuredToSeconds);
}

class ZoneLevelsBesideThePeer : public HostRunTest<> {};

TEST_F(ZoneLevelsBesideThePeer, EachWayOfSettingAVariationsLevelMovesItAsThePeersMoves) {
    const std::filesystem::path bank = writeZoneBank(folder.path());
    const std::filesystem::path song = writeZoneSong(folder.path());
    const std::filesystem::path peerWav = folder.path() / "peer.wav";
    std::string error;
    ASSERT_TRUE(renderWithPeer(bank, song, peerWav, folder.path(), error)) << error;
    const SongSignal peer = SongSignal::fromWav(peerWav);
    const SongSignal ours = offlineRender(song, folder.path(), bank);
    ASSERT_FALSE(peer.empty());
    ASSERT_FALSE(ours.empty());
    for (std::size_t i = 1; i < std::size(kCases); ++i) {
        const double oursMove = steadyLevel(ours, i) - steadyLevel(ours, 0);
        const double peerMove = steadyLevel(peer, i) - steadyLevel(peer, 0);
        std::printf("%-52s ours %+5.1f dB beside the plain preset, the peer %+5.1f dB\n", kCases[i].what, oursMove,
                    peerMove);
        EXPECT_NEAR(oursMove, peerMove, kLevelToleranceDecibels) << kCases[i].what;
    }
}

}  // namespace
