// The tree and the synthesizer agree: between a host's automation and the main queue's writes of one address the
// newer value stands in both, and after an allocation, a reset or a stop of the player the synthesizer plays the
// programs, banks, levels and pans the tree holds.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <utility>

#include "Orvo_Tunedeck_Extension/audiounit/ParameterDataByte.h"
#include "platform/synth/MIDISynthUnit.h"
#include "tests/Orvo_Tunedeck_Extension/audiounit/UnitFixture.h"

namespace unit_test {
namespace {

class ParameterAgreement : public UnitFixture {
protected:
    void restart() {
        TearDown();
        UnitFixture::SetUp();
        sent.clear();
    }

    void renderNext(const AURenderEvent* events = nullptr) {
        render(time_, events);
        time_ += kFrames;
    }

    // The main queue's roads: the unit's dispatch (the view's controls, presets), or a host writing the tree itself.
    void writeOnMainQueue(bool throughTree, AUParameterAddress address, AUValue value) {
        if (throughTree) {
            unit->parameterTree()->parameterWithAddress(address)->setValue(value);
        } else {
            unit->setParameter(static_cast<int64_t>(address), value);
        }
    }

    // The last value sent so far of every program, bank select, volume and pan, by status and controller (0 for
    // programs) and channel.
    std::map<std::pair<int, int>, int> lastChannelSettings() const {
        std::map<std::pair<int, int>, int> last;
        for (const SentMessage& message : sent) {
            const int type = message.bytes[0] & 0xF0;
            const int channel = message.bytes[0] & 0x0F;
            if (type == 0xC0) last[{0xC0 + channel, 0}] = message.bytes[1];
            const bool setting = message.bytes.size() == 3 && (message.bytes[1] == 0 || message.bytes[1] == 7 ||
                                                               message.bytes[1] == 10 || message.bytes[1] == 32);
            if (type == 0xB0 && setting) last[{0xB0 + channel, message.bytes[1]}] = message.bytes[2];
        }
        return last;
    }

    // The same settings as the tree says them.
    std::map<std::pair<int, int>, int> treeChannelSettings() {
        constexpr std::pair<int64_t, int> kGroups[] = {{1032, 7}, {1048, 10}, {1064, 0}, {1080, 32}};
        std::map<std::pair<int, int>, int> settings;
        for (int channel = 0; channel < 16; ++channel) {
            for (const auto& [base, controller] : kGroups) {
                settings[{0xB0 + channel, controller}] = parameterDataByte(unit->getParameter(base + channel));
            }
            settings[{0xC0 + channel, 0}] = parameterDataByte(unit->getParameter(1096 + channel));
        }
        return settings;
    }

    AUEventSampleTime time_ = kFrames;
};

float gainDecibels(AUValue volume) { return volume * 108.0f - 96.0f; }

// Automation of the main volume in a render, and a write of it on the main queue before or after that render: once
// the main queue has run, the newer of the two is the tree's value and the synthesizer's gain. A host writing the
// tree itself only stores the value, so the stale automation must not reach the synthesizer either.
TEST_F(ParameterAgreement, TheNewerOfAutomationAndAMainQueueWriteStands) {
    constexpr AUValue kAutomated = 0.25f;
    constexpr AUValue kWritten = 0.75f;
    // The main volume a tree is built with, which an allocated synthesizer plays until the volume is written.
    constexpr AUValue kBuilt = 0.78f;
    const float startGain = gainDecibels(kBuilt);
    struct Case {
        const char* name;
        bool writeFirst;
        bool throughTree;
        AUValue tree;
        float gainDecibels;
    };
    const Case cases[] = {
        {"automation, then the unit's dispatch", false, false, kWritten, gainDecibels(kWritten)},
        {"the unit's dispatch, then automation", true, false, kAutomated, gainDecibels(kAutomated)},
        {"automation, then the host's tree write", false, true, kWritten, startGain},
        {"the host's tree write, then automation", true, true, kAutomated, gainDecibels(kAutomated)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        ASSERT_FLOAT_EQ(unit->getParameter(1001), kBuilt);
        EXPECT_NEAR(unit->synth()->getParameter(kMIDISynthParameter_GainDecibels), startGain, 1e-4);
        EventListBuilder automation;
        automation.parameter(time_, AURenderEventParameter, 0, 1001, kAutomated);
        if (c.writeFirst) writeOnMainQueue(c.throughTree, 1001, kWritten);
        renderNext(automation.head());
        if (!c.writeFirst) writeOnMainQueue(c.throughTree, 1001, kWritten);
        dispatch::MainQueue::shared().drain();
        EXPECT_FLOAT_EQ(unit->getParameter(1001), c.tree);
        EXPECT_NEAR(unit->synth()->getParameter(kMIDISynthParameter_GainDecibels), c.gainDecibels, 1e-4);
    }
}

// The same for a program, which reaches the synthesizer as MIDI: the last program change sent is the tree's.
TEST_F(ParameterAgreement, TheNewerOfAutomatedAndSetProgramsIsTheOneSent) {
    constexpr AUValue kAutomated = 40.5f / 127.0f;
    constexpr AUValue kWritten = 50.5f / 127.0f;
    for (const bool writeFirst : {false, true}) {
        SCOPED_TRACE(writeFirst ? "set, then automation" : "automation, then set");
        restart();
        EventListBuilder automation;
        automation.parameter(time_, AURenderEventParameter, 0, 1097, kAutomated);
        if (writeFirst) unit->setParameter(1097, kWritten);
        renderNext(automation.head());
        if (!writeFirst) unit->setParameter(1097, kWritten);
        dispatch::MainQueue::shared().drain();
        renderNext();
        const int expected = writeFirst ? 40 : 50;
        EXPECT_EQ(parameterDataByte(unit->getParameter(1097)), expected);
        EXPECT_EQ((lastChannelSettings()[{0xC1, 0}]), expected);
    }
}

// Every channel given its own program, banks, level and pan, one render, then what a host or the view does to the
// unit: after the next render the last setting sent on each channel is the tree's.
TEST_F(ParameterAgreement, AfterAllocationsResetsAndStopsTheSynthesizerPlaysTheTree) {
    const auto reallocate = [this](std::initializer_list<double> ratesHz) {
        for (const double rateHz : ratesHz) {
            unit->deallocateRenderResources();
            ASSERT_TRUE(unit->outputBusses()[0]->setFormat(AudioFormat::standard(rateHz, 2)));
            allocate();
        }
    };
    struct Case {
        const char* name;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"nothing", [] {}},
        {"an allocation at the same rate", [&] { reallocate({48000.0}); }},
        {"two, 48000 and then 96000 Hz, no render between", [&] { reallocate({48000.0, 96000.0}); }},
        {"a reset", [this] { unit->reset(); }},
        {"a stop", [this] { unit->stopSequencer(); }},
        {"a stop and a start", [this] {
             unit->stopSequencer();
             unit->startSequencer();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        for (int64_t channel = 0; channel < 16; ++channel) {
            const auto byte = [&](int step) { return (static_cast<float>(channel * 5 + step) + 0.5f) / 127.0f; };
            unit->setParameter(1032 + channel, byte(1));
            unit->setParameter(1048 + channel, byte(2));
            unit->setParameter(1064 + channel, byte(3));
            unit->setParameter(1080 + channel, byte(4));
            unit->setParameter(1096 + channel, byte(5));
        }
        renderNext();
        c.act();
        dispatch::MainQueue::shared().drain();
        renderNext();
        EXPECT_EQ(lastChannelSettings(), treeChannelSettings());
    }
}

}  // namespace
}  // namespace unit_test
