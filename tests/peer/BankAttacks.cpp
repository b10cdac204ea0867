/*
 * Reads the peer's bank once, with the library's own loader. For a program's preset, it finds the
 * largest value a generator reaches over the preset zones and their instrument zones that cover a
 * key. Drums use bank 128 and other programs bank 0. A zone's value is the instrument zone's
 * generator value, plus the preset zone's where the preset sets it. mostOverZones caches each
 * answer, so a repeated query does not walk the zones again. The public functions turn these
 * maxima into an attack in seconds and into chorus and reverb sends clamped to 0..1000. If the
 * bank fails to load, one test failure is added and each query returns its starting floor.
 */
#include "tests/peer/BankAttacks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <tuple>
#include <utility>

#include "sampler/src/bank/korvel_defpreset.h"
#include "sampler/src/bank/korvel_defsfont.h"
#include "sampler/src/bank/korvel_inst.h"
#include "sampler/src/bank/korvel_sf2_import.h"
#include "tests/peer/PeerRoadTest.h"

namespace peertest {

namespace {

constexpr unsigned kKitBank = 128;
constexpr double kShortestAttackSeconds = 0.001;

struct BankFree {
    void operator()(korvel_defsfont_t* bank) const { delete_korvel_defsfont(bank); }
};

// The peer's bank, loaded once by the library's own reader.
korvel_defsfont_t* peerBankModel() {
    // The lambda runs on the first call only. A failed load is reported once and leaves a null
    // pointer, which every later call receives.
    static const std::unique_ptr<korvel_defsfont_t, BankFree> bank = [] {
        std::unique_ptr<korvel_defsfont_t, BankFree> loaded(new_korvel_defsfont());
        if (korvel_defsfont_load(loaded.get(), peerBank().string().c_str()) != 0) {
            ADD_FAILURE() << "cannot read the bank " << peerBank();
            loaded.reset();
        }
        return loaded;
    }();
    return bank.get();
}

// A generator's value in a zone: the instrument zone's (its default where the bank sets none) with the preset
// zone's added.
double zoneValue(const korvel_preset_zone_t& preset, const korvel_inst_zone_t& zone, int generator) {
    const korvel_zone_gen_t& added = preset.gen[generator];
    // An instrument zone value of 200 with a preset zone that sets 100 gives 300. An unset preset
    // value adds nothing.
    return zone.gen[generator].val + ((added.flags & GEN_SET) != 0 ? added.val : 0.0);
}

// The most `generator` comes to (from `least`) over the zones of the program's preset that sound the key (any key:
// -1), read once for each.
double mostOverZones(int generator, double least, bool drums, int program, int key) {
    // The cache key holds every argument except least, so a later call for the same key with
    // another floor returns the first answer.
    static std::map<std::tuple<int, bool, int, int>, double> known;
    const auto found = known.find({generator, drums, program, key});
    if (found != known.end()) return found->second;
    double most = least;
    korvel_defsfont_t* bank = peerBankModel();
    korvel_defpreset_t* preset = bank == nullptr ? nullptr
                                                 : korvel_defsfont_get_preset(bank, drums ? kKitBank : 0,
                                                                              static_cast<unsigned>(program));
    // A key of -1 matches any range.
    const auto sounds = [key](int lo, int hi) { return key < 0 || (key >= lo && key <= hi); };
    for (korvel_preset_zone_t* p = preset != nullptr ? preset->zone : nullptr; p != nullptr; p = p->next) {
        // Preset zones without an instrument are skipped. Both the preset zone's key range and the
        // instrument zone's must cover the key.
        if (p->inst == nullptr || !sounds(p->keylo, p->keyhi)) continue;
        for (korvel_inst_zone_t* zone = p->inst->zone; zone != nullptr; zone = zone->next)
            if (sounds(zone->keylo, zone->keyhi)) most = std::max(most, zoneValue(*p, *zone, generator));
    }
    known[{generator, drums, program, key}] = most;
    return most;
}

}  // namespace

double bankAttackSeconds(bool drums, int program, int key) {
    // The attack generator is in timecents, and seconds = 2^(tc/1200). The floor is
    // 1200·log2(0.001) ≈ -11959, which maps back to 0.001 s. A largest attack of -1200 gives 0.5
    // s.
    return std::exp2(mostOverZones(GEN_VOLENVATTACK, 1200.0 * std::log2(kShortestAttackSeconds), drums, program, key) /
                     1200.0);
}

double bankChorusSendThousandths(bool drums, int program, int key) {
    return std::clamp(mostOverZones(GEN_CHORUSSEND, 0.0, drums, program, key), 0.0, 1000.0);
}

BankSends bankSends(bool drums, int program) {
    // Key -1 takes the largest send over every zone of the preset, whatever its key range.
    return {std::clamp(mostOverZones(GEN_CHORUSSEND, 0.0, drums, program, -1), 0.0, 1000.0),
            std::clamp(mostOverZones(GEN_REVERBSEND, 0.0, drums, program, -1), 0.0, 1000.0)};
}

}  // namespace peertest
