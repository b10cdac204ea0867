#include "tools/bankgen/EffectSends.h"

#include <array>

namespace bankgen {

namespace {

struct ProgramSends {
    std::uint8_t first;
    std::uint8_t last;
    EffectSends sends;
};

constexpr std::array<ProgramSends, 7> kSends{{
    {4, 5, {500, 150}},   // electric pianos
    {19, 19, {0, 400}},   // church organ
    {27, 27, {300, 0}},   // clean electric guitar
    {40, 44, {0, 250}},   // bowed solo strings
    {48, 51, {300, 300}}, // string ensembles
    {52, 54, {250, 350}}, // choirs
    {88, 95, {500, 300}}, // pads
}};

} // namespace

EffectSends effectSendsOf(std::uint8_t program)
{
    for (const ProgramSends& range : kSends) {
        if (program >= range.first && program <= range.last) {
            return range.sends;
        }
    }
    return {};
}

} // namespace bankgen
