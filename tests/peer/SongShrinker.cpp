/*
 * Shrinks a failing song by trying smaller copies and keeping each one that still fails. The
 * `attempt` lambda shares `song` and the remaining `tries` with both passes, so every kept drop
 * shrinks the song the next candidates are cut from. Whole tracks are dropped first, from the
 * highest number down. Then runs of consecutive items are dropped, halving the run length down to
 * single items.
 */
#include "tests/peer/SongShrinker.h"

#include <algorithm>

namespace peertest {

RandomSong shrinkSong(RandomSong song, const std::function<bool(const RandomSong&)>& fails, int tries) {
    const auto attempt = [&](RandomSong candidate) {
        // A candidate that lost nothing, such as one cut from a track with no items, is rejected
        // without spending a try.
        if (tries <= 0 || candidate.items.size() == song.items.size()) return false;
        --tries;
        if (!fails(candidate)) return false;
        song = std::move(candidate);
        return true;
    };
    // A track is dropped by removing every item that names it, so the song's track count itself is
    // left as it was.
    for (int track = song.tracks; track >= 1; --track) {
        RandomSong candidate = song;
        std::erase_if(candidate.items, [&](const SongItem& item) { return item.track == track; });
        attempt(std::move(candidate));
    }
    // The first run is half of the items left after the track pass, and at least 1. For example,
    // 10 items give runs of 5, 2 and 1.
    for (std::size_t run = std::max<std::size_t>(1, song.items.size() / 2); tries > 0; run /= 2) {
        // `from` advances only when a drop is rejected. After a kept drop, the following items sit
        // at `from`.
        for (std::size_t from = 0; from < song.items.size() && tries > 0;) {
            RandomSong candidate = song;
            const auto begin = candidate.items.begin() + static_cast<std::ptrdiff_t>(from);
            candidate.items.erase(begin, begin + static_cast<std::ptrdiff_t>(std::min(run, song.items.size() - from)));
            // What follows a dropped run moves up into its place.
            if (!attempt(std::move(candidate))) from += run;
        }
        // The loop stops after the single-item pass. Halving again would give a run of 0, which
        // removes nothing, so `from` would never advance.
        if (run == 1) break;
    }
    return song;
}

}  // namespace peertest
