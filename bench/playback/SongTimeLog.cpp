// Plays ten generated songs with tempo changes (96 to 140 beats per minute, over ten minutes each) through the file
// player as the window drives it (render cycles of changing sizes, the render block turning the player's tempo
// markers into its tempo factor after each) and prints, per song, how far its note-ons stand from the times the
// offline render gives them. Run by hand: playback_song_time [folder for the song files].

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <vector>

#include "Orvo_Tunedeck_Extension/audiounit/TempoMarkerFactor.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/Log.h"
#include "platform/musicsequence/MusicSequence.h"
#include "platform/musicsequence/MusicSequenceFile.h"
#include "platform/musicsequence/MusicTrack.h"
#include "platform/musicsequence/SongSchedule.h"
#include "shared/events/MIDIBytes.h"
#include "shared/playback/AUMIDISequencer.h"

namespace {

// Frames per second of the player's render cycles, also used to turn each note-on's sample time
// into seconds.
constexpr double kRate = 48000.0;
// writeSong keeps adding beats until its running seconds reach 620, so every song runs past the
// 600 s mark that main reads its "at 10 min" column from.
constexpr double kMinimumSeconds = 620.0;

// lowestBpm starts above and highestBpm below any tempo drawn (96 to 140), so the first tempo
// change sets both.
struct Song {
    std::filesystem::path file;
    double lowestBpm = 1000.0;
    double highestBpm = 0.0;
    int tempoChanges = 0;
};

// A song of two tracks (a melody of notes of random lengths on channel 0, chords on channels 1 and 2 every beat),
// whose tempo changes every 4 to 32 beats, now and then in a ramp of small steps, written as a standard MIDI file.
Song writeSong(int index, const std::filesystem::path& folder) {
    // Seeded from the song's index, so each run writes the same ten songs.
    std::mt19937 random(static_cast<std::uint32_t>(1000 + index));
    MusicSequence sequence;
    NewMusicSequence(&sequence);
    MusicTrack tempoTrack;
    MusicSequenceGetTempoTrack(sequence, &tempoTrack);
    MusicTrack melody;
    MusicTrack chords;
    MusicSequenceNewTrack(sequence, &melody);
    MusicSequenceNewTrack(sequence, &chords);
    Song song;
    std::uniform_real_distribution<double> tempo(96.0, 140.0);
    double beats = 0.0;
    double seconds = 0.0;
    double bpm = 120.0;
    double nextChange = 0.0;
    // One pass writes one beat; seconds adds 60/bpm at the tempo reached so far and serves only to
    // end the loop.
    while (seconds < kMinimumSeconds) {
        // On the first pass beats and nextChange are both 0, so every song opens with a tempo
        // event at beat 0.
        if (beats >= nextChange) {
            const bool ramp = random() % 4 == 0;
            // The target is rounded to hundredths of a beat per minute, e.g. 117.4567 becomes
            // 117.46.
            const double target = std::round(tempo(random) * 100.0) / 100.0;
            const int steps = ramp ? 8 : 1;
            for (int step = 1; step <= steps; ++step) {
                // With a ramp from 120 to a target of 100, step 1 writes 117.5 at the current beat
                // and step 8 writes 100 three and a half beats later; without one, the single step
                // writes the target at the current beat.
                const double stepBpm = bpm + (target - bpm) * step / steps;
                const double at = beats + (step - 1) * 0.5;
                MusicTrackNewExtendedTempoEvent(tempoTrack, at, stepBpm);
                ++song.tempoChanges;
            }
            bpm = target;
            song.lowestBpm = std::min(song.lowestBpm, bpm);
            song.highestBpm = std::max(song.highestBpm, bpm);
            // The next change comes a multiple of 4 beats later, from 4 to 32.
            nextChange = beats + 4.0 * static_cast<double>(1 + random() % 8);
        }
        for (int eighth = 0; eighth < 2; ++eighth) {
            // Two melody notes a beat, on channel 0, keys 60 to 83, each 0.125 to 0.75 of a beat
            // long.
            const MIDINoteMessage note{0, static_cast<std::uint8_t>(60 + random() % 24), 90, 0,
                                       static_cast<float>(0.125 * static_cast<double>(1 + random() % 6))};
            MusicTrackNewMIDINoteEvent(melody, beats + eighth * 0.5, &note);
        }
        for (std::uint8_t voice = 0; voice < 3; ++voice) {
            // Voices 0 and 2 go to channel 1 and voice 1 to channel 2; each key is 48, 52 or 56
            // plus 0 to 2.
            const MIDINoteMessage note{static_cast<std::uint8_t>(1 + voice % 2),
                                       static_cast<std::uint8_t>(48 + voice * 4 + random() % 3), 70, 0, 0.75f};
            MusicTrackNewMIDINoteEvent(chords, beats, &note);
        }
        beats += 1.0;
        seconds += 60.0 / bpm;
    }
    song.file = folder / ("tempo song " + std::to_string(index + 1) + ".mid");
    MusicSequenceFileCreate(sequence, song.file, kMusicSequenceFile_MIDIType, kMusicSequenceFileFlags_EraseFile, 480);
    return song;
}

// The note-on times of the offline render, in seconds.
std::vector<double> renderedNoteOns(const std::filesystem::path& file) {
    MusicSequence sequence;
    NewMusicSequence(&sequence);
    MusicSequenceFileLoad(sequence, file, kMusicSequenceFile_MIDIType, kMusicSequenceLoadSMF_PreserveTracks);
    std::vector<double> times;
    const musicsequence::SongSchedule song = musicsequence::scheduleSong(sequence);
    for (const musicsequence::SongMessage& message : song.messages) {
        // Velocity-0 note-ons are left out, as they end notes.
        if ((message.bytes[0] & 0xF0) == 0x90 && message.bytes.size() == 3 && message.bytes[2] > 0) {
            times.push_back(song.secondsOf(message));
        }
    }
    return times;
}

// The note-on times of the window's player, in seconds from the frame where the song's time 0 plays.
std::vector<double> playedNoteOns(const std::filesystem::path& file, std::uint32_t seed) {
    auto player = AUMIDISequencer::create();
    player->setSamplerate(kRate);
    player->loadMIDIFile(file, true);
    dispatch::MainQueue::shared().drain();
    AUEventSampleTime now = 512;
    // One cycle runs before start, so the song begins on the cycle after it.
    player->process(now, 512);
    now += 512;
    player->start(0);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> frames(1, 1024);
    std::vector<double> times;
    AUEventSampleTime songStart = -1;
    // The cycle == 0 term runs the first cycle whatever isPlaying reports; the loop then runs
    // until the player stops.
    for (int cycle = 0; cycle == 0 || player->isPlaying(); ++cycle) {
        // Cycle sizes of 1 to 1024 frames, seeded per song, so a song's cycle pattern repeats run
        // to run.
        const auto count = static_cast<AUAudioFrameCount>(frames(random));
        // songStart is the first frame rendered after start (1024 here), and every note-on time is
        // measured from it.
        if (songStart < 0) {
            songStart = now;
        }
        for (const AURenderEvent* entry = player->process(now, count); entry != nullptr; entry = entry->head.next) {
            const AUMIDIEvent& event = entry->MIDI;
            if ((event.data[0] & 0xF0) == 0x90 && event.length == 3 && event.data[2] > 0) {
                times.push_back(static_cast<double>(event.eventSampleTime - songStart) / kRate);
            }
        }
        // Tempo markers from this cycle change the factor only from the next cycle on; clearing
        // them keeps any marker from being applied twice.
        AsideEventList& markers = player->specialEvents();
        for (std::size_t i = 0; i < markers.size(); ++i) {
            if (const auto factor = tempoFactorFromMarker(markers[i])) {
                player->setTempoFactorFromMarkers(*factor);
            }
        }
        markers.clear();
        now += count;
        // The main queue is drained at cycles 0, 4096, 8192 and so on, not after each cycle.
        if (cycle % 4096 == 0) {
            dispatch::MainQueue::shared().drain();
        }
    }
    dispatch::MainQueue::shared().drain();
    return times;
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path folder =
        argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::temp_directory_path() / "tempo songs";
    std::filesystem::create_directories(folder);
    foundation::LogCapture quiet;
    std::printf("%-5s %-15s %7s %6s %12s %12s %12s\n", "song", "tempo (bpm)", "changes", "notes", "last note s",
                "at 10 min ms", "worst ms");
    double worstOfAll = 0.0;
    for (int index = 0; index < 10; ++index) {
        const Song song = writeSong(index, folder);
        const std::vector<double> rendered = renderedNoteOns(song.file);
        std::vector<double> played = playedNoteOns(song.file, static_cast<std::uint32_t>(index));
        // Sorted so the i-th played note-on pairs with the i-th rendered one; a different count
        // stops the program with status 1.
        std::sort(played.begin(), played.end());
        if (played.size() != rendered.size()) {
            std::printf("%-5d the player sent %zu note-ons, the render %zu\n", index + 1, played.size(),
                        rendered.size());
            return 1;
        }
        double worst = 0.0;
        double atTenMinutes = 0.0;
        for (std::size_t i = 0; i < played.size(); ++i) {
            // The gap in milliseconds, e.g. played at 600.0021 s against rendered at 600.0000 s
            // gives 2.1 ms.
            const double off = std::abs(played[i] - rendered[i]) * 1000.0;
            worst = std::max(worst, off);
            // Ends holding the gap of the last note whose rendered time is at or before 600 s.
            if (rendered[i] <= 600.0) {
                atTenMinutes = off;
            }
        }
        worstOfAll = std::max(worstOfAll, worst);
        std::printf("%-5d %6.2f-%-8.2f %7d %6zu %12.3f %12.3f %12.3f\n", index + 1, song.lowestBpm,
                    song.highestBpm, song.tempoChanges, played.size(), rendered.back(), atTenMinutes, worst);
    }
    // At 48 kHz one frame is 1000 / 48000 ≈ 0.021 ms, the scale against which the gaps are read.
    std::printf("worst of all songs: %.3f ms (one frame is %.3f ms)\n", worstOfAll, 1000.0 / kRate);
    return 0;
}
