// Every case of the peer table played on the host's roads (the offline render and headless play of the program),
// by korvelshell and by the library's own MIDI file player, each beside the peer on the same bank.

#include <gtest/gtest.h>

#include <iostream>

#include <algorithm>
#include <string>
#include <vector>

#include "sampler/src/midi/korvel_capture.h"
#include "sampler/src/midi/korvel_player.h"
#include "sampler/src/synth/korvel_synth.h"
#include "sampler/src/synth/korvel_synth_midi.h"
#include "sampler/src/synth/korvel_synth_render.h"
#include "sampler/src/sys/korvel_settings.h"
#include "sampler/src/voice/korvel_profile.h"
#include "tests/Orvo_Tunedeck/app/HostRunTest.h"
#include "tests/peer/HostRoads.h"
#include "tests/peer/PeerRoadTest.h"

namespace {

using namespace peertest;

// What the library's player hands its capture hooks in one block.
struct CapturedEvent {
    int offset;
    int channel;
    int type;
    int param1;
    int param2;
};
using CapturedEvents = std::vector<CapturedEvent>;

}  // namespace

extern "C" void korvelsynth_capture_event(void* context, int64_t, int offset, int channel, int type, int param1,
                                          int param2) {
    static_cast<CapturedEvents*>(context)->push_back({offset, channel, type, param1, param2});
}

extern "C" void korvelsynth_capture_sysex(void*, int64_t, int, int, const unsigned char*) {}

namespace {

// The library's player in the blocks a renderer pulls, each event sent at its offset within its block.
class LibraryPlayer {
public:
    static constexpr int kBlockFrames = 64;

    explicit LibraryPlayer(const std::filesystem::path& bank) {
        synth_ = new_korvel_synth(settings_);
        EXPECT_GE(korvel_synth_sfload(synth_, bank.c_str(), 1), 0);
        korvel_synth_set_profile(synth_, &korvel_product_profile);
        synth_->capture_context = &captured_;
        player_ = new_korvel_player(synth_);
    }
    ~LibraryPlayer() {
        delete_korvel_player(player_);
        delete_korvel_synth(synth_);
        delete_korvel_settings(settings_);
    }

    // Interleaved stereo of the song's first `seconds`. The player sends an event in the first block whose start
    // reaches it, at its distance from the start of the block before; so each block is handed its end, the start of
    // the next, and every event sounds at its own frame.
    std::vector<float> play(const std::filesystem::path& song, double seconds) {
        EXPECT_EQ(korvel_player_add(player_, song.c_str()), 0);
        EXPECT_EQ(korvel_player_play(player_), 0);
        EXPECT_EQ(korvel_player_load_next_file(player_, 0), 1) << "the library's player does not load the song";
        std::vector<float> left(kBlockFrames), right(kBlockFrames), stereo;
        const auto blocks = static_cast<long>(seconds * kRateHz / kBlockFrames) + 1;
        for (long block = 0; block < blocks; ++block) {
            captured_.clear();
            korvelsynth_audio_clock(player_, (block + 1) * kBlockFrames, kBlockFrames);
            std::stable_sort(captured_.begin(), captured_.end(),
                             [](const CapturedEvent& a, const CapturedEvent& b) { return a.offset < b.offset; });
            int done = 0;
            for (const CapturedEvent& event : captured_) {
                render(event.offset - done, left.data() + done, right.data() + done);
                done = std::max(done, event.offset);
                send(event);
            }
            render(kBlockFrames - done, left.data() + done, right.data() + done);
            for (int i = 0; i < kBlockFrames; ++i) stereo.insert(stereo.end(), {left[i], right[i]});
        }
        return stereo;
    }

private:
    void render(int frames, float* left, float* right) {
        if (frames > 0) korvel_synth_write_float(synth_, frames, left, 0, 1, right, 0, 1);
    }
    void send(const CapturedEvent& event) {
        korvel_midi_message_t message{};
        message.type = static_cast<unsigned char>(event.type);
        message.channel = static_cast<unsigned char>(event.channel);
        message.status = static_cast<unsigned char>(event.type < 0xF0 ? event.type | event.channel : event.type);
        message.param1 = static_cast<unsigned int>(event.param1);
        message.param2 = static_cast<unsigned int>(event.param2);
        korvel_synth_handle_midi_event2(synth_, player_, &message);
    }

    korvel_settings_t* settings_ = new_korvel_settings();
    korvel_synth_t* synth_ = nullptr;
    korvel_player_t* player_ = nullptr;
    CapturedEvents captured_;
};

class HostRoadsBesideThePeer : public HostRunTest<::testing::TestWithParam<std::size_t>> {};

TEST_P(HostRoadsBesideThePeer, EveryNoteOnTimeInTuneAndEndedLikeThePeers) {
    const PeerCase& song = peerCases()[GetParam()];
    PeerSongs songs(folder.path());
    const std::filesystem::path file = songs.songFile(song);
    const double seconds = songs.peerRender(song, Road::render).seconds() + kExtraSeconds;

    expectLikePeer(song, Road::render, offlineRender(file, folder.path()), songs.peerRender(song, Road::render));
    expectLikePeer(song, Road::headless, headlessPlay(file, seconds), songs.peerRender(song, Road::headless));
    expectLikePeer(song, Road::korvelshell, korvelshellPlay(file, folder.path()),
                   songs.peerRender(song, Road::korvelshell));
    if (const KeptDifference* kept = keptDifference(song, Road::library); kept != nullptr && kept->refused) {
        std::cout << "[" << roadName(Road::library) << "] kept on purpose: " << kept->reason << "\n";
        return;
    }
    const SongSignal& peerOfLibrary = songs.peerRender(song, Road::library);
    expectLikePeer(song, Road::library,
                   SongSignal(LibraryPlayer(peerBank()).play(file, peerOfLibrary.seconds() + kExtraSeconds), kRateHz),
                   peerOfLibrary);
}

INSTANTIATE_TEST_SUITE_P(PeerCases, HostRoadsBesideThePeer, ::testing::Range<std::size_t>(0, peerCases().size()),
                         caseTestName);

}  // namespace
