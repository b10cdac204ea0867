#include "tests/peer/ChorusSweep.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "sampler/src/bank/korvel_mod.h"
#include "sampler/src/fx/korvel_chorus.h"
#include "sampler/src/voice/korvel_profile.h"
#include "tests/peer/PeerComparison.h"

namespace peertest {

namespace {

struct ChorusFree {
    void operator()(korvel_chorus_t* chorus) const { delete_korvel_chorus(chorus); }
};

// The chorus's copies of a voice's full send, added up as if in phase: its voices times its level, as a chorus of the
// synthesizer starts.
double copiesAtFullSend() {
    static const double copies = [] {
        const std::unique_ptr<korvel_chorus_t, ChorusFree> chorus(new_korvel_chorus(kRateHz));
        return chorus == nullptr ? 0.0 : korvel_chorus_get_nr(chorus.get()) * korvel_chorus_get_level(chorus.get());
    }();
    return copies;
}

}  // namespace

double chorusSendThousandths(double bankSend, int controller93, double nrpnOffset) {
    return std::clamp(bankSend + default_chorus_mod.amount * controller93 / 127.0 + nrpnOffset, 0.0, 1000.0);
}

double chorusCopiesShare(double send) {
    return copiesAtFullSend() * kChorusReadGain * korvel_product_profile.chorus_send_gain *
           std::clamp(send, 0.0, 1000.0) / 1000.0;
}

double chorusSweepDecibels(double send) {
    const double copies = chorusCopiesShare(send);
    if (copies >= kCentredPanGain) return std::numeric_limits<double>::infinity();
    return 20.0 * std::log10((kCentredPanGain + copies) / (kCentredPanGain - copies));
}

}  // namespace peertest
