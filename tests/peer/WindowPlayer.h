#pragma once
// The instrument as the program hosts it, its file player driven as the window drives it: a song tapped in the file
// list is loaded and started by the instrument's view controller; the unit's render block is called cycle by cycle
// (kWindowCycleFrames at 48 kHz) and what it renders is kept.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "Orvo_Tunedeck_Extension/audiounit/OrvoTunedeck_AudioUnit.h"
#include "Orvo_Tunedeck_Extension/controller/AudioUnitViewController.h"
#include "tests/peer/SongSignal.h"
#include "tests/support/ScopedEnvironment.h"

namespace peertest {

class WindowPlayer {
public:
    // documents: the folder the window lists its songs from.
    explicit WindowPlayer(const std::filesystem::path& documents);
    ~WindowPlayer();

    // Taps song in the file list and waits until it plays. Whether it was read away from the main queue.
    bool play(const std::filesystem::path& song);
    AUMIDISequencer& player() { return *unit_->sequencer(); }
    OrvoTunedeck_AudioUnit& unit() { return *unit_; }

    // Renders cycles until `seconds` more have been rendered, or until `until` says stop after a cycle.
    void render(double seconds, const std::function<bool()>& until = [] { return false; });
    // Frames rendered so far: the next cycle starts there.
    std::size_t frames() const { return stereo_.size() / 2; }
    // What was rendered from frame `from` (to `to`, when given).
    SongSignal from(std::size_t from, std::size_t to = SIZE_MAX) const;
    // Everything rendered so far, interleaved left and right.
    const std::vector<float>& stereo() const { return stereo_; }

private:
    testsupport::ScopedEnvironment environment_;
    std::shared_ptr<OrvoTunedeck_AudioUnit> unit_;
    std::shared_ptr<AudioUnitViewController> controller_;
    AURenderBlock renderBlock_;
    std::vector<float> stereo_;
};

}  // namespace peertest
