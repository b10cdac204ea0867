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

double zoneValue(const korvel_preset_zone_t& preset, const korvel_inst_zone_t& zone, int gen) {
    const korvel_zone_gen_t& added = preset.gen[gen];
    return zone.gen[gen].val + ((added.flags & GEN_SET) != 0 ? added.val : 0.0);
}

// Calls each(preset zone, instrument zone) for every zone of the program's preset that sounds the key (any key: -1).
template <typename Each>
void forZones(bool drums, int program, int key, Each each) {
    korvel_defsfont_t* bank = peerBankModel();
    korvel_defpreset_t* preset = bank == nullptr ? nullptr
                                                 : korvel_defsfont_get_preset(bank, drums ? kKitBank : 0,
                                                                              static_cast<unsigned>(program));
    const auto sounds = [key](int lo, int hi) { return key < 0 || (key >= lo && key <= hi); };
    for (korvel_preset_zone_t* p = preset != nullptr ? preset->zone : nullptr; p != nullptr; p = p->next) {
        if (p->inst == nullptr || !sounds(p->keylo, p->keyhi)) continue;
        for (korvel_inst_zone_t* zone = p->inst->zone; zone != nullptr; zone = zone->next)
            if (sounds(zone->keylo, zone->keyhi)) each(*p, *zone);
    }
}

}  // namespace

double bankAttackSeconds(bool drums, int program, int key) {
    static std::map<std::tuple<bool, int, int>, double> known;
    const auto found = known.find({drums, program, key});
    if (found != known.end()) return found->second;
    double longest = kShortestAttackSeconds;
    forZones(drums, program, key, [&](const korvel_preset_zone_t& p, const korvel_inst_zone_t& zone) {
        longest = std::max(longest, std::exp2(zoneValue(p, zone, GEN_VOLENVATTACK) / 1200.0));
    });
    known[{drums, program, key}] = longest;
    return longest;
}

BankSends bankSends(bool drums, int program) {
    static std::map<std::pair<bool, int>, BankSends> known;
    const auto found = known.find({drums, program});
    if (found != known.end()) return found->second;
    BankSends sends;
    forZones(drums, program, -1, [&](const korvel_preset_zone_t& p, const korvel_inst_zone_t& zone) {
        sends.chorusPerMille = std::max(sends.chorusPerMille, zoneValue(p, zone, GEN_CHORUSSEND));
        sends.reverbPerMille = std::max(sends.reverbPerMille, zoneValue(p, zone, GEN_REVERBSEND));
    });
    known[{drums, program}] = sends;
    return sends;
}

}  // namespace peertest
