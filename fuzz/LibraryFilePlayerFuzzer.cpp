// Standard MIDI files through the library's file player as a program plays one: the file is added, the player
// started and the file loaded, then played for a few blocks into a synthesizer without sound banks, every event going
// to capture hooks that read it whole.
#include "fuzz/LibraryFilePlayerFuzzer.h"

#include "fuzz/FuzzInput.h"
#include "sampler/src/midi/korvel_capture.h"
#include "sampler/src/midi/korvel_player.h"

namespace {

std::size_t sent = 0;
// Where the bytes of each system-exclusive event are summed, so that reading them is not left out.
volatile unsigned char sysexSum = 0;

}  // namespace

extern "C" void korvelsynth_capture_event(void*, int64_t, int, int, int, int, int) {
    ++sent;
}

extern "C" void korvelsynth_capture_sysex(void*, int64_t, int, int length, const unsigned char* data) {
    // Every byte is read, so that the sanitizer sees a length past the event's data.
    unsigned char sum = 0;
    for (int i = 0; i < length; ++i) sum = static_cast<unsigned char>(sum + data[i]);
    sysexSum = sum;
    ++sent;
}

namespace fuzzing {

std::size_t libraryPlayerEventsSent() {
    return sent;
}

}  // namespace fuzzing

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::silenceStandardOutput();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    korvel_synth_t* synth = fuzzing::bareSynth();
    const fuzzing::InputFile file(data, size);
    korvel_player_t* player = new_korvel_player(synth);
    sent = 0;
    synth->capture_context = &sent;
    if (korvel_player_add(player, file.path().c_str()) == 0 && korvel_player_play(player) == 0 &&
        korvel_player_load_next_file(player, player->cur_count) == 1) {
        constexpr int kFrames = 4096;
        for (int block = 0; block < 16; ++block) {
            korvelsynth_audio_clock(player, static_cast<int64_t>(block) * kFrames, kFrames);
        }
    }
    synth->capture_context = nullptr;
    delete_korvel_player(player);
    korvel_synth_system_reset(synth);
    return 0;
}
