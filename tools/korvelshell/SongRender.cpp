#include "tools/korvelshell/SongRender.h"

#include "filewriter/printable.h"
#include "filewriter/shown_output.h"

#include "sampler/src/synth/korvel_synth_midi.h"
#include "sampler/src/voice/korvel_voice.h"
#include "platform/musicsequence/MusicSequenceFile.h"
#include "platform/musicsequence/SongSchedule.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace korvelshell {

namespace {

constexpr long TAIL_CHUNK_FRAMES = 4096;
constexpr float QUIET_PEAK = 1.0f / 32768.0f; // below the last bit of the 16-bit file

void send(korvel_synth_t* synth, const musicsequence::MessageBytes& bytes)
{
    const uint8_t status = bytes[0];
    if (status == 0xF0) {
        // The synthesizer takes the bytes between the message's 0xF0 and its closing 0xF7.
        const size_t end = bytes.size() - (bytes.size() > 1 && bytes.back() == 0xF7 ? 1 : 0);
        korvel_synth_sysex(synth, bytes.data() + 1, static_cast<int>(end - 1));
        return;
    }
    if (status < 0x80 || status > 0xEF) {
        return;
    }
    const auto kind = static_cast<uint8_t>(status & 0xF0);
    const int channel = status & 0x0F;
    const int first = bytes.size() > 1 ? bytes[1] : 0;
    const int second = bytes.size() > 2 ? bytes[2] : 0;
    korvel_midi_message_t message{};
    message.type = kind;
    message.channel = static_cast<unsigned char>(channel);
    message.status = status;
    message.param1 = static_cast<unsigned int>(first);
    message.param2 = static_cast<unsigned int>(second);
    korvel_synth_handle_midi_event(synth, &message);
}

// The song as the host application loads it (the same reader and the same rules: a file cut short plays as far as
// it is whole, with a warning that names what is lost): a file the host refuses is not played here either. False,
// with the reason in error, when nothing of it can be played.
bool load(const std::string& path, MusicSequence& sequence, std::string& error)
{
    NewMusicSequence(&sequence);
    std::string fault;
    if (musicsequence::loadMidiFile(sequence, path, kMusicSequenceLoadSMF_PreserveTracks, fault) != noErr) {
        error = "cannot play the MIDI file '" + path + "': it " + fault;
        return false;
    }
    if (!fault.empty()) {
        filewriter::print(stderr, "korvelshell: warning: the MIDI file '%s' %s; it plays as far as it is whole\n",
                          filewriter::printable(path).c_str(), fault.c_str());
    }
    return true;
}

bool anyVoicePlaying(const korvel_synth_t* synth)
{
    for (int i = 0; i < synth->nvoice; i++) {
        if (korvel_voice_is_playing(synth->voice[i])) {
            return true;
        }
    }
    return false;
}

} // namespace

void startOnFirstPrograms(korvel_synth_t* synth)
{
    constexpr int volumeController = 7;
    for (int channel = 0; channel < synth->midi_channels; channel++) {
        korvel_synth_program_change(synth, channel, 0);
        korvel_synth_cc(synth, channel, volumeController, START_VOLUME);
    }
}

bool renderSong(korvel_synth_t* synth, OfflineRender& render, const std::string& path, std::string& error,
                const SongLengthCheck& beforeFirstFrame)
{
    MusicSequence sequence;
    if (!load(path, sequence, error)) {
        return false;
    }
    // Every message's frame is at most the song's end's, which the check has found countable.
    if (!beforeFirstFrame(musicsequence::songEndSeconds(sequence), error)) {
        return false;
    }
    const musicsequence::SongSchedule song = musicsequence::scheduleSong(sequence);
    sequence.reset();
    long frame = 0;
    for (const musicsequence::SongMessage& message : song.messages) {
        const long due = std::lround(song.secondsOf(message) * render.sampleRate());
        if (due > frame && !render.render(due - frame)) {
            error = render.error();
            return false;
        }
        frame = std::max(frame, due);
        send(synth, message.bytes);
    }
    const long maxTail = std::lround(MAX_TAIL_SECONDS * render.sampleRate());
    for (long tail = 0; tail < maxTail; tail += TAIL_CHUNK_FRAMES) {
        if (!render.render(TAIL_CHUNK_FRAMES)) {
            error = render.error();
            return false;
        }
        if (render.lastPeak() < QUIET_PEAK && !anyVoicePlaying(synth)) {
            break;
        }
    }
    return true;
}

} // namespace korvelshell
