/*
 * Builds, writes and loads the generated banks for tests, and reads what the library parsed from
 * them. programSet caches each bank file's program set by file name for the life of the process.
 * writtenBank writes a bank into a folder for the running test and returns its path, and
 * LoadedBank parses that file with the DLS or SoundFont loader. The remaining functions walk the
 * parsed preset, zone and instrument chains, and one sampleNames overload lists the generated
 * program set's names in the same key order.
 */
#include "tests/tools/bankgen/generated_bank.h"

#include "sampler/src/formats/korvel_dls.h"
#include "sampler/src/bank/korvel_sf2_import.h"
#include "tests/support/ScratchRoot.h"
#include "tools/bankgen/BankFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace bankgen_test {

namespace {

std::filesystem::path scratchFolder()
{
    // One folder per running test under the scratch root's bankgen folder, so tests that write the
    // same file name keep separate copies; nothing here removes it.
    const std::filesystem::path folder = testsupport::scratchRoot() / "bankgen" / testsupport::runningTestName();
    std::filesystem::create_directories(folder);
    return folder;
}

} // namespace

const bankgen::ProgramSet& programSet(const bankgen::BankFile& file)
{
    // std::less<> lets find take the file name without building a string. References handed out
    // stay valid because later inserts do not move map entries, and nothing guards the map against
    // concurrent calls.
    static std::map<std::string, bankgen::ProgramSet, std::less<>> sets;
    auto found = sets.find(file.fileName);
    if (found == sets.end()) {
        found = sets.emplace(std::string(file.fileName), bankgen::buildProgramSet(file)).first;
    }
    return found->second;
}

std::string writtenBank(const bankgen::BankFile& file)
{
    std::filesystem::path folder = scratchFolder();
    if (!bankgen::writeBankFile(programSet(file), file, folder)) {
        // An empty path tells the caller that the write failed; LoadedBank checks for it.
        return {};
    }
    return (folder / file.fileName).string();
}

const bankgen::BankFile* bankFile(std::string_view fileName)
{
    for (const bankgen::BankFile& file : bankgen::kBankFiles) {
        if (file.fileName == fileName) {
            return &file;
        }
    }
    return nullptr;
}

LoadedBank::LoadedBank(const bankgen::BankFile& file)
{
    std::string path = writtenBank(file);
    if (path.empty()) {
        ADD_FAILURE() << "cannot write " << file.fileName;
        return;
    }
    bank = new_korvel_defsfont();
    // result keeps the loader's return code for tests to inspect, and bank stays set even when
    // loading fails.
    result = file.format == bankgen::BankFormat::dls ? korvel_dls_load(bank, path.c_str())
                                                     : korvel_defsfont_load(bank, path.c_str());
}

LoadedBank::~LoadedBank()
{
    delete_korvel_defsfont(bank);
}

korvel_defpreset_t* LoadedBank::preset(unsigned bankNumber, unsigned program) const
{
    // Linear walk of the bank's linked preset list in which the first match on both numbers wins.
    // A LoadedBank whose write failed has no bank and finds nothing.
    for (korvel_defpreset_t* p = bank != nullptr ? bank->preset : nullptr; p != nullptr; p = p->next) {
        if (p->bank == bankNumber && p->num == program) {
            return p;
        }
    }
    return nullptr;
}

std::vector<korvel_defpreset_t*> LoadedBank::presets() const
{
    std::vector<korvel_defpreset_t*> all;
    for (korvel_defpreset_t* p = bank != nullptr ? bank->preset : nullptr; p != nullptr; p = p->next) {
        all.push_back(p);
    }
    return all;
}

korvel_inst_t* instrumentOf(const korvel_defpreset_t* preset)
{
    // Only the preset's first zone is read; the instruments of any later zones are ignored.
    return preset != nullptr && preset->zone != nullptr ? preset->zone->inst : nullptr;
}

std::vector<std::string> sampleNames(const korvel_defpreset_t* preset)
{
    std::vector<std::pair<int, std::string>> zones;
    for (korvel_preset_zone_t* p = preset != nullptr ? preset->zone : nullptr; p != nullptr; p = p->next) {
        for (korvel_inst_zone_t* z = p->inst != nullptr ? p->inst->zone : nullptr; z != nullptr; z = z->next) {
            // A zone without a sample gives an empty name, so it still holds its place in the
            // list.
            zones.emplace_back(z->keylo, z->sample != nullptr ? z->sample->name : "");
        }
    }
    // Sorting the (keylo, name) pairs orders names by lowest key, then by name, as the ProgramSet
    // overload orders its regions.
    std::sort(zones.begin(), zones.end());
    std::vector<std::string> names;
    for (auto& zone : zones) {
        names.push_back(std::move(zone.second));
    }
    return names;
}

std::vector<std::string> sampleNames(const bankgen::ProgramSet& set, const bankgen::GeneratedInstrument& instrument)
{
    std::vector<std::pair<int, std::string>> regions;
    for (const bankgen::Region& region : instrument.regions) {
        // region.sample indexes set.samples, and each region's lowest key orders it the way the
        // parsed zones are ordered.
        regions.emplace_back(region.keyLo, set.samples[region.sample].name);
    }
    std::sort(regions.begin(), regions.end());
    std::vector<std::string> names;
    for (auto& region : regions) {
        names.push_back(std::move(region.second));
    }
    return names;
}

std::vector<korvel_inst_zone_t*> zonesForKey(korvel_inst_t* instrument, int key)
{
    std::vector<korvel_inst_zone_t*> zones;
    for (korvel_inst_zone_t* z = instrument != nullptr ? instrument->zone : nullptr; z != nullptr; z = z->next) {
        // Both key bounds are inclusive, and every zone covering the key is collected, not just
        // the first.
        if (z->keylo <= key && key <= z->keyhi) {
            zones.push_back(z);
        }
    }
    return zones;
}

} // namespace bankgen_test
