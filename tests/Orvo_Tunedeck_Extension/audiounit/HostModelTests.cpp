// Seeded random sequences of host actions against the model of HostModel.h. A failing sequence is shrunk and the
// shortest one printed. TUNEDECK_MODEL_SEEDS and TUNEDECK_MODEL_ACTIONS set the run's size (a few short sequences
// by default, for CI); TUNEDECK_MODEL_FIRST_SEED its first seed.

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

#include "tests/Orvo_Tunedeck_Extension/audiounit/HostModel.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestFolder.h"

namespace unit_test {
namespace {

std::uint64_t setting(const char* name, std::uint64_t fallback) {
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::strtoull(text, nullptr, 10) : fallback;
}

TEST(HostModel, RandomHostActionsKeepThePromises) {
    testsupport::TestFolder folder;
    testsupport::ScopedEnvironment environment;
    environment.set("TUNEDECK_DOCUMENTS", (folder.path() / "Documents").string());
    const std::uint64_t seeds = setting("TUNEDECK_MODEL_SEEDS", 3);
    const auto actions = static_cast<int>(setting("TUNEDECK_MODEL_ACTIONS", 150));
    const std::uint64_t firstSeed = setting("TUNEDECK_MODEL_FIRST_SEED", 1);
    ModelFigures figures;
    for (std::uint64_t seed = firstSeed; seed < firstSeed + seeds; ++seed) {
        const auto sequence = hostActions(seed, actions);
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
              << " render cycles, " << figures.checks << " checks\n";
}

}  // namespace
}  // namespace unit_test
