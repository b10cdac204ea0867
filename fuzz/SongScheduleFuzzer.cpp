// Standard MIDI files read and scheduled as every player of ours schedules them, the schedule played into a
// synthesizer whose bank sustains as long as a key is held: the messages go out in the schedule's order, a short
// block rendered whenever the time moves on. The schedule's times never go back, its end is the one known before it
// is made, and once the song's end has gone out (and a short note's few milliseconds have passed) no voice is left
// on: every voice has ended or is in its release.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "fuzz/FuzzInput.h"
#include "platform/musicsequence/MusicSequenceFile.h"
#include "platform/musicsequence/SongSchedule.h"
#include "sampler/src/midi/korvel_midi_parser.h"
#include "sampler/src/synth/korvel_synth.h"
#include "sampler/src/synth/korvel_synth_midi.h"
#include "sampler/src/synth/korvel_synth_render.h"
#include "sampler/src/voice/korvel_envelope.h"
#include "sampler/src/voice/korvel_voice.h"

namespace {

constexpr int kBlockFrames = 64;
// Longer than a note-off is held back for a voice that has not yet sounded.
constexpr int kAfterEndFrames = 8192;

korvel_synth_t* synth = nullptr;

void fail(const char* what) {
    std::fprintf(stderr, "song schedule: %s\n", what);
    std::abort();
}

void render(int frames) {
    float left[kBlockFrames];
    float right[kBlockFrames];
    for (int done = 0; done < frames; done += kBlockFrames)
        korvel_synth_write_float(synth, kBlockFrames, left, 0, 1, right, 0, 1);
}

void send(korvel_midi_parser_t* parser, const musicsequence::MessageBytes& bytes) {
    if (bytes[0] == 0xF0) {
        const std::size_t end = bytes.size() - (bytes.size() > 1 && bytes.back() == 0xF7 ? 1 : 0);
        korvel_synth_sysex(synth, bytes.data() + 1, static_cast<int>(end - 1));
        return;
    }
    for (const std::uint8_t byte : bytes)
        if (const korvel_midi_message_t* message = korvel_midi_parser_parse(parser, byte))
            korvel_synth_handle_midi_event(synth, message);
}

void play(const MusicSequence& sequence) {
    const musicsequence::SongSchedule song = musicsequence::scheduleSong(sequence);
    if (song.endSeconds != musicsequence::songEndSeconds(sequence)) fail("the end known before it differs");
    korvel_midi_parser_t* parser = new_korvel_midi_parser();
    double now = 0.0;
    for (const musicsequence::SongMessage& message : song.messages) {
        if (message.bytes.empty()) fail("an empty message");
        const double seconds = song.secondsOf(message);
        if (seconds < now) fail("a message goes back in time");
        if (seconds > now) render(kBlockFrames);
        now = seconds;
        send(parser, message.bytes);
    }
    if (now != song.endSeconds) fail("the last message is not at the song's end");
    delete_korvel_midi_parser(parser);
    render(kAfterEndFrames);
    for (int i = 0; i < synth->nvoice; ++i) {
        const korvel_voice_t* voice = synth->voice[i];
        if (korvel_voice_is_playing(voice) && voice->volenv->section < KORVEL_ENV_RELEASE)
            fail("a voice is still on after the song's end");
    }
    korvel_synth_system_reset(synth);
    render(kAfterEndFrames);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::silenceStandardOutput();
    synth = new_korvel_synth(new_korvel_settings());
    const std::vector<std::uint8_t> bank = fuzzing::seedSoundFont2Bank().bytes();
    const fuzzing::InputFile file(bank.data(), bank.size());
    if (korvel_synth_sfload(synth, file.path().c_str(), 1) < 0) fail("the bank does not load");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (const MusicSequenceLoadFlags flags :
         {kMusicSequenceLoadSMF_PreserveTracks, kMusicSequenceLoadSMF_ChannelsToTracks}) {
        MusicSequence sequence;
        NewMusicSequence(&sequence);
        std::string fault;
        if (musicsequence::loadMidiData(sequence, std::span(data, size), flags, fault) == noErr) play(sequence);
    }
    return 0;
}
