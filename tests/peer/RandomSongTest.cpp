// The random songs themselves: the songs CI plays carry every channel message the generator knows, in every form
// (each bank select form, the controllers the synthesizer reads, RPN steps, NRPNs, both pressures, ramps), and the
// long seeds reach past several of the window's player's snapshots (one every 1024 events).

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/peer/RandomSong.h"
#include "tests/peer/RandomSongCheck.h"

namespace {

using namespace peertest;

constexpr std::size_t kSnapshotEvents = 1024;

// What an item sends, as one word: "CC91", "bank variationLsb0", "RPN steps", ...
std::string messageOf(const SongItem& item) {
    static const std::map<BankForm, std::string> kForms{
        {BankForm::none, "none"},          {BankForm::variation, "variation"},
        {BankForm::variationLsb0, "variationLsb0"}, {BankForm::lsbVariation, "lsbVariation"},
        {BankForm::gm2, "gm2"},            {BankForm::msbLsb, "msbLsb"},
        {BankForm::kit, "kit"}};
    switch (item.kind) {
    case SongItem::Kind::program:
        return std::string(item.first < 0 ? "bank alone " : "bank ") + kForms.at(static_cast<BankForm>(item.third));
    case SongItem::Kind::controller: return "CC" + std::to_string(item.first);
    case SongItem::Kind::rpn: return item.third > 0 ? "RPN up" : item.third < 0 ? "RPN down" : "RPN";
    case SongItem::Kind::nrpn: return "NRPN " + std::to_string(item.first);
    case SongItem::Kind::ramp: return item.first == kRampBend ? "bend ramp" : "CC" + std::to_string(item.first) + " ramp";
    case SongItem::Kind::note: return "note";
    case SongItem::Kind::bend: return "bend";
    case SongItem::Kind::tempo: return "tempo";
    case SongItem::Kind::pressure: return "channel pressure";
    case SongItem::Kind::keyPressure: return "key pressure";
    }
    return "?";
}

TEST(RandomSongs, TheSongsCiPlaysSendEveryMessageInEveryFormAndTheLongOnesCrossSnapshots) {
    const std::set<std::string> expected{
        "bank none", "bank variation", "bank variationLsb0", "bank lsbVariation", "bank gm2", "bank msbLsb",
        "bank kit", "CC1", "CC7", "CC10", "CC11", "CC64", "CC91", "CC93", "CC121", "CC123", "RPN", "RPN up",
        "RPN down", "NRPN 1", "NRPN 120", "channel pressure", "key pressure", "bend", "bend ramp", "CC11 ramp",
        "note", "tempo"};
    std::set<std::string> sent;
    bool sawLongSong = false;
    // The seeds of the random songs' road tests and of the interruptions in CI.
    std::vector<std::uint32_t> seeds{1, 2, 3};
    for (std::uint32_t seed = 43; seed <= 56; ++seed) seeds.push_back(seed);
    for (const std::uint32_t seed : seeds) {
        const RandomSong song = randomSong(seed);
        for (const SongItem& item : song.items) sent.insert(messageOf(item));
        const std::size_t events = songEvents(song);
        if (longSong(seed)) {
            EXPECT_GE(events, kLongSongEvents) << "seed " << seed;
            EXPECT_GE(events / kSnapshotEvents, 2u) << "seed " << seed;
            sawLongSong = true;
        }
    }
    EXPECT_TRUE(sawLongSong);
    for (const std::string& message : expected) EXPECT_TRUE(sent.count(message)) << message << " is never sent";

    // The road tests' seeds in CI (1 to 3) among them: their channels start in every bank select form.
    std::set<std::string> forms;
    for (std::uint32_t seed = 1; seed <= 3; ++seed) {
        for (const SongItem& item : randomSong(seed).items)
            if (item.kind == SongItem::Kind::program) forms.insert(messageOf(item));
    }
    for (const std::string& message : expected) {
        if (message.rfind("bank ", 0) == 0) {
            EXPECT_TRUE(forms.count(message)) << message << " is never sent in 1-3";
        }
    }
}

}  // namespace
