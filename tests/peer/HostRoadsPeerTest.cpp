// Every case of the peer table played on the host's roads (the offline render and headless play of the program),
// by korvelshell and by the library's own MIDI file player, each beside the peer on the same bank.

#include <gtest/gtest.h>

#include <iostream>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Orvo_Tunedeck/app/FilePlayback.h"
#include "Orvo_Tunedeck/app/OfflineRender.h"
#include "Orvo_Tunedeck/app/SoundChoice.h"
#include "Orvo_Tunedeck/app/ViewController.h"
#include "Orvo_Tunedeck/midi/MIDIConnection.h"
#include "platform/audioengine/ManualRenderingOutput.h"
#include "platform/audiounit/AudioComponentRegistry.h"
#include "platform/dispatch/MainQueue.h"
#include "sampler/src/midi/korvel_capture.h"
#include "sampler/src/midi/korvel_player.h"
#include "sampler/src/synth/korvel_synth.h"
#include "sampler/src/synth/korvel_synth_midi.h"
#include "sampler/src/synth/korvel_synth_render.h"
#include "sampler/src/sys/korvel_settings.h"
#include "sampler/src/voice/korvel_profile.h"
#include "tests/Orvo_Tunedeck/app/HostRunTest.h"
#include "tests/peer/PeerRoadTest.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/ScopedEnvironment.h"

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

constexpr double kRateHz = 48000.0;
// After the peer's last frame, for a road whose song ends later.
constexpr double kExtraSeconds = 1.5;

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

class HostRoadsBesideThePeer : public HostRunTest<::testing::TestWithParam<std::size_t>> {
protected:

    SongSignal offlineRender(const std::filesystem::path& song) {
        OfflineRenderRequest request;
        request.midiFile = song;
        request.wavFile = folder.path() / "render.wav";
        request.sound.soundfont = peerBank();
        EXPECT_EQ(renderOffline(request), 0) << "the offline render refuses the song";
        return SongSignal::fromWav(request.wavFile);
    }

    // Headless play: the files' player on the host's engine, pulled in the cycles of the program's sound output.
    SongSignal headlessPlay(const std::filesystem::path& song, double seconds) {
        constexpr uint32_t kCycle = 256;
        auto hub = std::make_shared<ViewController>();
        auto made = std::make_unique<audioengine::ManualRenderingOutput>(kRateHz);
        audioengine::ManualRenderingOutput* output = made.get();
        hub->viewDidLoad(std::move(made));
        dispatch::MainQueue::shared().drain();
        std::string error;
        EXPECT_TRUE(applySoundChoice(*hub, SoundChoice{std::nullopt, peerBank()}, error)) << error;
        dispatch::MainQueue::shared().drain();
        std::vector<float> stereo;
        {
            FilePlayback playback(*hub->player);
            EXPECT_TRUE(playback.start(song, error)) << "headless play refuses the song: " << error;
            std::vector<float> left(kCycle), right(kCycle);
            for (double done = 0.0; done < seconds; done += kCycle / kRateHz) {
                EXPECT_TRUE(output->render(kCycle, left.data(), right.data()));
                for (uint32_t i = 0; i < kCycle; ++i) stereo.insert(stereo.end(), {left[i], right[i]});
                dispatch::MainQueue::shared().drain();
            }
        }
        // The effects after the instrument delay its sound by the latency their nodes report (the limiter's
        // look-ahead), as the offline render takes out too.
        double latencySeconds = 0.0;
        for (const audioengine::Node* node : {static_cast<const audioengine::Node*>(hub->player->reverb.get()),
                                              static_cast<const audioengine::Node*>(hub->player->eq.get()),
                                              static_cast<const audioengine::Node*>(hub->player->limiter.get())})
            if (node != nullptr) latencySeconds += node->latency();
        hub->player->stopEngine();
        dispatch::MainQueue::shared().drain();
        return SongSignal(stereo, kRateHz, static_cast<std::size_t>(std::llround(latencySeconds * kRateHz)));
    }

    SongSignal korvelshell(const std::filesystem::path& song) {
        const std::filesystem::path wav = folder.path() / "korvelshell.wav";
        int exitCode = 0;
        const std::string said = testsupport::runCommand(std::string(buildpaths::korvelshellProgram()) + " -r 48000 -o '" +
                                                             wav.string() + "' '" + peerBank().string() + "' '" +
                                                             song.string() + "' 2>&1",
                                                         exitCode);
        EXPECT_EQ(exitCode, 0) << "korvelshell: " << said;
        return SongSignal::fromWav(wav);
    }

};

TEST_P(HostRoadsBesideThePeer, EveryNoteOnTimeInTuneAndEndedLikeThePeers) {
    const PeerCase& song = peerCases()[GetParam()];
    PeerSongs songs(folder.path());
    const std::filesystem::path file = songs.songFile(song);
    const double seconds = songs.peerRender(song, Road::render).seconds() + kExtraSeconds;

    expectLikePeer(song, Road::render, offlineRender(file), songs.peerRender(song, Road::render));
    expectLikePeer(song, Road::headless, headlessPlay(file, seconds), songs.peerRender(song, Road::headless));
    expectLikePeer(song, Road::korvelshell, korvelshell(file), songs.peerRender(song, Road::korvelshell));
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
