// Where the elements below a zone go while a pass reads a bank: each owner's zones by number and each zone's list
// end, so that finding the zone a generator or modulator names and appending a modulator take no walk of a list.
// An owner's zone list is walked once, when the pass first needs it (it may hold zones read before the pass), and a
// zone's modulators once, when the pass first appends to it; what the pass adds afterwards is kept as it goes.
//
// Thread contract: one pass on one thread; clear() comes before and after each pass.
#pragma once

#include "sampler/src/bank/korvel_mod.h"

#include <cstdint>
#include <unordered_map>

namespace korvel_xml {

class zone_places {
public:
    // Forgets all it knows and gives its memory back: before a pass and after it.
    void clear()
    {
        numbers_ = {};
        ends_ = {};
    }

    // The zone of the owner that a child element with this number goes to: the global zone for 0, otherwise the
    // newest zone of that number (the list keeps the newest first); null when there is none. Owner is a preset or an
    // instrument.
    template <typename Owner> auto zone(Owner* owner, int id) -> decltype(owner->zone)
    {
        if (id == 0) {
            return owner->global_zone;
        }
        auto& numbers = numbers_of(owner);
        const auto found = numbers.find(id);
        return found != numbers.end() ? static_cast<decltype(owner->zone)>(found->second) : nullptr;
    }

    // A zone made by the pass, put at the head of owner's list with its number set; a global zone passes null.
    template <typename Owner, typename Zone> void made(Owner* owner, Zone* zone)
    {
        ends_[zone] = &zone->mod; // a new zone may lie where a released one lay
        if (owner != nullptr && zone->id != 0) {
            numbers_of(owner)[zone->id] = zone;
        }
    }

    // A preset or instrument made by the pass: nothing known of an earlier one at its place holds for it.
    void owner_made(const void* owner) { numbers_.erase(owner); }

    // Puts mod at the end of the zone's modulators.
    template <typename Zone> void append(Zone* zone, korvel_mod_t* mod)
    {
        auto [end, fresh] = ends_.try_emplace(zone, &zone->mod);
        if (fresh) {
            while (*end->second != nullptr) {
                end->second = &(*end->second)->next;
                steps_++;
            }
        }
        mod->next = nullptr;
        *end->second = mod;
        end->second = &mod->next;
        steps_++;
    }

    // The list links and lookups the passes on this thread have taken, for tests that hold a pass linear.
    static std::uint64_t steps() { return steps_; }

private:
    template <typename Owner> std::unordered_map<int, void*>& numbers_of(Owner* owner)
    {
        steps_++;
        auto [numbers, fresh] = numbers_.try_emplace(owner);
        if (fresh) {
            for (auto* zone = owner->zone; zone != nullptr; zone = zone->next) {
                if (zone->id != 0) {
                    numbers->second.try_emplace(zone->id, zone);
                }
                steps_++;
            }
        }
        return numbers->second;
    }

    std::unordered_map<const void*, std::unordered_map<int, void*>> numbers_;
    std::unordered_map<const void*, korvel_mod_t**> ends_;
    static inline thread_local std::uint64_t steps_ = 0;
};

} // namespace korvel_xml
