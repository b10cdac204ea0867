/*
 * Builds a bank from a SoundFont 2 file in stages. sfload_file parses the file, the sample block
 * is read into memory, and one arena is reserved for every record. Samples, instruments and
 * presets are then made in that order, because instrument zones link to samples, and preset zones
 * to instruments, by their index in the file; those links are looked up in the vectors filled
 * along the way. Each record made gets a fresh uid, which is also written back into its parsed
 * header. Any failure returns -1 at once and leaves what was built so far in the bank, and
 * allocation exceptions become a logged error at the C entry point.
 */
#include "sampler/src/bank/korvel_sf2_import.h"

#include "filewriter/regular_file.h"
#include "filewriter/shown_output.h"
#include "sampler/src/bank/korvel_bank_memory.h"
#include "sampler/src/bank/korvel_sample.h"
#include "sampler/src/bank/korvel_sfload.h"
#include "sampler/src/sys/korvel_sys.h"
#include "sampler/src/sys/korvel_uid.h"

#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr int MIN_SAMPLE_POINTS = 8;

// Appends to a bank pool in constant time: a file may hold many thousands of records.
class pool_appender {
public:
    // Finds the tail once at construction, so each append links after it instead of walking the
    // whole list.
    explicit pool_appender(korvel_list_t*& head) : head_(head), last_(korvel_list_last(head)) {}

    bool append(void* data)
    {
        // With no tail, the call starts a new list and returns its cell; otherwise the new cell is
        // the one linked after the old tail. A null cell in either case means the append failed.
        korvel_list_t* grown = korvel_list_append(last_, data);
        korvel_list_t* cell = last_ == nullptr ? grown : last_->next;
        if (cell == nullptr) {
            return false;
        }
        // The head reference is written only on the first append into an empty pool.
        if (last_ == nullptr) {
            head_ = cell;
        }
        last_ = cell;
        return true;
    }

private:
    korvel_list_t*& head_;
    korvel_list_t* last_;
};

// The records made from the file, by their index in it: zones link through these.
struct imported {
    // Indexed by file position, including samples marked invalid, so a zone's link reaches the
    // same record the file refers to.
    std::vector<korvel_sample_t*> samples;
    std::vector<korvel_inst_t*> instruments;
};

bool load_sampledata(korvel_defsfont_t* sfont)
{
    // A file without sample data needs no read and counts as success.
    if (sfont->samplesize == 0) {
        return true;
    }
    std::FILE* f = filewriter::fopen_regular(sfont->filename);
    if (f == nullptr) {
        korvel_log(KORVEL_ERR, "Can't open soundfont file");
        return false;
    }
    bool ok = false;
    // The whole block is read by one fread starting at samplepos, and the file is closed on every
    // path, whether the read succeeds or not.
    if (std::fseek(f, static_cast<long>(sfont->samplepos), SEEK_SET) != 0) {
        filewriter::print(stderr, "error: %s\n", std::strerror(errno));
        korvel_log(KORVEL_ERR, "Failed to seek position in data file");
    } else if ((sfont->sampledata = korvel_sample_data_new(sfont->samplesize)) == nullptr) {
        korvel_log(KORVEL_ERR, "Out of memory");
    } else if (std::fread(sfont->sampledata, sfont->samplesize, 1, f) != 1) {
        korvel_log(KORVEL_ERR, "Failed to read sample data");
    } else {
        ok = true;
    }
    std::fclose(f);
    return ok;
}

// A sample can play when it has points and its loop lies inside its play span.
bool playable(const korvel_sample_t* s)
{
    // The loop end may reach one point past the play end. For example, pstart 100, pend 600,
    // lstart 200 and lend 601 passes, while lstart 600 with lend 600 fails because the loop would
    // be empty.
    return s->data != nullptr && s->pend > s->pstart && s->lstart >= s->pstart && s->lstart < s->lend &&
           s->lend <= s->pend + 1;
}

bool import_samples(korvel_defsfont_t* sfont, sfont_data_t& sf, imported& made)
{
    pool_appender pool(sfont->sample);
    for (sfont_sample_t& header : sf.sample) {
        header.uid = generate_sample_uid();
        korvel_sample_t* sample = new_korvel_sample_in(*sfont->arena);
        if (sample == nullptr) {
            return false;
        }
        sample->uid = header.uid;
        korvel_sample_set_name(sample, header.name);
        // Every sample points into the one shared block; data_points counts two-byte points, so a
        // 2000-byte block gives 1000.
        sample->data = sfont->sampledata;
        sample->data_points = sfont->samplesize / 2;
        sample->pstart = header.start;
        // The header's end is used as a length from start: start 1000 with end 500 gives pend 1500
        // and size 500, and the loop points are offset from start the same way.
        sample->pend = header.start + header.end;
        sample->lstart = header.start + header.loopstart;
        sample->lend = header.start + header.loopend;
        sample->size = header.end;
        sample->rate = header.samplerate;
        sample->pitch = header.origpitch;
        sample->adjust = header.pitchadj;
        sample->type = header.sampletype;
        // A rejected sample is still appended and recorded, so file indices stay aligned; only its
        // valid flag is cleared. A disabled header is dropped without a warning, and the check end
        // + 1 < 8 rejects any end of 6 or less.
        if (korvel_sample_in_rom(sample)) {
            korvel_log(KORVEL_WARN, "Ignoring sample %s: can't use ROM samples", header.name);
            sample->valid = 0;
        } else if (header.disabled || header.end + 1 < MIN_SAMPLE_POINTS) {
            if (!header.disabled) {
                korvel_log(KORVEL_WARN, "Ignoring sample %s: too few sample data points", header.name);
            }
            sample->valid = 0;
        } else if (!playable(sample)) {
            sample->valid = 0;
        }
        if (!pool.append(sample)) {
            // The sample is deleted here because nothing else refers to it yet.
            delete_korvel_sample(sample);
            return false;
        }
        made.samples.push_back(sample);
        korvel_voice_optimize_sample(sample);
    }
    return true;
}

// Bit 7 selects a controller source, bit 8 the negative direction and bit 9 bipolar, and bits 10
// and up give the curve, 0 to 3. For example, 0x0502 is index 2 with a negative, concave curve. A
// curve above 3 sets bad_type and adds no curve flag.
unsigned char source_flags(uint16_t source, bool& bad_type)
{
    unsigned char flags = 0;
    if (source & 0x80) {
        flags |= KORVEL_MOD_CC;
    }
    if (source & 0x100) {
        flags |= KORVEL_MOD_NEGATIVE;
    }
    if (source & 0x200) {
        flags |= KORVEL_MOD_BIPOLAR;
    }
    switch (source >> 10) {
    case 0:
        break;
    case 1:
        flags |= KORVEL_MOD_CONCAVE;
        break;
    case 2:
        flags |= KORVEL_MOD_CONVEX;
        break;
    case 3:
        flags |= KORVEL_MOD_SWITCH;
        break;
    default:
        bad_type = true;
    }
    return flags;
}

korvel_mod_t* convert_modulator(const sfont_mod_t& in)
{
    korvel_mod_t* mod = korvel_mod_new();
    if (mod == nullptr) {
        return nullptr;
    }
    bool bad_type = false;
    mod->id = -1;
    // The low 7 bits hold the source index; the flags come from the higher bits.
    mod->src1 = in.src & 127;
    mod->flags1 = source_flags(in.src, bad_type);
    mod->src2 = in.amtsrc & 127;
    mod->flags2 = source_flags(in.amtsrc, bad_type);
    mod->dest = static_cast<unsigned char>(in.dest);
    mod->amount = in.amount;
    // Both sources share one bad_type, so an unknown curve on either, or any nonzero transform,
    // keeps the modulator but sets its amount to 0 so that it adds nothing.
    if (bad_type || in.trans != 0) {
        mod->amount = 0.0;
    }
    return mod;
}

// Fills a bank zone from a file zone: ranges, generators and modulators. The link is the caller's.
template <typename Zone>
bool import_zone(Zone* zone, const sfont_data_t& sf, const sfont_zone_t& in)
{
    for (const sfont_gen_t& g : sf.gens(in)) {
        // Key and velocity ranges go to the zone's own fields, not to the generator array; any
        // other generator at or past GEN_LAST is dropped.
        if (g.oper == GEN_KEYRANGE) {
            zone->keylo = g.lo();
            zone->keyhi = g.hi();
        } else if (g.oper == GEN_VELRANGE) {
            zone->vello = g.lo();
            zone->velhi = g.hi();
        } else if (g.oper < GEN_LAST) {
            zone->gen[g.oper].val = g.amount;
            zone->gen[g.oper].flags = GEN_SET;
        }
    }
    // The tail pointer keeps file order without walking the chain, and the last modulator's next
    // stays null from korvel_mod_new.
    korvel_mod_t** tail = &zone->mod;
    for (const sfont_mod_t& m : sf.mods(in)) {
        if (m.dest >= GEN_LAST) {
            continue; // linked modulators and unknown destinations address no generator
        }
        korvel_mod_t* mod = convert_modulator(m);
        if (mod == nullptr) {
            return false;
        }
        *tail = mod;
        tail = &mod->next;
    }
    return true;
}

void number_modulators(korvel_mod_t* mod)
{
    // Numbering restarts at 1 for each chain.
    for (int id = 1; mod != nullptr; mod = mod->next, id++) {
        mod->id = id;
    }
}

// Zones get the numbers 1, 2, ... in list order, and the modulators of each zone, the global zone's too, the same
// within their zone: an edit finds a modulator by its number, so no two of one zone may share one.
template <typename Owner>
void number_zones(Owner* owner)
{
    // The global zone itself gets no zone id here, because find_zone reaches it by id 0; only its
    // modulators are numbered.
    if (owner->global_zone != nullptr) {
        number_modulators(owner->global_zone->mod);
    }
    int id = 1;
    for (auto* zone = owner->zone; zone != nullptr; zone = zone->next, id++) {
        zone->id = id;
        number_modulators(zone->mod);
    }
}

std::string zone_name(const char* owner, size_t n)
{
    // For an owner named Piano and n = 1, the result is Piano/1.
    return std::string(owner) + "/" + std::to_string(n);
}

bool import_instruments(korvel_defsfont_t* sfont, sfont_data_t& sf, imported& made)
{
    pool_appender pool(sfont->inst);
    for (sfont_inst_t& header : sf.inst) {
        header.uid = generate_instrument_uid();
        korvel_inst_t* inst = new_korvel_inst_in(*sfont->arena);
        if (inst == nullptr) {
            return false;
        }
        inst->uid = header.uid;
        // An empty name becomes Untitled, and the zone names below are built from the stored name.
        korvel_inst_set_name(inst, header.name[0] != '\0' ? header.name : "Untitled");
        if (!pool.append(inst)) {
            delete_korvel_inst(inst);
            return false;
        }
        made.instruments.push_back(inst);
        for (size_t n = 0; n < header.zone.size(); n++) {
            const sfont_zone_t& in = header.zone[n];
            korvel_inst_zone_t* zone = new_korvel_inst_zone_in(*sfont->arena, zone_name(inst->name, n + 1).c_str());
            if (zone == nullptr) {
                return false;
            }
            // Only a first zone with a negative link becomes the global zone; every other zone
            // uses its link directly as an index into made.samples.
            if (n == 0 && in.link < 0) {
                korvel_inst_set_global_zone(inst, zone);
            } else {
                korvel_inst_add_zone(inst, zone);
                zone->sample = made.samples[static_cast<size_t>(in.link)];
            }
            if (!import_zone(zone, sf, in)) {
                return false;
            }
        }
        // Numbering runs after all zones are in place, so the ids follow the final list order.
        number_zones(inst);
    }
    return true;
}

bool import_presets(korvel_defsfont_t* sfont, sfont_data_t& sf, const imported& made)
{
    for (sfont_preset_t& header : sf.preset) {
        header.uid = generate_preset_uid();
        korvel_defpreset_t* preset = new_korvel_defpreset_in(*sfont->arena, sfont);
        if (preset == nullptr) {
            return false;
        }
        preset->uid = header.uid;
        // An empty name is replaced by one built from the bank and the program number, and
        // snprintf cuts it to fit the 64-byte buffer.
        if (header.name[0] != '\0') {
            korvel_defpreset_set_name(preset, header.name);
        } else {
            char name[64];
            std::snprintf(name, sizeof name, "Preset Bank %d, Preset %d", header.bank, header.prenum);
            korvel_defpreset_set_name(preset, name);
        }
        preset->bank = header.bank;
        preset->num = header.prenum;
        // The preset is added to the bank before its zones exist, so a failure below leaves it
        // listed with only the zones built so far.
        korvel_defsfont_add_preset(sfont, preset);
        for (size_t n = 0; n < header.zone.size(); n++) {
            const sfont_zone_t& in = header.zone[n];
            korvel_preset_zone_t* zone =
                new_korvel_preset_zone_in(*sfont->arena, zone_name(preset->name, n + 1).c_str());
            if (zone == nullptr) {
                return false;
            }
            // Instruments follow the same global-zone rule, except that here the link indexes
            // made.instruments.
            if (n == 0 && in.link < 0) {
                korvel_defpreset_set_global_zone(preset, zone);
            } else {
                korvel_defpreset_add_zone(preset, zone);
                zone->inst = made.instruments[static_cast<size_t>(in.link)];
            }
            if (!import_zone(zone, sf, in)) {
                return false;
            }
        }
        number_zones(preset);
    }
    return true;
}

// One arena holds every sample, instrument, preset and zone of the file, so their pages come present in one mapping.
bool make_arena(korvel_defsfont_t* sfont, const sfont_data_t& sf)
{
    // Each record is counted with one alignment of slack so that padding between objects still
    // fits. For example, 10 samples add 10 × (sizeof(korvel_sample_t) + alignment) bytes.
    constexpr size_t slack = korvel_bank_arena::alignment;
    size_t bytes = sf.sample.size() * (sizeof(korvel_sample_t) + slack) +
                   sf.inst.size() * (sizeof(korvel_inst_t) + slack) +
                   sf.preset.size() * (sizeof(korvel_defpreset_t) + slack);
    for (const sfont_inst_t& inst : sf.inst) {
        bytes += inst.zone.size() * (sizeof(korvel_inst_zone_t) + slack);
    }
    for (const sfont_preset_t& preset : sf.preset) {
        bytes += preset.zone.size() * (sizeof(korvel_preset_zone_t) + slack);
    }
    // An existing arena is reused. A new one comes from plain new, and korvel_defsfont_load
    // catches its bad_alloc.
    if (sfont->arena == nullptr) {
        sfont->arena = new korvel_bank_arena;
    }
    if (!sfont->arena->reserve(bytes)) {
        korvel_log(KORVEL_ERR, "Out of memory");
        return false;
    }
    return true;
}

int load(korvel_defsfont_t* sfont, const char* file)
{
    // The name is copied first because load_sampledata reopens the file by this name.
    sfont->filename = strdup(file);
    if (sfont->filename == nullptr) {
        // Error returns pass on the value that korvel_log returns.
        return korvel_log(KORVEL_ERR, "Out of memory");
    }
    std::unique_ptr<sfont_data_t> sf = sfload_file(file);
    if (sf == nullptr) {
        return korvel_log(KORVEL_ERR, "Couldn't load soundfont file");
    }
    sfont->samplepos = sf->samplepos;
    sfont->samplesize = sf->samplesize;
    imported made;
    // The short-circuit order is required: samples point into the sample data, every record is
    // placed in the arena, and each later stage indexes the vectors that earlier stages filled.
    if (!load_sampledata(sfont) || !make_arena(sfont, *sf) || !import_samples(sfont, *sf, made) ||
        !import_instruments(sfont, *sf, made) || !import_presets(sfont, *sf, made)) {
        return -1;
    }
    filewriter::print(stdout,
                      "Soundfont Synthesizer: Die Datenstrukturen für einen Soundfont wurden initialisiert. \n");
    return 0;
}

} // namespace

extern "C" {

int korvel_defsfont_load(korvel_defsfont_t* sfont, const char* file)
{
    // Catches std::bad_alloc from strings, vectors or the arena and turns it into a logged error,
    // so no exception passes through the C interface.
    try {
        return load(sfont, file);
    } catch (const std::bad_alloc&) {
        return korvel_log(KORVEL_ERR, "Out of memory");
    }
}

int korvel_defsfont_import_sf2(korvel_defsfont_t* sfont, const char* file)
{
    return korvel_defsfont_load(sfont, file);
}

} // extern "C"
