#pragma once
// The time a song of the file player takes at its own tempi. The player places a song's events at 120 beats a minute
// (file samples) and plays each stretch between two of the song's tempo markers at that marker's speed, so a place in
// file samples is not a place in time once the tempo changes. This turns a place in the song into the seconds played
// up to it and back, for the progress the window shows and the place a drag of its slider asks for.
//
// Threads: main queue; made from a song the player holds, it keeps nothing of it but its tempo stretches.

#include <cstdint>
#include <vector>

#include "shared/playback/SequencerSong.h"

class SongTimeline {
public:
    // No song: every place is at 0 seconds and the duration is 0.
    SongTimeline() = default;
    // song as the player schedules it at samplerate file samples a second (at factor 1).
    SongTimeline(const SequencerSong& song, double samplerate);

    // The song's generation (SequencerSong::generation); 0 without a song.
    std::uint64_t generation() const noexcept { return generation_; }
    // Seconds from the song's start to its last event.
    double durationSeconds() const noexcept { return durationSeconds_; }
    // Seconds played from the start up to the place sampleTime (file samples); clamped to the song.
    double secondsAt(double sampleTime) const noexcept;
    // The fraction of the song's time played at sampleTime, 0 to 1; 0 for a song of no duration.
    double progressAt(double sampleTime) const noexcept;
    // The place, as a fraction 0 to 1 of the song's file samples (AUMIDISequencer::seekToPosition), that the fraction
    // progress of its time reaches; progress itself for a song of no duration.
    double placeOfProgress(double progress) const noexcept;

private:
    // From file sample `from` on, the song plays at `samplesPerSecond` file samples a second; `seconds` were played
    // before it.
    struct Stretch {
        double from = 0.0;
        double seconds = 0.0;
        double samplesPerSecond = 1.0;
    };

    std::uint64_t generation_ = 0;
    double lastSampleTime_ = 0.0;
    double durationSeconds_ = 0.0;
    std::vector<Stretch> stretches_;
};
