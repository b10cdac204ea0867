/*
 * Holds the fixed set of default modulators and the C functions that create, copy, set, read,
 * compare and print a single modulator. Each default is a static record with id -1 and a null
 * next, and korvel_default_mods collects them by address, so callers share them rather than
 * holding copies. The setters narrow their int arguments to the byte fields of korvel_mod_t. The
 * dump function turns source and destination numbers into labels through two local lookup
 * functions.
 */
#include "sampler/src/bank/korvel_mod.h"

#include "filewriter/shown_output.h"
#include "sampler/src/bank/korvel_gen.h"
#include "sampler/src/sys/korvel_sys.h"

#include <cstdio>
#include <new>

extern "C" {

// Fields run in this order: id, dest, src1, flags1, src2, flags2, amount, next. An id of -1 is
// also the value a clone receives, outside the 1-based numbering that zones use.
korvel_mod_t default_vel2reso_mod = {-1, GEN_FILTERQ, KORVEL_MOD_VELOCITY, KORVEL_MOD_CONCAVE, 0, 0, 0.0, nullptr};
korvel_mod_t default_vel2att_mod = {-1, GEN_ATTENUATION, KORVEL_MOD_VELOCITY,
                                    KORVEL_MOD_CONCAVE | KORVEL_MOD_NEGATIVE, 0, 0, 200.0, nullptr};
korvel_mod_t default_vel2filter_mod = {-1, GEN_FILTERFC, KORVEL_MOD_VELOCITY,
                                       KORVEL_MOD_CONCAVE | KORVEL_MOD_NEGATIVE, 0, 0, 0.0, nullptr};
korvel_mod_t default_at2viblfo_mod = {-1, GEN_VIBLFOTOPITCH, KORVEL_MOD_CHANNELPRESSURE, 0, 0, 0, 50.0, nullptr};
// A controller source carries the controller number in src1 and KORVEL_MOD_CC in flags1, as here
// with controller 1.
korvel_mod_t default_mod2viblfo_mod = {-1, GEN_VIBLFOTOPITCH, 1, KORVEL_MOD_CC, 0, 0, 50.0, nullptr};
korvel_mod_t default_att_mod = {-1, GEN_ATTENUATION, 7, KORVEL_MOD_CC | KORVEL_MOD_CONCAVE | KORVEL_MOD_NEGATIVE,
                                0, 0, 960.0, nullptr};
korvel_mod_t default_pan_mod = {-1, GEN_PAN, 10, KORVEL_MOD_CC | KORVEL_MOD_BIPOLAR, 0, 0, 500.0, nullptr};
korvel_mod_t default_expr_mod = {-1, GEN_ATTENUATION, 11, KORVEL_MOD_CC | KORVEL_MOD_CONCAVE | KORVEL_MOD_NEGATIVE,
                                 0, 0, 960.0, nullptr};
korvel_mod_t default_reverb_mod = {-1, GEN_REVERBSEND, 91, KORVEL_MOD_CC, 0, 0, 200.0, nullptr};
korvel_mod_t default_chorus_mod = {-1, GEN_CHORUSSEND, 93, KORVEL_MOD_CC, 0, 0, 200.0, nullptr};
// This is the only default with a second source, the wheel sensitivity; every other default leaves
// src2 and flags2 at 0.
korvel_mod_t default_pitch_bend_mod = {-1, GEN_PITCH, KORVEL_MOD_PITCHWHEEL, KORVEL_MOD_BIPOLAR,
                                       KORVEL_MOD_PITCHWHEELSENS, 0, 12700.0, nullptr};

// The table holds addresses, not copies, so changing a default's fields changes what every user of
// the table sees. If KORVEL_DEFAULT_MOD_COUNT exceeds the eleven entries, the remaining slots are
// null; a smaller count fails to compile.
korvel_mod_t* const korvel_default_mods[KORVEL_DEFAULT_MOD_COUNT] = {
    &default_vel2reso_mod, &default_vel2att_mod, &default_vel2filter_mod, &default_at2viblfo_mod,
    &default_mod2viblfo_mod, &default_att_mod, &default_pan_mod, &default_expr_mod,
    &default_reverb_mod, &default_chorus_mod, &default_pitch_bend_mod};

} // extern "C"

// Pins the record size, so adding or widening a field stops the build instead of silently changing
// the layout.
static_assert(sizeof(korvel_mod_t) == 32);

namespace {


// Returns null for controller sources, so the caller prints the controller number instead, and an
// empty string for an unlisted general source; these three outcomes feed the three branches in
// korvel_dump_modulator.
const char* source_name(int src, int flags)
{
    if (flags & KORVEL_MOD_CC) {
        return nullptr;
    }
    switch (src) {
    case KORVEL_MOD_NONE:
        return "'None'";
    case KORVEL_MOD_VELOCITY:
        return "'Note On Velocity'";
    case KORVEL_MOD_KEY:
        return "'Key Number'";
    case KORVEL_MOD_KEYPRESSURE:
        return "'Poly Pressure'";
    case KORVEL_MOD_CHANNELPRESSURE:
        return "'Channel Pressure'";
    case KORVEL_MOD_PITCHWHEEL:
        return "'Pitch Wheel'";
    case KORVEL_MOD_PITCHWHEELSENS:
        return "'Pitch Wheel Sensitivity'";
    default:
        return "";
    }
}

// Returns null for any destination without a label; the caller then prints the raw number.
const char* dest_name(int dest)
{
    switch (dest) {
    case GEN_FILTERQ:
        return "'Filter Q'";
    case GEN_FILTERFC:
        return "'Filter Cutoff'";
    case GEN_VIBLFOTOPITCH:
        return "'Vibrato LFO to Pitch'";
    case GEN_MODENVTOPITCH:
        return "'Modulation Env to Pitch'";
    case GEN_MODLFOTOPITCH:
        return "'Modulation LFO to Pitch'";
    case GEN_CHORUSSEND:
        return "'Chorus Send'";
    case GEN_REVERBSEND:
        return "'Reverb Send'";
    case GEN_PAN:
        return "'Panorama Potentiometer'";
    case GEN_ATTENUATION:
        return "'Attenuation'";
    case GEN_PITCH:
        return "'Pitch'";
    default:
        return nullptr;
    }
}

} // namespace

extern "C" {

korvel_mod_t* korvel_mod_new(void)
{
    // Value-initialised, so every field, next included, starts at zero; on allocation failure the
    // error is logged and null is returned.
    auto* mod = new (std::nothrow) korvel_mod_t{};
    if (mod == nullptr) {
        korvel_log(KORVEL_ERR, "Out of memory");
    }
    return mod;
}

void korvel_mod_delete(korvel_mod_t* mod)
{
    delete mod;
}

void korvel_mod_clone(korvel_mod_t* target, const korvel_mod_t* source)
{
    // The id becomes -1 and next keeps the target's own value, so a clone never inherits the
    // source's place in a zone's chain or numbering.
    target->id = -1;
    target->dest = source->dest;
    target->src1 = source->src1;
    target->flags1 = source->flags1;
    target->src2 = source->src2;
    target->flags2 = source->flags2;
    target->amount = source->amount;
}

void korvel_mod_set_source1(korvel_mod_t* mod, int src, int flags)
{
    // Values above 255 wrap when narrowed to the byte fields; no range check is made.
    mod->src1 = static_cast<unsigned char>(src);
    mod->flags1 = static_cast<unsigned char>(flags);
}

void korvel_mod_set_source2(korvel_mod_t* mod, int src, int flags)
{
    mod->src2 = static_cast<unsigned char>(src);
    mod->flags2 = static_cast<unsigned char>(flags);
}

void korvel_mod_set_dest(korvel_mod_t* mod, int dst)
{
    mod->dest = static_cast<unsigned char>(dst);
}

void korvel_mod_set_amount(korvel_mod_t* mod, double amount)
{
    mod->amount = amount;
}

int korvel_mod_get_source1(const korvel_mod_t* mod)
{
    return mod->src1;
}

int korvel_mod_get_flags1(const korvel_mod_t* mod)
{
    return mod->flags1;
}

int korvel_mod_get_source2(const korvel_mod_t* mod)
{
    return mod->src2;
}

int korvel_mod_get_flags2(const korvel_mod_t* mod)
{
    return mod->flags2;
}

int korvel_mod_get_dest(const korvel_mod_t* mod)
{
    return mod->dest;
}

float korvel_mod_get_amount(const korvel_mod_t* mod)
{
    // The stored double is narrowed to float on read.
    return static_cast<float>(mod->amount);
}

int korvel_mod_test_identity(const korvel_mod_t* a, const korvel_mod_t* b)
{
    // Compares only sources, flags and destination, so two modulators that differ just in amount
    // or id count as the same one.
    return a->dest == b->dest && a->src1 == b->src1 && a->flags1 == b->flags1 && a->src2 == b->src2 &&
           a->flags2 == b->flags2;
}

void korvel_dump_modulator(const korvel_mod_t* mod)
{
    filewriter::print(stdout, "Quelle: ");
    const char* src = source_name(mod->src1, mod->flags1);
    if (src == nullptr) {
        filewriter::print(stdout, "'MIDI Controller #%i'", mod->src1);
    } else if (*src == '\0') {
        filewriter::print(stdout, "(Unknown: %i)", mod->src1);
    } else {
        filewriter::print(stdout, "%s", src);
    }
    // Only the first source's direction and polarity are spelled out; flags1, src2 and flags2 are
    // printed again as raw numbers at the end.
    filewriter::print(stdout, "%s", (mod->flags1 & KORVEL_MOD_NEGATIVE) ? " negativ " : " positiv ");
    filewriter::print(stdout, "%s", (mod->flags1 & KORVEL_MOD_BIPOLAR) ? " bipolar " : " unipolar ");
    filewriter::print(stdout, "-> ");
    const char* dest = dest_name(mod->dest);
    if (dest == nullptr) {
        filewriter::print(stdout, "Ziel %i", mod->dest);
    } else {
        filewriter::print(stdout, "%s", dest);
    }
    filewriter::print(stdout,
                      ", Wert: %f flags: %i src2: %i flags2: %i\n", mod->amount, mod->flags1, mod->src2, mod->flags2);
}

// Any source not listed here gets the same fallback text.
const char* mod_verbose(int src)
{
    switch (src) {
    case KORVEL_MOD_NONE:
        return "(0) No Controller";
    case KORVEL_MOD_VELOCITY:
        return "(2) Note-On Velocity";
    case KORVEL_MOD_KEY:
        return "(3) Note-On Key Number";
    case KORVEL_MOD_KEYPRESSURE:
        return "(10) Poly Pressure";
    case KORVEL_MOD_CHANNELPRESSURE:
        return "(13) Channel Pressure";
    case KORVEL_MOD_PITCHWHEEL:
        return "(14) Pitch Wheel";
    case KORVEL_MOD_PITCHWHEELSENS:
        return "(16) Pitch Wheel Sensitivity";
    case KORVEL_MOD_LINK:
        return "(127) Link";
    default:
        return "unused";
    }
}

} // extern "C"
