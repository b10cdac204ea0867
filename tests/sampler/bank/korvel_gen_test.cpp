// Generator table, defaults, scaling and the channel's NRPN offsets.
#include "sampler/src/synth/korvel_chan.h"
#include "sampler/src/bank/korvel_gen.h"
#include "sampler/src/voice/korvel_voice_inputs.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The zone-level defaults must equal the plain generator defaults slot for slot, so both setters
// read the same table values.
TEST(Generators, DefaultsComeFromTheTableWithNothingSet)
{
    korvel_gen_t gen[GEN_LAST];
    korvel_gen_set_default_values(gen);
    korvel_zone_gen_t zone_gen[GEN_LAST];
    korvel_zone_gen_set_default_values(zone_gen);
    struct Row {
        int num;
        double def;
    };
    // Each row pairs a generator number with the default the table must give it; the -1 defaults
    // for key, velocity and root key sit beside ordinary ones.
    const Row rows[] = {{GEN_FILTERFC, 13500}, {GEN_VOLENVATTACK, -12000}, {GEN_MODLFODELAY, -12000},
                        {GEN_SCALETUNE, 100}, {GEN_KEYNUM, -1}, {GEN_VELOCITY, -1}, {GEN_OVERRIDEROOTKEY, -1},
                        {GEN_PAN, 0}, {GEN_PITCH, 0}, {GEN_VELOCITYTOFILTER, 0}, {GEN_NOTUSED, 0}};
    for (const Row& r : rows) {
        EXPECT_EQ(double{gen[r.num].val}, r.def) << r.num;
    }
    // Checking that korvel_gen_info[i].num equals i proves the table can be indexed directly by
    // generator number.
    for (int i = 0; i < GEN_LAST; i++) {
        EXPECT_EQ(double{zone_gen[i].val}, double{gen[i].val}) << i;
        EXPECT_EQ(zone_gen[i].flags, GEN_UNUSED);
        EXPECT_EQ(gen[i].flags, GEN_UNUSED);
        EXPECT_EQ(gen[i].mod, 0.0);
        EXPECT_EQ(gen[i].nrpn, 0.0);
        EXPECT_EQ(korvel_gen_info[i].num, i);
    }
}

TEST(Generators, InitTakesTheChannelOffsetsAndAbsoluteFlags)
{
    // The channel is value-initialised, so every offset and absolute flag not set here starts at
    // zero.
    korvel_channel_t chan{};
    chan.gen[GEN_PAN] = 120.0f;
    chan.gen[GEN_FILTERFC] = 5000.0f;
    chan.gen_abs[GEN_FILTERFC] = 1;
    korvel_gen_t gen[GEN_LAST];
    korvel_gen_init(gen, &chan);
    // Pan's channel offset is copied into nrpn while its flags stay unused; the absolute flag on
    // the filter turns into GEN_ABS_NRPN, and its val keeps the table default of 13500.
    EXPECT_EQ(gen[GEN_PAN].nrpn, 120.0);
    EXPECT_EQ(gen[GEN_PAN].flags, GEN_UNUSED);
    EXPECT_EQ(gen[GEN_FILTERFC].nrpn, 5000.0);
    EXPECT_EQ(gen[GEN_FILTERFC].flags, GEN_ABS_NRPN);
    EXPECT_EQ(double{gen[GEN_FILTERFC].val}, 13500.0);
    EXPECT_STREQ(gen[GEN_ATTENUATION].name, "(48) initialAttenuation");
}

TEST(Generators, ScalingByFractionAndByNrpnData)
{
    // A fraction maps across the generator's range: 0.0 gives 1500 and 1.0 gives 13500 for filter
    // cutoff, and 0.5 for pan gives 0.
    EXPECT_EQ(korvel_gen_scale(GEN_PAN, 0.5f), 0.0f);
    EXPECT_EQ(korvel_gen_scale(GEN_FILTERFC, 0.0f), 1500.0f);
    EXPECT_EQ(korvel_gen_scale(GEN_FILTERFC, 1.0f), 13500.0f);
    // NRPN data is centred on 8192 and multiplied per generator: filter cutoff gives (16383 -
    // 8192) * 2 = 16382 and (0 - 8192) * 2 = -16384, the LFO frequency gives (8193 - 8192) * 4 =
    // 4, and the key number gives 0 whatever the data.
    EXPECT_EQ(korvel_gen_scale_nrpn(GEN_FILTERFC, 16383), 16382.0f);
    EXPECT_EQ(korvel_gen_scale_nrpn(GEN_FILTERFC, 0), -16384.0f);
    EXPECT_EQ(korvel_gen_scale_nrpn(GEN_MODLFOFREQ, 8193), 4.0f);
    EXPECT_EQ(korvel_gen_scale_nrpn(GEN_KEYNUM, 100), 0.0f);
}

TEST(Generators, NamesCarryTheirNumber)
{
    // Names carry their number in parentheses; 61 and 62 both read velocityToFilter, 106 is the
    // "(--) last" entry, and 107 and -1 fall outside the table and give the bare "not used".
    EXPECT_STREQ(gen_verbose(0), "(0) startAddrsOffset");
    EXPECT_STREQ(gen_verbose(58), "(58) overridingRootKey");
    EXPECT_STREQ(gen_verbose(61), "(61) velocityToFilter");
    EXPECT_STREQ(gen_verbose(62), "(62) velocityToFilter");
    EXPECT_STREQ(gen_verbose(104), "(104) variationFX4Parameter");
    EXPECT_STREQ(gen_verbose(105), "(105) not used");
    EXPECT_STREQ(gen_verbose(106), "(--) last");
    EXPECT_STREQ(gen_verbose(107), "not used");
    EXPECT_STREQ(gen_verbose(-1), "not used");
}

} // namespace
