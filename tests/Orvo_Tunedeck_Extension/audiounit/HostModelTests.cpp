// Seeded random sequences of host actions against the model of HostModel.h. A failing sequence is shrunk and the
// shortest one printed. TUNEDECK_MODEL_SEEDS and TUNEDECK_MODEL_ACTIONS set the run's size (a few short sequences
// by default, for CI); TUNEDECK_MODEL_FIRST_SEED its first seed.

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/Orvo_Tunedeck_Extension/audiounit/HostModel.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestFolder.h"

namespace unit_test {
namespace {

std::uint64_t setting(const char* name, std::uint64_t fallback) {
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::strtoull(text, nullptr, 10) : fallback;
}

// Runs the seeds' sequences of generate; a failing one is shrunk and printed.
void checkSeeds(std::vector<HostAction> (*generate)(std::uint64_t seed, int count)) {
    testsupport::TestFolder folder;
    testsupport::ScopedEnvironment environment;
    environment.set("TUNEDECK_DOCUMENTS", (folder.path() / "Documents").string());
    const std::uint64_t seeds = setting("TUNEDECK_MODEL_SEEDS", 3);
    const auto actions = static_cast<int>(setting("TUNEDECK_MODEL_ACTIONS", 150));
    const std::uint64_t firstSeed = setting("TUNEDECK_MODEL_FIRST_SEED", 1);
    ModelFigures figures;
    for (std::uint64_t seed = firstSeed; seed < firstSeed + seeds; ++seed) {
        const auto sequence = generate(seed, actions);
        const auto broken = runHostActions(sequence, figures);
        if (!broken) continue;
        const auto shortest = shrinkHostActions(sequence);
        std::ostringstream out;
        ModelFigures ignored;
        out << "seed " << seed << ": " << *broken << "\nshortest failing sequence (" << shortest.size()
            << " actions):\n";
        for (const HostAction& action : shortest) out << "  " << action.describe() << "\n";
        if (const auto again = runHostActions(shortest, ignored)) out << "which ends: " << *again << "\n";
        ADD_FAILURE() << out.str();
    }
    std::cout << "host model: " << seeds << " seeds, " << figures.actions << " actions, " << figures.renderCycles
              << " render cycles (" << figures.soundingCycles << " with sound), " << figures.checks << " checks\n";
    // Every silence the model asks for is met by a unit that finds no sound bank: the run must have heard sound.
    EXPECT_GT(figures.soundingCycles, 0U) << "no render made a sound: the sound banks were not found";
}

TEST(HostModel, RandomHostActionsKeepThePromises) { checkSeeds(hostActions); }

// Mutes by automation and by writes, renders, song loads, presets and restores: the restored units play as the unit.
TEST(HostModel, RandomActionsOfTheStateKeepThePromises) { checkSeeds(stateActions); }

HostAction action(HostAction::Kind kind, int group = 0, float value = 0.0f, int channel = 0) {
    HostAction made;
    made.channel = channel;
    made.kind = kind;
    made.group = group;
    made.value = value;
    made.frames = 512;
    return made;
}

HostAction reallocation(double rateHz, std::uint32_t maximumFrames) {
    HostAction made = action(HostAction::Kind::reallocate);
    made.rateHz = rateHz;
    made.frames = maximumFrames;
    return made;
}

// A note, or the pedal with a note played under it.
HostAction keyed(HostAction::Kind kind, int channel, std::uint8_t key) {
    HostAction made = action(kind, 0, 0.0f, channel);
    made.bytes[1] = key;
    return made;
}

// count: render cycles or a sound-set row.
HostAction counted(HostAction::Kind kind, int count, std::uint32_t frames = 512) {
    HostAction made = action(kind);
    made.count = count;
    made.frames = frames;
    return made;
}

// Sequences written down by hand, for roads the random ones reached once: each keeps every promise.
TEST(HostModel, FixedSequencesKeepThePromises) {
    using Kind = HostAction::Kind;
    constexpr int kProgram = 4;
    constexpr int kMute = 5;
    struct Case {
        const char* name;
        std::vector<HostAction> actions;
    };
    const Case cases[] = {
        {"a full state restored after an automated mute of channel 1 and a song loaded while paused",
         {action(Kind::songStart), action(Kind::render), action(Kind::automate, kMute, 1.0f), action(Kind::render),
          action(Kind::songPause), action(Kind::songStart), action(Kind::restoreCopy)}},
        {"the same with the mute still on its way to the tree when the song is loaded",
         {action(Kind::songStart), action(Kind::songPause), action(Kind::automate, kMute, 1.0f), action(Kind::render),
          action(Kind::songStart), action(Kind::render), action(Kind::restoreCopy)}},
        {"a song continued after a reallocation to 12,000 Hz plays for its own length, then the sound set changes",
         {action(Kind::songStart), reallocation(12000, 2048), action(Kind::songContinue), counted(Kind::soundSet, 0)}},
        {"a song playing on past a change of sound set, with a program of long release automated onto channel 2",
         {action(Kind::songStart), action(Kind::automate, kProgram, 43.0f / 127.0f, 1), counted(Kind::soundSet, 5)}},
        {"a reset after a reallocation to 24,000 Hz leaves no reverb of the cello before it",
         {action(Kind::automate, kProgram, 42.0f / 127.0f), counted(Kind::render, 2, 2378), reallocation(24000, 512),
          keyed(Kind::note, 0, 38), counted(Kind::render, 4, 2579), counted(Kind::render, 3, 3051), action(Kind::reset)}},
        {"after a reallocation to 32,000 Hz the church organ's reverb rings 44,100 / 32,000 times as long after a stop",
         {action(Kind::write, kProgram, 19.0f / 127.0f, 3), reallocation(32000, 4096), counted(Kind::render, 4, 2371),
          keyed(Kind::note, 3, 40), counted(Kind::render, 3, 3204), action(Kind::songStop)}},
        {"a mute of every channel by writes after an unmute of channel 1 by automation not yet rendered",
         {keyed(Kind::pedal, 0, 47), keyed(Kind::note, 0, 73), action(Kind::automate, kMute, 0.0f),
          counted(Kind::muteEverything, 0)}},
    };
    testsupport::TestFolder folder;
    testsupport::ScopedEnvironment environment;
    environment.set("TUNEDECK_DOCUMENTS", (folder.path() / "Documents").string());
    for (const Case& c : cases) {
        ModelFigures figures;
        const auto broken = runHostActions(c.actions, figures);
        EXPECT_FALSE(broken.has_value()) << c.name << ": " << broken.value_or("");
    }
}

}  // namespace
}  // namespace unit_test
