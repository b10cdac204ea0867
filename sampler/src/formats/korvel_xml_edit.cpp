/*
 * Edits the first sound bank of a synth from XML. Each public entry hands text or a file to the
 * XML reader with a start-element handler, and the handlers change the preset, instrument, zone,
 * modulator or sample that the elements name. Which item an element edits comes from current ids
 * kept between elements and between calls: an owner's or sample's uid, a zone's or modulator's id,
 * and the uid that the single-item setters make current before parsing. Unknown elements and
 * missing targets print a message to standard output and are skipped, while parsing goes on.
 */
#include "sampler/src/formats/korvel_xml_edit.h"

#include "filewriter/shown_output.h"
#include "sampler/src/bank/korvel_defsfont.h"
#include "sampler/src/bank/korvel_sample.h"
#include "sampler/src/sys/korvel_sys.h"
#include "sampler/src/sys/korvel_uid.h"
#include "sampler/src/formats/korvel_xml_parse.h"
#include "sampler/src/formats/korvel_xml_reader.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using korvel_xml::to_double;
using korvel_xml::to_int;
using korvel_xml::generator_attributes;
using korvel_xml::global_zone_attributes;
using korvel_xml::bank_of;
using korvel_xml::copy_name;
using korvel_xml::is;
using korvel_xml::modulator_attribute;
using korvel_xml::zone_range_attribute;

// Passed to copy_name as the length limit for names set by an edit.
constexpr size_t EDIT_NAME_MAX = 20;

void unknown(const char* element)
{
    filewriter::print(stdout, "WARNUNG: Unbekannter XML Tag '%s'.\n", element);
}

// Only the synth's font 0 is edited; the result is null when synth is null or has no font there.
korvel_defsfont_t* first_bank(korvel_synth_t* synth)
{
    korvel_sfont_t* sfont = synth != nullptr ? korvel_synth_get_sfont(synth, 0) : nullptr;
    return sfont != nullptr ? static_cast<korvel_defsfont_t*>(sfont->data) : nullptr;
}

// The global zone keeps the name the fragment gives it, so that a preset or instrument set from its own text stays
// as it was.
template <typename Zone> void edit_global(Zone* zone, const XML_Char** atts)
{
    // A fragment for a global zone the owner lacks changes nothing; only a warning is printed.
    if (zone == nullptr) {
        filewriter::print(stdout, "WARNUNG: Es wird versucht Parameter der globalen Zone zu setzen, eine globale Zone "
                                  "ist jedoch nicht definiert.");
        return;
    }
    global_zone_attributes(zone, atts, nullptr);
}

// A zone element: its id first makes that zone number current; then the current zone's attributes.
template <typename Owner, typename Find>
void edit_zone(Owner* owner, const XML_Char** atts, int& current, Find find_zone)
{
    // The id is looked for before the zone is, so it takes effect wherever it stands among the
    // attributes; without one, the zone numbered last stays current.
    for (int i = 0; atts[i] != nullptr; i += 2) {
        if (is(atts[i], "id")) {
            current = to_int(atts[i + 1]);
        }
    }
    auto* zone = find_zone(owner, current);
    if (zone == nullptr) {
        filewriter::print(stdout, "FEHLER: Zone darf nicht NULL sein.");
        return;
    }
    for (int i = 0; atts[i] != nullptr; i += 2) {
        if (is(atts[i], "id")) {
            // The id attribute is also written onto the zone itself.
            zone->id = to_int(atts[i + 1]);
        } else if (is(atts[i], "name")) {
            if (!korvel_xml::set_zone_name(zone, atts[i + 1])) {
                filewriter::print(stdout, "FEHLER: Nicht genügend Speicher zum Setzen eines Namens.\n");
            }
        } else {
            zone_range_attribute(zone, atts[i], atts[i + 1]);
        }
    }
}

template <typename Zone, typename Find> void edit_modulator(Zone* zone, const XML_Char** atts, int& current, Find find_mod)
{
    // Works in the same two passes as edit_zone: an id anywhere makes that modulator current, then
    // every attribute, id included, goes to modulator_attribute.
    for (int i = 0; atts[i] != nullptr; i += 2) {
        if (is(atts[i], "id")) {
            current = to_int(atts[i + 1]);
        }
    }
    korvel_mod_t* mod = find_mod(zone, current);
    if (mod == nullptr) {
        filewriter::print(stdout, "WARNUNG: Es wird versucht die Parameter eines Modulators zu setzen, welcher jedoch "
                                  "vorher nicht definiert worden ist.");
        return;
    }
    for (int i = 0; atts[i] != nullptr; i += 2) {
        modulator_attribute(mod, atts[i], atts[i + 1]);
    }
}

// Only echoes a soundbank element; meta is accepted silently and anything else is warned about.
// Nothing in the bank changes.
void XMLCALL soundbank_edit(void* data, const XML_Char* element, const XML_Char**)
{
    if (bank_of(data) == nullptr) {
        return;
    }
    if (is(element, "soundbank")) {
        filewriter::print(stdout, "<soundbank>");
    } else if (!is(element, "meta")) {
        unknown(element);
    }
}

// The presets and the instruments fragments: a preset or instrument element makes its uid current and sets the
// name and numbers it has; zone elements pick a zone by number, and the elements below a zone edit that zone.
template <typename Kind> void XMLCALL owner_edit(void* data, const XML_Char* element, const XML_Char** atts)
{
    korvel_defsfont_t* sfont = bank_of(data);
    if (sfont == nullptr) {
        return;
    }
    // Container elements only wrap the others and change no state.
    for (const char* container : Kind::containers) {
        if (is(element, container)) {
            return;
        }
    }
    const bool known = is(element, Kind::owner) || is(element, Kind::global) || is(element, Kind::zone) ||
                       is(element, Kind::generator) || is(element, Kind::modulator) || is(element, Kind::link);
    if (!known) {
        unknown(element);
        return;
    }
    // The uid is taken before the owner is looked up, so it switches the owner for this element
    // and every one after it. An owner element without a uid keeps the current owner.
    if (is(element, Kind::owner)) {
        for (int i = 0; atts[i] != nullptr; i += 2) {
            if (is(atts[i], "uid")) {
                Kind::current_owner() = to_int(atts[i + 1]);
            }
        }
    }
    typename Kind::owner_t* owner = korvel_xml::current_owner<Kind>(sfont);
    // When no owner has the current uid, the element is dropped without a message.
    if (owner == nullptr) {
        return;
    }
    if (is(element, Kind::owner)) {
        bool renumbered = false;
        for (int i = 0; atts[i] != nullptr; i += 2) {
            if (is(atts[i], "name")) {
                copy_name(owner->name_buf, atts[i + 1], EDIT_NAME_MAX);
                owner->name = owner->name_buf;
            } else if (Kind::number_attribute(owner, atts[i], atts[i + 1])) {
                renumbered = true;
            }
        }
        // Called once, after all attributes, however many numbers changed.
        if (renumbered) {
            Kind::numbers_changed(sfont);
        }
        return;
    }
    if (is(element, Kind::global)) {
        Kind::current_zone() = 0; // the generators and modulators that follow belong to the global zone
        edit_global(owner->global_zone, atts);
        return;
    }
    if (is(element, Kind::zone)) {
        edit_zone(owner, atts, Kind::current_zone(), Kind::find_zone);
        return;
    }
    // Generator, modulator and link elements all edit the zone whose number is current. Link
    // attributes are applied only when that zone already has a target; otherwise the kind's
    // message is printed.
    korvel_xml::zone_child<Kind>(
        Kind::find_zone(owner, Kind::current_zone()), element, atts,
        [](typename Kind::zone_t* zone, const XML_Char** a) {
            edit_modulator(zone, a, Kind::current_modulator(), Kind::find_modulator);
        },
        [sfont](typename Kind::zone_t* zone, const XML_Char** a) {
            if (Kind::target(zone) == nullptr) {
                filewriter::print(stdout, "%s", Kind::missing_target);
            } else {
                korvel_xml::link_attributes<Kind>(sfont, zone, a, true);
            }
        });
}

void XMLCALL sample_edit(void* data, const XML_Char* element, const XML_Char** atts)
{
    korvel_defsfont_t* sfont = bank_of(data);
    if (sfont == nullptr) {
        return;
    }
    if (is(element, "samples")) {
        filewriter::print(stdout, "<samples>");
        return;
    }
    if (!is(element, "sample")) {
        unknown(element);
        return;
    }
    filewriter::print(stdout, "<sample>");
    // A uid anywhere among the attributes picks the sample; without one, the current sample stays.
    for (int i = 0; atts[i] != nullptr; i += 2) {
        if (is(atts[i], "uid")) {
            current_sample_id = to_int(atts[i + 1]);
        }
    }
    korvel_sample_t* sample = korvel_defsfont_get_sample_by_id(sfont, static_cast<unsigned int>(current_sample_id));
    if (sample == nullptr) {
        filewriter::print(stdout, "FEHLER: Sample darf nicht NULL sein.");
        return;
    }
    for (int i = 0; atts[i] != nullptr; i += 2) {
        const char* key = atts[i];
        const char* value = atts[i + 1];
        filewriter::print(stdout, "%s='%s' ", key, value);
        // A uid attribute also renumbers the sample itself to that value.
        if (is(key, "uid")) {
            sample->uid = static_cast<unsigned int>(to_int(value));
        } else if (is(key, "name")) {
            copy_name(sample->name_buf, value, EDIT_NAME_MAX);
            sample->name = sample->name_buf;
        } else if (is(key, "tsource")) {
            // Who owns the points follows from where they came from; only a sample without points changes source.
            if (sample->data == nullptr) {
                sample->tsource = to_int(value);
            }
        } else if (is(key, "subpath")) {
            // A path that leaves the resources folder is refused, and the old path is kept.
            if (!korvel_xml::safe_subpath(value)) {
                filewriter::print(stdout, "ERROR: The sample path '%s' leaves the resources folder.", value);
                continue;
            }
            char* copy = strdup(value);
            if (copy == nullptr) {
                korvel_log(KORVEL_ERR, "Out of memory.");
                continue;
            }
            // The old path is freed only after the copy exists, so running out of memory keeps it.
            std::free(sample->subpath);
            sample->subpath = copy;
        } else if (is(key, "pend")) {
            sample->pend = korvel_xml::to_uint(value);
        } else {
            korvel_xml::sample_number_attribute(sample, key, value);
        }
    }
    // Positions outside the points disable the sample; a voice never reads past them.
    if (sample->tsource == KORVEL_SAMPLE_FILE) {
        korvel_xml_check_sample(sample);
    } else if (sample->data != nullptr) {
        // A sample of the bank's shared data ends at its last point, which must lie inside that data.
        const bool shared = sample->data == sfont->sampledata;
        const unsigned long long points = sfont->samplesize / 2;
        // A sample on shared data of 2000 bytes has 1000 points, so pend may be at most 999.
        // pstart 0, pend 999, lstart 10 and lend 1000 pass, since lend may stand one past pend.
        // This check only clears valid and never sets it back.
        if (!(sample->pstart < sample->pend && sample->lstart <= sample->lend && sample->lend <= sample->pend + 1) ||
            (shared && sample->pend >= points)) {
            sample->valid = 0;
        }
    }
    // Voices judge their level by the peaks of the points they read, which the new positions may change.
    korvel_voice_optimize_sample(sample);
}

// Shared by the single-item setters: it returns 0 with the missing message when the bank has no
// such item. Otherwise it makes uid current before parsing, so a fragment that names no uid edits
// that item.
int edit(korvel_synth_t* synth, int& current, unsigned int uid, const char* text, XML_StartElementHandler handler,
         bool (*exists)(korvel_defsfont_t*, unsigned int), const char* missing, const char* error_format)
{
    korvel_defsfont_t* sfont = first_bank(synth);
    if (sfont == nullptr || !exists(sfont, uid)) {
        filewriter::print(stdout, missing, static_cast<int>(uid));
        return 0;
    }
    current = static_cast<int>(uid);
    return korvel_xml::parse_text(text, sfont, handler, error_format);
}

} // namespace

extern "C" {

// The second argument is not used, and the handler only echoes and checks elements.
int korvel_defsfont_set_soundbank(korvel_synth_t* synth, int, const char* text)
{
    return korvel_xml::parse_text(text, first_bank(synth), soundbank_edit, "Parse error at line %d:\n%s\n");
}

int korvel_defsfont_set_preset(korvel_synth_t* synth, unsigned int uid, const char* text)
{
    return edit(synth, current_preset_id, uid, text, owner_edit<korvel_xml::preset_kind>,
                [](korvel_defsfont_t* s, unsigned int u) { return korvel_defsfont_get_preset_by_id(s, u) != nullptr; },
                "FEHLER: Ein Preset mit der Nummer %d existiert nicht.\n", "Parse error at line %d:\n%s\n");
}

int korvel_defsfont_set_instrument(korvel_synth_t* synth, unsigned int uid, const char* text)
{
    return edit(
        synth, current_instrument_id, uid, text, owner_edit<korvel_xml::instrument_kind>,
        [](korvel_defsfont_t* s, unsigned int u) { return korvel_defsfont_get_instrument_by_id(s, u) != nullptr; },
        "FEHLER: Ein Instrument mit der Nummer %d existiert nicht.\n", "FEHLER: XML Parser %d:\n%s\n");
}

int korvel_defsfont_set_sample(korvel_synth_t* synth, unsigned int uid, const char* text)
{
    return edit(synth, current_sample_id, uid, text, sample_edit,
                [](korvel_defsfont_t* s, unsigned int u) { return korvel_defsfont_get_sample_by_id(s, u) != nullptr; },
                "FEHLER: Ein Sample mit der Nummer %d existiert nicht.\n", "FEHLER: XML Parser %d:\n%s\n");
}

// Unlike the single-item setters, these set no current id, so elements before the first uid act on
// whatever an earlier edit left current.
int korvel_defsfont_set_presets_from_file(korvel_synth_t* synth, const char* path)
{
    return korvel_xml::parse_file(path, first_bank(synth), owner_edit<korvel_xml::preset_kind>,
                                  "File '%s' not found.", "File empty or unexpected error.");
}

int korvel_defsfont_set_instruments_from_file(korvel_synth_t* synth, const char* path)
{
    return korvel_xml::parse_file(path, first_bank(synth), owner_edit<korvel_xml::instrument_kind>,
                                  "File '%s' not found.", "File empty or unexpected error.");
}

int korvel_defsfont_set_samples_from_file(korvel_synth_t* synth, const char* path)
{
    return korvel_xml::parse_file(path, first_bank(synth), sample_edit, "ERROR: Datei '%s' ist nicht vorhanden.",
                                  "Unerwarteter Dateifehler.");
}

} // extern "C"
