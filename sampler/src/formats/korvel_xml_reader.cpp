/*
 * Loads a sound bank from an XML document by parsing the same file in several passes, each with
 * its own start-element handler. The first pass only binds the bank. The passes after it add
 * samples, then instruments, then presets, in the fixed order set by korvel_defsfont_load_xml.
 * Each of these passes starts through run_pass, which resets the thread-local element counts and
 * zone places. The counts cap how many elements a pass may make. The places let later generator,
 * modulator and link elements find the zone they belong to. Samples have their point data loaded
 * from files below the resources folder as soon as their subpath attribute is read.
 */
#include "sampler/src/formats/korvel_xml_reader.h"

#include "filewriter/regular_file.h"
#include "filewriter/shown_output.h"
#include "sampler/src/bank/korvel_bank_memory.h"
#include "sampler/src/sys/korvel_file_limits.h"

#include "sampler/src/synth/korvel_synth.h"
#include "sampler/src/sys/korvel_sys.h"
#include "sampler/src/sys/korvel_uid.h"
#include "sampler/src/formats/korvel_xml_parse.h"
#include "sampler/src/formats/korvel_xml_places.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <sys/stat.h>

namespace {

using korvel_xml::to_double;
using korvel_xml::to_int;
using korvel_xml::generator_attributes;
using korvel_xml::global_zone_attributes;
using korvel_xml::is;
using korvel_xml::bank_of;
using korvel_xml::copy_name;
using korvel_xml::modulator_attribute;
using korvel_xml::zone_range_attribute;
using korvel_xml::instrument_kind;
using korvel_xml::preset_kind;

// Passed to copy_name as the bound for names read into the name_buf of samples, instruments and
// presets.
constexpr size_t READ_NAME_MAX = 127;

// Elements the running pass has made, held against their caps; each pass starts from zero.
struct pass_counts {
    int owners = 0; // samples, instruments or presets
    // Zones made in this pass, global zones with attributes included, held against
    // KORVEL_XML_ZONE_LIMIT.
    int zones = 0;
    // Modulators made in this pass across all zones, held against KORVEL_XML_MODULATOR_LIMIT.
    int modulators = 0;
};
// Thread-local, so passes on different threads keep separate counts; the handlers reach it
// directly rather than through the parser's user data.
thread_local pass_counts counts;
// Records the zones made in this pass under their owner and identifier, so the child elements that
// follow a zone element can be routed to that zone.
thread_local korvel_xml::zone_places places;

// Runs one pass with fresh counts and places; the places are given back when it ends.
int run_pass(const char* file, korvel_defsfont_t* sfont, XML_StartElementHandler start, const char* missing,
             const char* empty)
{
    // Reset before parsing so caps count from zero in every pass; clearing again afterwards leaves
    // no zone place from this pass for the next one.
    counts = {};
    places.clear();
    const int parsed = korvel_xml::parse_file(file, sfont, start, missing, empty);
    places.clear();
    return parsed;
}

// Counts one more element; past the cap the pass ends with a message instead.
bool take(int& count, int limit, const char* kind)
{
    // The test comes before the increment, so with a limit of 3 the fourth element is refused and
    // count stays at 3.
    if (count >= limit) {
        filewriter::print(stdout, "WARNING: The sound bank holds more than %d %s; the rest of them is not read.\n",
                          limit, kind);
        korvel_xml::stop_pass();
        return false;
    }
    count++;
    return true;
}

void print_pool_names(korvel_list_t* pool, const char* (*name_of)(void*))
{
    // Prints each entry as "name, " on one line; an entry whose name is null prints an empty
    // field.
    for (korvel_list_t* p = pool; p != nullptr; p = p->next) {
        const char* name = name_of(p->data);
        filewriter::print(stdout, "%s, ", name != nullptr ? name : "");
    }
}

// The resources folder joined with a sample's subpath; false with a message when it cannot be built.
bool sample_path(const char* subpath, char (&path)[KORVEL_PATH_SIZE])
{
    // The resources folder comes from sharedInstance, so without it no path can be built.
    if (sharedInstance == nullptr) {
        filewriter::print(stdout, "ERROR: The shared synthesizer instance is undefined.");
        return false;
    }
    // Checked before joining, so a subpath leaving the resources folder is refused before anything
    // is opened.
    if (!korvel_xml::safe_subpath(subpath)) {
        filewriter::print(stdout, "ERROR: The sample path '%s' leaves the resources folder.", subpath);
        return false;
    }
    // snprintf returns the length it needed; if that reaches the buffer size the path was cut, for
    // example 300 characters into a 256-byte buffer, and it is refused rather than used cut short.
    const int n = std::snprintf(path, sizeof path, "%s%s", sharedInstance->resource_path, subpath);
    if (n < 0 || static_cast<size_t>(n) >= sizeof path) {
        filewriter::print(stdout, "ERROR: The sample path '%s' is too long.", subpath);
        return false;
    }
    return true;
}

void XMLCALL soundbank_start(void* data, const XML_Char*, const XML_Char**)
{
    // The soundbank pass calls bank_of for every element and builds nothing.
    bank_of(data);
}

void XMLCALL sample_start(void* data, const XML_Char* element, const XML_Char** atts)
{
    korvel_defsfont_t* sfont = bank_of(data);
    // Every sample element counts against the cap, including those whose setup fails later.
    if (sfont == nullptr || !is(element, "sample") || !take(counts.owners, KORVEL_XML_SAMPLE_LIMIT, "samples")) {
        return;
    }
    korvel_sample_t* sample = new_korvel_sample();
    // A sample the bank refuses is deleted here; once added, this handler no longer frees it.
    if (sample == nullptr || korvel_defsfont_add_sample(sfont, sample) != 0) {
        delete_korvel_sample(sample);
        return;
    }
    // Attributes arrive as name, value pairs ended by a null name, hence the step of two.
    for (int i = 0; atts[i] != nullptr; i += 2) {
        const char* key = atts[i];
        const char* value = atts[i + 1];
        if (is(key, "uid")) {
            sample->uid = static_cast<unsigned int>(to_int(value));
            // The identifier is also kept in current_sample_id.
            current_sample_id = to_int(value);
        } else if (is(key, "name")) {
            copy_name(sample->name_buf, value, READ_NAME_MAX);
            sample->name = sample->name_buf;
        } else if (is(key, "tsource")) {
            sample->tsource = to_int(value);
        } else if (is(key, "subpath")) {
            // The subpath is stored before loading, so the sample keeps it even when loading
            // fails; an allocation failure ends the loop and leaves the remaining attributes
            // unread.
            char* copy = strdup(value);
            if (copy == nullptr) {
                korvel_log(KORVEL_ERR, "Out of memory.");
                break;
            }
            std::free(sample->subpath);
            sample->subpath = copy;
            char path[KORVEL_PATH_SIZE];
            // Loading happens when the subpath attribute is read, so attributes after it work on
            // the loaded points; a bad path or a failed load marks the sample invalid and skips
            // the rest of the attributes.
            if (!sample_path(copy, path)) {
                sample->valid = 0;
                break;
            }
            if (korvel_load_sample(sample, path) == 0) {
                filewriter::print(stdout, "\nERROR: While loading sample file.");
                sample->valid = 0;
                break;
            }
            sample->valid = 1;
        } else if (is(key, "pend")) {
            // Clamped to the current size; when pend comes before subpath, the later load resets
            // pend to the full size anyway.
            sample->pend = std::min(korvel_xml::to_uint(value), sample->size);
        } else {
            // Every other attribute is handed to sample_number_attribute.
            korvel_xml::sample_number_attribute(sample, key, value);
        }
    }
    // Points loaded from a file belong to the sample, whatever tone source the document names.
    if (sample->data != nullptr) {
        sample->tsource = KORVEL_SAMPLE_FILE;
    }
    // Run after all attributes, so the points are checked against the loaded data whatever order
    // the attributes came in.
    korvel_xml_check_sample(sample);
}

// The id also becomes the current zone through the reference, so the child elements that follow go
// to this zone; a failed name allocation stops reading the remaining attributes.
template <typename Zone> void zone_attributes(Zone* zone, const XML_Char** atts, int& current)
{
    for (int i = 0; atts[i] != nullptr; i += 2) {
        if (is(atts[i], "id")) {
            zone->id = to_int(atts[i + 1]);
            current = zone->id;
        } else if (is(atts[i], "name")) {
            if (!korvel_xml::set_zone_name(zone, atts[i + 1])) {
                korvel_log(KORVEL_ERR, "FEHLER: Nicht genügend Speicher zum Setzen eines Namens.\n");
                return;
            }
        } else {
            zone_range_attribute(zone, atts[i], atts[i + 1]);
        }
    }
}

// Counted against the cap before it is made, then attached to the zone through places before its
// attributes are read; its id becomes the current modulator.
template <typename Zone> void new_modulator(Zone* zone, const XML_Char** atts, int& current)
{
    if (!take(counts.modulators, KORVEL_XML_MODULATOR_LIMIT, "modulators")) {
        return;
    }
    korvel_mod_t* mod = korvel_mod_new();
    if (mod == nullptr) {
        filewriter::print(stdout, "FEHLER: Modulator darf nicht NULL sein.");
        return;
    }
    places.append(zone, mod);
    for (int i = 0; atts[i] != nullptr; i += 2) {
        if (is(atts[i], "id")) {
            mod->id = to_int(atts[i + 1]);
            current = mod->id;
        } else {
            modulator_attribute(mod, atts[i], atts[i + 1]);
        }
    }
}

// The attributes of a preset or instrument element: its identifier (also made current), its name and its own numbers.
template <typename Kind> void owner_attributes(typename Kind::owner_t* owner, const XML_Char** atts)
{
    for (int i = 0; atts[i] != nullptr; i += 2) {
        const char* key = atts[i];
        const char* value = atts[i + 1];
        if (is(key, "uid")) {
            owner->uid = static_cast<unsigned int>(to_int(value));
            // The uid is also stored as the current owner identifier of this kind.
            Kind::current_owner() = to_int(value);
        } else if (is(key, "name")) {
            copy_name(owner->name_buf, value, READ_NAME_MAX);
            owner->name = owner->name_buf;
        } else {
            Kind::number_attribute(owner, key, value);
        }
    }
}

// The preset's attributes are filled before it is added, so the bank receives it with uid and name
// already set.
void new_owner(preset_kind, korvel_defsfont_t* sfont, const XML_Char** atts)
{
    if (!take(counts.owners, KORVEL_XML_PRESET_LIMIT, "presets")) {
        return;
    }
    korvel_defpreset_t* preset = new_korvel_defpreset(sfont);
    if (preset == nullptr) {
        return;
    }
    // An element without attributes is reported but still read.
    if (atts[0] == nullptr) {
        filewriter::print(stdout, "FEHLER: Attribute für 'preset' dürfen nicht leer sein.");
    }
    owner_attributes<preset_kind>(preset, atts);
    // A preset the bank refuses is deleted and never recorded in places.
    if (korvel_defsfont_add_preset(sfont, preset) != 0) {
        delete_korvel_defpreset(preset);
        return;
    }
    places.owner_made(preset);
}

// Unlike a preset, the instrument is added to the bank and recorded in places before its
// attributes are read; a failure prints the instrument kind's missing-owner text.
void new_owner(instrument_kind, korvel_defsfont_t* sfont, const XML_Char** atts)
{
    if (!take(counts.owners, KORVEL_XML_INSTRUMENT_LIMIT, "instruments")) {
        return;
    }
    korvel_inst_t* inst = new_korvel_inst();
    if (inst == nullptr || korvel_defsfont_add_instrument(sfont, inst) != 0) {
        delete_korvel_inst(inst);
        filewriter::print(stdout, "%s", instrument_kind::missing_owner);
        return;
    }
    places.owner_made(inst);
    owner_attributes<instrument_kind>(inst, atts);
}

// Names the reader gives the zones it makes, and the fixed name a named global zone gets.
struct zone_names {
    // Name given to a newly made global zone.
    const char* global;
    // Name passed to global_zone_attributes for a global zone carrying a name attribute.
    const char* global_attribute;
    // Name given to each ordinary zone.
    const char* zone;
};

constexpr zone_names names_of(preset_kind)
{
    return {"global zone (preset)", "Global Zone (Preset)", "preset zone"};
}

constexpr zone_names names_of(instrument_kind)
{
    return {"global zone (instrument)", "Global Zone", "zone"};
}

// A preset zone must end up linked: an empty element and a zone left without instrument are reported.
void read_link(preset_kind, korvel_defsfont_t* sfont, korvel_preset_zone_t* zone, const XML_Char** atts)
{
    // Reported, but the attributes are still passed on.
    if (atts[0] == nullptr) {
        filewriter::print(stdout, "FEHLER: Attribute für 'linstrument' dürfen nicht leer sein.");
    }
    korvel_xml::link_attributes<preset_kind>(sfont, zone, atts, false);
    // Checked after all attributes are read, so it reports a zone that no attribute linked to an
    // instrument.
    if (zone->inst == nullptr) {
        filewriter::print(stdout, "%s", preset_kind::missing_target);
    }
}

// An instrument zone without a sample is not reported here.
void read_link(instrument_kind, korvel_defsfont_t* sfont, korvel_inst_zone_t* zone, const XML_Char** atts)
{
    korvel_xml::link_attributes<instrument_kind>(sfont, zone, atts, false);
}

// The presets and the instruments pass: every preset or instrument element makes a new one, zone elements add zones
// to the current one, and the elements below a zone fill the current zone.
template <typename Kind> void XMLCALL owner_start(void* data, const XML_Char* element, const XML_Char** atts)
{
    korvel_defsfont_t* sfont = bank_of(data);
    if (sfont == nullptr) {
        return;
    }
    // Owner elements are tested first and end the handler, so they are never taken for zone
    // elements.
    if (is(element, Kind::owner)) {
        new_owner(Kind{}, sfont, atts);
        return;
    }
    const bool zone_element = is(element, Kind::global) || is(element, Kind::zone) || is(element, Kind::generator) ||
                              is(element, Kind::modulator) || is(element, Kind::link);
    // Elements with any other name are ignored in this pass.
    if (!zone_element) {
        return;
    }
    // Zone elements with no current owner are dropped.
    typename Kind::owner_t* owner = korvel_xml::current_owner<Kind>(sfont);
    if (owner == nullptr) {
        return;
    }
    constexpr zone_names names = names_of(Kind{});
    if (is(element, Kind::global)) {
        Kind::current_zone() = 0; // what follows belongs to the global zone
        if (atts[0] == nullptr) {
            return; // the form written for a preset or instrument without a global zone
        }
        // Counted only when the global zone has attributes, so the empty form costs nothing
        // against the cap.
        if (!take(counts.zones, KORVEL_XML_ZONE_LIMIT, "zones")) {
            return;
        }
        typename Kind::zone_t* zone = Kind::new_zone(names.global);
        if (zone == nullptr) {
            filewriter::print(stdout, "FEHLER: Zone darf nicht NULL sein.");
            return;
        }
        korvel_zones::set_global(owner, zone);
        global_zone_attributes(zone, atts, names.global_attribute);
        // The global zone is recorded in places under a null owner.
        places.made(static_cast<typename Kind::owner_t*>(nullptr), zone);
        return;
    }
    if (is(element, Kind::zone)) {
        if (!take(counts.zones, KORVEL_XML_ZONE_LIMIT, "zones")) {
            return;
        }
        typename Kind::zone_t* zone = Kind::new_zone(names.zone);
        if (zone == nullptr) {
            filewriter::print(stdout, "FEHLER: Zone darf nicht NULL sein.");
            return;
        }
        // Added to the owner before its attributes are read; zone_attributes sets the current zone
        // id that later child elements are looked up by.
        korvel_zones::add(owner, zone);
        zone_attributes(zone, atts, Kind::current_zone());
        places.made(owner, zone);
        return;
    }
    // Generator, modulator and link elements go to the zone places finds for the current owner and
    // zone id; the lambdas make the modulators and read the links.
    korvel_xml::zone_child<Kind>(
        places.zone(owner, Kind::current_zone()), element, atts,
        [](typename Kind::zone_t* zone, const XML_Char** a) { new_modulator(zone, a, Kind::current_modulator()); },
        [sfont](typename Kind::zone_t* zone, const XML_Char** a) { read_link(Kind{}, sfont, zone, a); });
}

} // namespace

extern "C" {

// Reads the whole file as short points: 10 bytes give 5 points, and 11 bytes also give 5, with the
// last byte unread. An empty or one-byte file, a file over KORVEL_SAMPLE_FILE_LIMIT, or one whose
// size cannot be found returns 0. On success it returns the point count, and pstart to pend span
// all the points.
unsigned int korvel_load_sample(korvel_sample_t* sample, const char* path)
{
    // Only a regular file holds points: a folder (a subpath naming only "/Sounds/") is as good as missing.
    FILE* file = filewriter::fopen_regular(path);
    if (file == nullptr) {
        filewriter::print(stdout,
                          "Soundfont Synthesizer: A wave file could not be imported, because it cannot be found:%s",
                          path);
        return 0;
    }
    // ftell gives -1 on failure, which leaves points at 0 and refuses the file.
    long bytes = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        bytes = std::ftell(file);
    }
    const long long points = bytes > 0 ? bytes / 2 : 0;
    if (points == 0 || bytes > KORVEL_SAMPLE_FILE_LIMIT || std::fseek(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        return 0;
    }
    // Old points are freed only when they came from a file. The fields are cleared before
    // allocating, so a failure leaves the sample empty rather than pointing at freed points.
    if (sample->tsource == KORVEL_SAMPLE_FILE) {
        std::free(sample->data);
    }
    sample->data = nullptr;
    sample->data_points = 0;
    sample->size = 0;
    sample->pend = 0;
    // One zero point past the end: the oscillator may read the play end itself.
    auto* data = static_cast<short*>(std::calloc(static_cast<size_t>(points) + 1, sizeof(short)));
    if (data == nullptr) {
        filewriter::print(stdout, "\nERROR: Could not allocate sample memory.");
        std::fclose(file);
        return 0;
    }
    // A short read refuses the file, and the sample stays empty.
    if (std::fread(data, sizeof(short), static_cast<size_t>(points), file) != static_cast<size_t>(points)) {
        filewriter::print(stdout, "\nERROR: While reading sample file.");
        std::free(data);
        std::fclose(file);
        return 0;
    }
    std::fclose(file);
    sample->data = data;
    sample->data_points = static_cast<unsigned int>(points);
    sample->tsource = KORVEL_SAMPLE_FILE;
    sample->size = static_cast<unsigned int>(points);
    sample->pstart = 0;
    sample->pend = sample->size;
    return sample->size;
}

// Valid needs data, with pstart < pend <= size and lstart <= lend <= pend. For example, size 100,
// pend 100 and a loop of 20 to 120 fail, because lend passes pend. This check only clears valid
// and never sets it.
void korvel_xml_check_sample(korvel_sample_t* sample)
{
    const bool inside = sample->data != nullptr && sample->pstart < sample->pend && sample->pend <= sample->size &&
                        sample->lstart <= sample->lend && sample->lend <= sample->pend;
    if (!inside) {
        sample->valid = 0;
    }
}

// Called directly rather than through run_pass, so counts and places are not reset for this pass.
int korvel_defsfont_load_soundbank_from_file(korvel_defsfont_t* sfont, const char* file)
{
    return korvel_xml::parse_file(file, sfont, soundbank_start, "File '%s' not found.", "File empty or unexpected error.");
}

int korvel_defsfont_load_samples_from_file(korvel_defsfont_t* sfont, const char* file)
{
    return run_pass(file, sfont, sample_start, "ERROR: Datei '%s' ist nicht vorhanden.",
                                  "Unerwarteter Dateifehler.");
}

int korvel_defsfont_load_instruments_from_file(korvel_defsfont_t* sfont, const char* file)
{
    return run_pass(file, sfont, owner_start<instrument_kind>, "File '%s' not found.",
                                  "File empty or unexpected error.");
}

int korvel_defsfont_load_presets_from_file(korvel_defsfont_t* sfont, const char* file)
{
    return run_pass(file, sfont, owner_start<preset_kind>, "File '%s' not found.",
                                  "File empty or unexpected error.");
}

int korvel_defsfont_load_xml(korvel_defsfont_t* sfont, const char* file)
{
    // A null bank or file, or a failed copy, returns -1 before anything in the bank changes.
    char* copy = file != nullptr ? strdup(file) : nullptr;
    if (sfont == nullptr || copy == nullptr) {
        std::free(copy);
        korvel_log(KORVEL_ERR, "Out of memory?");
        return -1;
    }
    struct stat info {};
    // The size test is skipped when stat fails, so a missing file goes on to the passes, each of
    // which has its own not-found message.
    if (::stat(file, &info) == 0 && info.st_size > KORVEL_XML_FILE_LIMIT) {
        std::free(copy);
        return korvel_log(KORVEL_ERR, "File '%s' is larger than %ld bytes.", file, KORVEL_XML_FILE_LIMIT);
    }
    // The bank's file name is replaced only after both checks pass.
    std::free(sfont->filename);
    sfont->filename = copy;
    // Samples already in the bank may share the old sample data; it is only released while none does.
    if (sfont->sample == nullptr) {
        sfont->samplesize = 0;
        korvel_sample_data_delete(sfont->sampledata);
        sfont->sampledata = nullptr;
    }
    // The passes run in this order, so the instruments pass sees the samples and the presets pass
    // sees the instruments already in the bank.
    korvel_defsfont_load_soundbank_from_file(sfont, file);
    korvel_defsfont_load_samples_from_file(sfont, file);
    print_pool_names(sfont->sample, [](void* p) -> const char* { return static_cast<korvel_sample_t*>(p)->name; });
    korvel_defsfont_load_instruments_from_file(sfont, file);
    print_pool_names(sfont->inst, [](void* p) -> const char* { return static_cast<korvel_inst_t*>(p)->name; });
    korvel_defsfont_load_presets_from_file(sfont, file);
    // Presets are printed from the bank's own preset chain rather than from a list pool.
    for (korvel_defpreset_t* p = sfont->preset; p != nullptr; p = p->next) {
        filewriter::print(stdout, "%s, ", p->name != nullptr ? p->name : "");
    }
    return 0;
}

int korvel_defsfont_import_xml(korvel_defsfont_t* sfont, const char* file)
{
    // Same as korvel_defsfont_load_xml.
    return korvel_defsfont_load_xml(sfont, file);
}

} // extern "C"
