/*
 * Maps a place in a song, counted in file samples, to the seconds played up to it, and maps
 * seconds back to a place. The constructor walks the song's tempo changes in order and builds one
 * Stretch per tempo segment, adding up the seconds as it goes. secondsAt and placeOfProgress are
 * two views of the same piecewise-linear map. Both binary-search the stretches, by `from` and by
 * `seconds`, so they rely on both rising in vector order.
 */
#include "Orvo_Tunedeck_Extension/controller/SongTimeline.h"

#include <algorithm>

SongTimeline::SongTimeline(const SequencerSong& song, double samplerate)
    : generation_(song.generation), lastSampleTime_(static_cast<double>(song.lastSampleTime())) {
    // An empty song, or a samplerate that is zero, negative or NaN (the negated test catches NaN),
    // leaves no stretches: every place is 0 seconds and the duration stays 0.
    if (song.empty() || !(samplerate > 0.0)) return;
    // Before its first marker a song plays at factor 1 (SequencerSong::tempoFactorBefore).
    stretches_.push_back({0.0, 0.0, samplerate});
    for (const SequencerSong::TempoChange& change : song.tempoChanges) {
        // A marker past the last event is clamped to it, so it adds no time.
        const double from = std::min(static_cast<double>(song.sampleTimeAt(change.index)), lastSampleTime_);
        const Stretch& before = stretches_.back();
        // Example: at samplerate 48000, a marker at 96000 with factor 2 follows {0, 0, 48000}. It
        // gets seconds 2 and becomes {96000, 2, 96000}, so place 192000 is 2 + 96000/96000 = 3
        // seconds.
        const double seconds = before.seconds + (from - before.from) / before.samplesPerSecond;
        // Two markers at one place: the later factor replaces the earlier stretch instead of
        // leaving one of zero length.
        if (from == before.from) stretches_.pop_back();
        stretches_.push_back({from, seconds, samplerate * change.factor});
    }
    durationSeconds_ = secondsAt(lastSampleTime_);
}

double SongTimeline::secondsAt(double sampleTime) const noexcept {
    if (stretches_.empty()) return 0.0;
    const double place = std::clamp(sampleTime, 0.0, lastSampleTime_);
    const auto after = std::upper_bound(stretches_.begin(), stretches_.end(), place,
                                        [](double at, const Stretch& stretch) { return at < stretch.from; });
    // Safe to step back: the first stretch always starts at 0, and place is clamped to at least 0.
    const Stretch& stretch = *(after - 1);
    return stretch.seconds + (place - stretch.from) / stretch.samplesPerSecond;
}

double SongTimeline::progressAt(double sampleTime) const noexcept {
    return durationSeconds_ > 0.0 ? secondsAt(sampleTime) / durationSeconds_ : 0.0;
}

double SongTimeline::placeOfProgress(double progress) const noexcept {
    // With no duration the fraction comes back unchanged and unclamped.
    if (!(durationSeconds_ > 0.0) || !(lastSampleTime_ > 0.0)) return progress;
    const double seconds = std::clamp(progress, 0.0, 1.0) * durationSeconds_;
    const auto after = std::upper_bound(stretches_.begin(), stretches_.end(), seconds,
                                        [](double at, const Stretch& stretch) { return at < stretch.seconds; });
    const Stretch& stretch = *(after - 1);
    // Continuing the example with the last event at 192000, progress 0.5 is 1.5 seconds. That
    // falls in the first stretch, giving place 72000, which is 0.375 of the song.
    const double place = stretch.from + (seconds - stretch.seconds) * stretch.samplesPerSecond;
    return std::clamp(place / lastSampleTime_, 0.0, 1.0);
}
