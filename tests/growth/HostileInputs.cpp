#include "tests/growth/HostileInputs.h"

#include <algorithm>
#include <string>

#include "tools/soundbank/dls_writer.h"
#include "tools/soundbank/sf2_writer.h"

namespace growth {
namespace {

void appendBigEndian(Bytes& out, std::uint64_t value, int bytes) {
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void appendText(Bytes& out, const std::string& text) { out.insert(out.end(), text.begin(), text.end()); }

Bytes midiHeader(std::uint16_t tracks) {
    Bytes file{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1};
    appendBigEndian(file, tracks, 2);
    appendBigEndian(file, 480, 2);
    return file;
}

void appendTrack(Bytes& file, const Bytes& events) {
    appendText(file, "MTrk");
    appendBigEndian(file, events.size(), 4);
    file.insert(file.end(), events.begin(), events.end());
}

// A bank of one short looped sample, its instrument's zones left to the caller.
sf2::Bank oneSampleBank() {
    sf2::Bank bank = sf2::looped_sample_bank(sf2::looped_sample("saw", sf2::saw_wave(32, 4), 32, 60));
    bank.instruments[0].zones.clear();
    return bank;
}

dls::Bank oneWaveBank() {
    dls::Bank bank;
    dls::Wave wave;
    wave.name = "saw";
    wave.points = sf2::saw_wave(32, 4);
    bank.waves.push_back(wave);
    dls::Instrument instrument;
    instrument.name = "Many";
    bank.instruments.push_back(instrument);
    return bank;
}

// Text of count copies of unit between head and tail, count chosen so that the whole is about bytes long.
Bytes repeated(const std::string& head, const std::string& unit, const std::string& tail, std::size_t bytes) {
    Bytes out;
    out.reserve(bytes + head.size() + tail.size());
    appendText(out, head);
    while (out.size() + unit.size() + tail.size() <= bytes) appendText(out, unit);
    appendText(out, tail);
    return out;
}

// Note-ons of every key of every channel in turn, all at tick 0, then, when ended, as many note-offs (note-ons of
// velocity 0) at tick 1; running status within a channel: three bytes a note-on and three a note-off.
Bytes heldNotes(std::size_t bytes, bool ended) {
    const std::size_t notes = bytes > 64 ? (bytes - 64) / (ended ? 6 : 3) : 1;
    Bytes events;
    events.reserve(bytes);
    for (const std::uint8_t velocity : {std::uint8_t{0x40}, std::uint8_t{0}}) {
        if (velocity == 0 && !ended) break;
        for (std::size_t i = 0; i < notes; ++i) {
            const std::uint8_t key = static_cast<std::uint8_t>(i % 128);
            const std::uint8_t channel = static_cast<std::uint8_t>(i / 128 % 16);
            const std::uint8_t delta = velocity == 0 && i == 0 ? 1 : 0;
            if (key == 0) {
                events.insert(events.end(), {delta, static_cast<std::uint8_t>(0x90 | channel), key, velocity});
            } else {
                events.insert(events.end(), {delta, key, velocity});
            }
        }
    }
    events.insert(events.end(), {0x00, 0xFF, 0x2F, 0x00});
    Bytes file = midiHeader(1);
    appendTrack(file, events);
    return file;
}

}  // namespace

Bytes midiTinyEvents(std::size_t bytes) {
    Bytes events{0x00, 0x90, 0x3C, 0x40};
    for (std::uint8_t velocity = 0; events.size() + 3 + 4 + 22 <= bytes; velocity = velocity ? 0 : 0x40)
        events.insert(events.end(), {0x01, 0x3C, velocity});
    events.insert(events.end(), {0x00, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00});
    Bytes file = midiHeader(1);
    appendTrack(file, events);
    return file;
}

Bytes midiHeldNotes(std::size_t bytes) { return heldNotes(bytes, true); }

Bytes midiNotesNeverEnded(std::size_t bytes) { return heldNotes(bytes, false); }

Bytes midiTwoByteEvents(std::size_t bytes) {
    Bytes events{0x00, 0xC0, 0x00};
    for (std::uint8_t program = 1; events.size() + 2 + 4 + 22 <= bytes; program = (program + 1) & 0x7F)
        events.insert(events.end(), {0x01, program});
    events.insert(events.end(), {0x00, 0xFF, 0x2F, 0x00});
    Bytes file = midiHeader(1);
    appendTrack(file, events);
    return file;
}

namespace {

// As many tracks of `events` as fit in the bytes, at most the 65,535 the header counts.
Bytes manyTracksOf(const Bytes& events, std::size_t bytes) {
    const std::size_t tracks = std::min<std::size_t>(65535, (bytes - 14) / (8 + events.size()));
    Bytes file = midiHeader(static_cast<std::uint16_t>(tracks));
    for (std::size_t i = 0; i < tracks; ++i) appendTrack(file, events);
    return file;
}

}  // namespace

Bytes midiManyTracks(std::size_t bytes) { return manyTracksOf({0x00, 0xFF, 0x2F, 0x00}, bytes); }

Bytes midiManyOneEventTracks(std::size_t bytes) {
    return manyTracksOf({0x00, 0x90, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00}, bytes);
}

namespace {

// Zones that each link to the bank's first sample or instrument, as many as the bytes pay for: a zone costs a bag and
// its link in the file (4 bytes each), and the format counts at most 65,535 bags in a list.
void addLinkedZones(std::vector<sf2::Zone>& zones, std::size_t bytes) {
    for (std::size_t i = 0; i < std::min<std::size_t>(60000, bytes / 8); ++i) {
        sf2::Zone zone;
        zone.link = 0;
        zones.push_back(zone);
    }
}

}  // namespace

Bytes sf2ManyZones(std::size_t bytes) {
    sf2::Bank bank = oneSampleBank();
    addLinkedZones(bank.instruments[0].zones, bytes);
    return bank.bytes();
}

Bytes sf2ManyPresetZones(std::size_t bytes) {
    sf2::Bank bank = oneSampleBank();
    addLinkedZones(bank.instruments[0].zones, 8);
    addLinkedZones(bank.presets[0].zones, bytes);
    return bank.bytes();
}

Bytes sf2ManyModulators(std::size_t bytes) {
    sf2::Bank bank = oneSampleBank();
    sf2::Zone zone;
    zone.link = 0;
    // A modulator is 10 bytes; the format counts at most 65,535 in a list.
    for (std::size_t i = 0; i < std::min<std::size_t>(65534, bytes / 10); ++i)
        zone.mod({sf2::mod_source(static_cast<std::uint8_t>(1 + i % 100), true, false, false, 0), sf2::ATTENUATION,
                  static_cast<std::int16_t>(i % 960), 0, 0});
    bank.instruments[0].zones.push_back(zone);
    return bank.bytes();
}

Bytes dlsManyRegions(std::size_t bytes) {
    dls::Bank bank = oneWaveBank();
    // A region is its list, its header and its wave link: 8 + 4 + 8 + 12 + 8 + 12 bytes.
    for (std::size_t i = 0; i < bytes / 52; ++i) {
        dls::Region region;
        region.key_lo = region.key_hi = static_cast<std::uint16_t>(i % 128);
        bank.instruments[0].regions.push_back(region);
    }
    return bank.bytes();
}

Bytes dlsManyConnections(std::size_t bytes) {
    dls::Bank bank = oneWaveBank();
    dls::Region region;
    region.articulation = dls::Articulation{};
    for (std::size_t i = 0; i < bytes / 12; ++i)
        region.articulation->connections.push_back(dls::connection(0, 0x0003 /* gain */, -1.0 * (i % 96)));
    bank.instruments[0].regions.push_back(region);
    return bank.bytes();
}

Bytes xmlBankManyModulators(std::size_t bytes) {
    return repeated("<?xml version='1.0'?>\n<soundbank><instruments><instrument uid='1' name='I'><izone id='1'>",
                    "<imodulator id='1' amount='1'/>", "</izone></instrument></instruments></soundbank>\n", bytes);
}

Bytes xmlBankDeepNesting(std::size_t bytes) {
    const std::size_t depth = (bytes - 64) / 7;
    Bytes out;
    appendText(out, "<?xml version='1.0'?>\n<soundbank>");
    for (std::size_t i = 0; i < depth; ++i) appendText(out, "<a>");
    for (std::size_t i = 0; i < depth; ++i) appendText(out, "</a>");
    appendText(out, "</soundbank>\n");
    return out;
}

Bytes binaryPlistReferences(std::size_t bytes) {
    // Object 0 the array, object 1 the number after it, the offset table and the 32-byte trailer last.
    const std::size_t count = bytes - 8 - 6 - 2 - 2 * 4 - 32;
    const std::size_t number = 8 + 6 + count;
    const int offsetBytes = number > 0xFFFF ? 4 : number > 0xFF ? 2 : 1;
    Bytes list{'b', 'p', 'l', 'i', 's', 't', '0', '0', 0xAF, 0x12};
    appendBigEndian(list, count, 4);
    list.insert(list.end(), count, 0x01);
    list.insert(list.end(), {0x10, 0x05});
    const std::size_t offsets = list.size();
    appendBigEndian(list, 8, offsetBytes);
    appendBigEndian(list, number, offsetBytes);
    list.insert(list.end(), 6, 0);
    list.insert(list.end(), {static_cast<std::uint8_t>(offsetBytes), 1});
    appendBigEndian(list, 2, 8);
    appendBigEndian(list, 0, 8);
    appendBigEndian(list, offsets, 8);
    return list;
}

Bytes xmlPlistManyEntries(std::size_t bytes) {
    Bytes out;
    appendText(out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>");
    for (std::size_t i = 0; out.size() + 40 <= bytes; ++i)
        appendText(out, "<key>" + std::to_string(i) + "</key><true/>");
    appendText(out, "</dict></plist>\n");
    return out;
}

Bytes xmlPlistDeepNesting(std::size_t bytes) {
    return repeated("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">", "<array>", "</plist>\n",
                    bytes);
}

Bytes commandFileManyLines(std::size_t bytes) { return repeated("", "gain 1\n", "", bytes); }

}  // namespace growth
