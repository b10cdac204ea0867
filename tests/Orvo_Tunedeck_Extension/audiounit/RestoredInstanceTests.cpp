// A full state restored into a new instance plays as the instance it was read from, whatever the host did before:
// mutes by automation (a parameter event in a render's list) or by parameter writes, renders and song loads.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/Orvo_Tunedeck_Extension/audiounit/UnitFixture.h"

namespace unit_test {
namespace {

constexpr AUParameterAddress kMainVolume = 1001;
constexpr AUParameterAddress kMuteOfChannel2 = 1017;

enum class Step { writeVolume, automateMute, automateUnmute, writeMute, writeUnmute, render, load, pause };

const char* name(Step step) {
    switch (step) {
        case Step::writeVolume: return "volume written";
        case Step::automateMute: return "mute by automation";
        case Step::automateUnmute: return "unmute by automation";
        case Step::writeMute: return "mute by write";
        case Step::writeUnmute: return "unmute by write";
        case Step::render: return "render";
        case Step::load: return "load";
        case Step::pause: return "pause";
    }
    return "?";
}

class RestoredInstance : public UnitFixture {
protected:
    // Format 0, 480 ticks per beat: one note on channel 1 held for a beat.
    std::filesystem::path writeSong() {
        const std::vector<std::uint8_t> file = {
            'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k', 0, 0, 0, 13,
            0x00, 0x90, 0x45, 0x64, 0x83, 0x60, 0x80, 0x45, 0x40, 0x00, 0xFF, 0x2F, 0x00};
        const auto path = folder.path() / "song.mid";
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        return path;
    }

    void perform(Step step) {
        switch (step) {
            case Step::automateMute:
            case Step::automateUnmute: {
                EventListBuilder events;
                events.parameter(time_, AURenderEventParameter, 0, kMuteOfChannel2,
                                 step == Step::automateMute ? 1.0f : 0.0f);
                render(time_, events.head());
                time_ += kFrames;
                break;
            }
            case Step::writeVolume: unit->setParameter(kMainVolume, 0.79f); break;
            case Step::writeMute: unit->setParameter(kMuteOfChannel2, 1.0f); break;
            case Step::writeUnmute: unit->setParameter(kMuteOfChannel2, 0.0f); break;
            case Step::render:
                render(time_);
                time_ += kFrames;
                break;
            case Step::load: unit->loadMIDIFile(writeSong()); break;
            case Step::pause: unit->pauseSequencer(); break;
        }
    }

    // The left channel of buffers from start on; the first carries a chord from the host on the first three
    // channels when chord is set.
    static std::vector<float> play(OrvoTunedeck_AudioUnit& target, AUEventSampleTime start, int buffers, bool chord) {
        const AURenderBlock block = target.renderBlock();
        std::vector<float> heard;
        for (int buffer = 0; buffer < buffers; ++buffer) {
            const AUEventSampleTime time = start + buffer * kFrames;
            EventListBuilder events;
            for (std::uint8_t channel = 0; chord && buffer == 0 && channel < 3; ++channel) {
                events.midi(time, {static_cast<std::uint8_t>(0x90 | channel), static_cast<std::uint8_t>(60 + 4 * channel), 100});
            }
            std::vector<float> l(kFrames), r(kFrames);
            AudioBufferList list = stereoBufferList(l.data(), r.data(), kFrames);
            AudioTimeStamp timestamp;
            timestamp.mSampleTime = static_cast<double>(time);
            AudioUnitRenderActionFlags flags = 0;
            block(&flags, &timestamp, kFrames, 0, &list, events.head(), nullptr);
            heard.insert(heard.end(), l.begin(), l.end());
        }
        return heard;
    }

    AUEventSampleTime time_ = kFrames;
};

// The host's actions, then one buffer more: the state read then, before the main queue has run, goes into a new
// instance, which renders as many buffers as the original did before both get the same chord for a quarter second.
TEST_F(RestoredInstance, PlaysAChordAsTheOriginalDoes) {
    using enum Step;
    const std::vector<std::vector<Step>> cases = {
        {},
        {automateMute, render},
        {writeMute, render},
        {automateMute, render, automateUnmute, render},
        {writeVolume},
        {load},
        {automateMute, render, load},
        {writeMute, render, load},
        {writeVolume, automateMute, render},
        {writeVolume, writeMute, render},
        {automateMute, render, automateUnmute, render, load},
        {writeMute, render, automateUnmute, render, load},
        {writeVolume, automateMute, render, automateUnmute, render},
        {automateMute, load, render},
        {load, pause, automateMute, render, load},
        {load, automateMute, render, writeUnmute, render},
    };
    for (const auto& steps : cases) {
        std::string named;
        for (const Step step : steps) named += std::string(named.empty() ? "" : ", ") + name(step);
        SCOPED_TRACE(named);
        TearDown();
        SetUp();
        time_ = kFrames;
        for (const Step step : steps) perform(step);
        perform(render);

        auto copy = std::make_shared<OrvoTunedeck_AudioUnit>();
        copy->setMaximumFramesToRender(kFrames);
        ASSERT_TRUE(copy->outputBusses()[0]->setFormat(AudioFormat::standard(48000.0, 2)));
        copy->allocateRenderResources();
        copy->setFullState(unit->fullState());
        dispatch::MainQueue::shared().drain();
        play(*copy, kFrames, static_cast<int>((time_ - kFrames) / kFrames), false);
        ASSERT_EQ(copy->getParameter(kMuteOfChannel2), unit->getParameter(kMuteOfChannel2));

        const std::vector<float> original = play(*unit, time_, 24, true);
        const std::vector<float> restored = play(*copy, time_, 24, true);
        dispatch::MainQueue::shared().drain();
        float difference = 0.0f;
        for (std::size_t i = 0; i < original.size(); ++i) {
            difference = std::max(difference, std::abs(original[i] - restored[i]));
        }
        const double level = rms(original.data(), original.size());
        EXPECT_GT(level, 1e-3) << "the chord sounds";
        EXPECT_LT(difference, 1e-5) << "peak difference beside a signal RMS of " << level;
    }
}

}  // namespace
}  // namespace unit_test
