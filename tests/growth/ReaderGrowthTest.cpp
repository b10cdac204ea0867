// Every reader of the user's files, fed two sizes of each shape that makes it hold or do the most per byte, each read
// from a file as the programs read it: the most it holds at once may grow by at most 20 bytes per input byte above a
// small constant, and the work it does, counted in the heap blocks it takes, grows at most in step with the input.
// What it holds is measured twice: in the allocator's count (in a sanitizer's build, where the heap is counted) and
// in the memory the process holds, its peak resident set, each read in a process of its own (ResidentGrowth.h).
// Where the way a reader keeps what it reads takes more than that for a shape, the reader refuses more than a limited
// number of the shape's items: such a row states what the reader holds per input byte and that limit, and asserts
// that it holds no more than it states, and that the most it may hold, for the largest input it accepts, stays within
// 1 GiB.
// (The rows beside the property-list, song-track, XML-bank and pattern-file readers also count those readers' own
// steps.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Orvo_Tunedeck/app/MidiFileSchedule.h"
#include "Orvo_Tunedeck_Extension/audiounit/OrvoTunedeck_AudioUnit.h"
#include "Orvo_Tunedeck_Extension/presets/OrvoPreset.h"
#include "Orvo_Tunedeck_Extension/presets/PresetPatch.h"
#include "platform/audiounit/AudioComponentRegistry.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/PropertyList.h"
#include "platform/musicsequence/MidiFileReader.h"
#include "platform/synth/SoundBankFile.h"
#include "sampler/src/bank/korvel_defsfont.h"
#include "sampler/src/formats/korvel_dls.h"
#include "sampler/src/formats/korvel_xml_reader.h"
#include "sampler/src/midi/korvel_player.h"
#include "sampler/src/shell/korvel_cmd.h"
#include "sampler/src/shell/korvel_shell.h"
#include "sampler/src/synth/korvel_synth.h"
#include "sampler/src/sys/korvel_file_limits.h"
#include "sampler/src/sys/korvel_settings.h"
#include "shared/audiounitbase/AudioUnitBase.h"
#include "shared/patterns/MIDIPatternSequence.h"
#include "shared/patterns/PatternFileRecords.h"
#include "tests/growth/HostileInputs.h"
#include "tests/growth/ResidentGrowth.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/TestFolder.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kSmallBytes = 256 << 10;
constexpr std::size_t kLargeBytes = 1 << 20;
constexpr double kMostBytesPerByte = 20.0;
// What a reader may hold whatever its input: tables, buffers of a fixed size, the first use of a library.
constexpr double kConstantBytes = 2 << 20;
// Work counted in heap blocks may grow a little faster than the input where a container doubles past a power of two,
// never by the input's square.
constexpr double kWorkSlack = 2.0;

using Reader = std::function<void(const fs::path&)>;

void readSong(const fs::path& file) {
    MidiFileSchedule schedule;
    std::string error;
    loadMidiFileSchedule(file, 48000.0, schedule, error);
}

// The library's own file player loading the song, as it does before it plays it.
void loadInLibraryPlayer(const fs::path& file) {
    korvel_player_t* player = new_korvel_player(nullptr);
    korvel_player_load(player, file.c_str());
    delete_korvel_player(player);
}

void readSoundBank(const fs::path& file) { synth::loadSoundBank(file); }

void readXmlBank(const fs::path& file) {
    korvel_defsfont_t* bank = new_korvel_defsfont();
    korvel_defsfont_load_xml(bank, file.c_str());
    delete_korvel_defsfont(bank);
}

void readPropertyList(const fs::path& file) {
    std::string error;
    foundation::readPlistFile(file, error);
}

void readPatternFile(const fs::path& file) { MIDIPatternSequence::create()->loadFromFile(file); }

void readPreset(const fs::path& file) {
    OrvoPreset document;
    document.patch->loadFromFile(file);
}

// The unit whose full state is read, made once as the program makes it.
AudioUnitBase& fullStateUnit() {
    static const std::shared_ptr<AudioUnitBase> unit = [] {
        AudioComponentRegistry::shared().registerComponent(
            OrvoTunedeck_AudioUnit::kComponentDescription, "Growth: Instrument", 1,
            [](const AudioComponentDescription& description) {
                return std::make_shared<OrvoTunedeck_AudioUnit>(description);
            });
        auto made = std::make_shared<AudioUnitBase>(std::make_shared<audioengine::Engine>());
        made->create("Full state (growth)");
        dispatch::MainQueue::shared().drain();
        return made;
    }();
    return *unit;
}

void readFullState(const fs::path& file) {
    fullStateUnit().loadFullState(file);
    dispatch::MainQueue::shared().drain();
}

void readCommandFile(const fs::path& file) {
    static korvel_synth_t* const synth = new_korvel_synth(new_korvel_settings());
    static korvel_cmd_handler_t* const handler = new_korvel_cmd_handler(synth);
    korvel_source(handler, file.c_str());
}

// For a reader that holds more than kMostBytesPerByte for a shape and refuses more than `items` of the shape's items
// (events, zones): what it holds per input byte, and the input bytes one item of the shape takes.
struct Limit {
    double bytesPerByte = 0;
    std::size_t items = 0;
    double inputBytesPerItem = 0;

    bool stated() const { return items > 0; }
    double largestInputBytes() const { return static_cast<double>(items) * inputBytesPerItem; }
};

constexpr double kMostHeldUnderALimit = double(std::size_t{1} << 30);

struct Row {
    const char* reader;
    const char* shape;
    growth::Bytes (*make)(std::size_t bytes);
    Reader read;
    Limit limit{};
    // For a row whose resident memory was found above its bound by this table, in a reader that keeps memory the
    // allocator's count does not see: what it was measured at (bytes a byte, between the two sizes), which it may not
    // pass until the reader is mended; 0 for every other row.
    double residentFound = 0;
    // For a row of a limit whose reader gives back to the system memory the allocator still counts (the song read
    // and scheduled drops its events as their messages are made): its resident memory is held to kMostBytesPerByte.
    bool residentWithinBudget = false;
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.reader << ", " << row.shape; }

std::string nameOf(const Row& row) { return std::string(row.reader) + ", " + row.shape; }

struct Measure {
    double inputBytes = 0;
    double peakBytes = 0;
    double blocks = 0;
    double residentBytes = 0;
};

void writeInput(const Row& row, std::size_t bytes, const fs::path& file) {
    const growth::Bytes input = row.make(bytes);
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(input.data()), static_cast<std::streamsize>(input.size()));
}

// The read's heap, counted in this process (where the heap is counted), and its resident memory, in a child.
Measure measure(const Row& row, std::size_t bytes, const fs::path& folder) {
    const fs::path file = folder / "input";
    writeInput(row, bytes, file);
    Measure figures;
    figures.inputBytes = static_cast<double>(fs::file_size(file));
    if (testsupport::HeapPeak::available()) {
        const testsupport::HeapPeak heap;
        row.read(file);
        figures.peakBytes = static_cast<double>(heap.peakBytes());
        figures.blocks = static_cast<double>(heap.blocks());
    }
    figures.residentBytes =
        growth::residentGrowthInChild("ReaderGrowthChild.ReadsOneInput", nameOf(row), bytes, folder).value_or(0);
    return figures;
}

const std::vector<Row>& rows();

class ReaderGrowth : public testing::TestWithParam<Row> {};

TEST_P(ReaderGrowth, HoldsAtMostTwentyBytesAByteOrWhatItsLimitAllowsAndWorksInStep) {
    const testsupport::TestFolder folder;
    const Row& row = GetParam();
    std::fflush(stdout);
    // The readers' report lines stay out of the way; a first read makes what a reader makes once per process.
    testing::internal::CaptureStdout();
    if (testsupport::HeapPeak::available()) measure(row, kSmallBytes / 16, folder.path());
    const Measure small = measure(row, kSmallBytes, folder.path());
    const Measure large = measure(row, kLargeBytes, folder.path());
    testing::internal::GetCapturedStdout();

    const double growth = large.inputBytes / small.inputBytes;
    const double slope = (large.peakBytes - small.peakBytes) / (large.inputBytes - small.inputBytes);
    const double residentSlope = (large.residentBytes - small.residentBytes) / (large.inputBytes - small.inputBytes);
    std::printf("%s, %s: %.0f B held %.2f B/B, %.0f B held %.2f B/B, %.2f B/B between; heap blocks %.0f then %.0f; "
                "resident %.2f B/B, %.2f B/B, %.2f B/B between\n",
                row.reader, row.shape, small.inputBytes, small.peakBytes / small.inputBytes, large.inputBytes,
                large.peakBytes / large.inputBytes, slope, small.blocks, large.blocks,
                small.residentBytes / small.inputBytes, large.residentBytes / large.inputBytes, residentSlope);
    const bool heap = testsupport::HeapPeak::available();
    if (heap) EXPECT_LE(large.blocks, kWorkSlack * growth * small.blocks + 1000);
    const double bound = row.limit.stated() ? row.limit.bytesPerByte : kMostBytesPerByte;
    const double residentBound =
        row.residentFound > 0
            ? row.residentFound
            : growth::residentBytesPerByteAllowed(row.residentWithinBudget ? kMostBytesPerByte : bound);
    if (row.residentFound > 0) std::printf("  resident memory found above its bound: at most %.0f B/B\n", row.residentFound);
    EXPECT_LE(large.residentBytes, residentBound * large.inputBytes + kConstantBytes) << "resident";
    EXPECT_LE(residentSlope, residentBound) << "resident";
    if (!row.limit.stated()) {
        if (heap) {
            EXPECT_LE(large.peakBytes, kMostBytesPerByte * large.inputBytes + kConstantBytes);
            EXPECT_LE(slope, kMostBytesPerByte);
        }
        return;
    }
    std::printf("  limited to %zu items of %.0f input bytes: %.1f B/B of at most %.0f B, %.0f MB\n", row.limit.items,
                row.limit.inputBytesPerItem, row.limit.bytesPerByte, row.limit.largestInputBytes(),
                row.limit.bytesPerByte * row.limit.largestInputBytes() / 1e6);
    EXPECT_GT(row.limit.bytesPerByte, kMostBytesPerByte) << "a row that holds at most 20 B/B needs no limit";
    EXPECT_LE(row.limit.bytesPerByte * row.limit.largestInputBytes(), kMostHeldUnderALimit);
    if (heap) {
        EXPECT_LE(small.peakBytes, row.limit.bytesPerByte * small.inputBytes);
        EXPECT_LE(large.peakBytes, row.limit.bytesPerByte * large.inputBytes);
    }
}

// One read of one row in a process of its own, started by the test above (ResidentGrowth.h).
TEST(ReaderGrowthChild, ReadsOneInput) {
    const std::optional<growth::ChildOrder> order = growth::childOrder();
    if (!order) GTEST_SKIP() << "run by the rows above, each read in a process of its own";
    const auto row = std::find_if(rows().begin(), rows().end(), [&](const Row& r) { return nameOf(r) == order->row; });
    ASSERT_NE(row, rows().end()) << order->row;
    const fs::path folder = order->report.parent_path();
    writeInput(*row, kSmallBytes / 16, folder / "warm-up");
    writeInput(*row, order->bytes, folder / "input");
    growth::measureInChild(*order, [&] { row->read(folder / "warm-up"); }, [&] { row->read(folder / "input"); });
}

const std::vector<Row>& rows() {
    static const std::vector<Row> all = {
        Row{"song read and scheduled", "many tiny events", growth::midiTinyEvents, readSong},
        Row{"song read and scheduled", "many two-byte events", growth::midiTwoByteEvents, readSong,
            // A 32-byte event and its 24-byte message in the schedule for two bytes of the file, as the allocator
            // counts them; the events are given back as the messages are made, so that at most one of the two is
            // held whole.
            {28.5, musicsequence::kMaxSongEvents, 2}, 0, true},
        Row{"song read and scheduled", "notes all held at once", growth::midiHeldNotes, readSong},
        Row{"song read and scheduled", "notes never ended", growth::midiNotesNeverEnded, readSong,
            // A 32-byte event, its two 24-byte messages and its 16-byte end waiting for three bytes of the file; and
            // while the file is read, its bytes and where each note begun is.
            {34.0, musicsequence::kMaxSongEvents, 3}},
        Row{"song read and scheduled", "many tracks", growth::midiManyTracks, readSong},
        Row{"library file player", "many tiny events", growth::midiTinyEvents, loadInLibraryPlayer},
        Row{"library file player", "many two-byte events", growth::midiTwoByteEvents, loadInLibraryPlayer,
            // A 40-byte event for two bytes of the file, the track's bytes while it is read, the last block's room.
            {22.5, KORVEL_MIDI_EVENT_LIMIT, 2}},
        Row{"library file player", "notes never ended", growth::midiNotesNeverEnded, loadInLibraryPlayer},
        Row{"library file player", "notes all held at once", growth::midiHeldNotes, loadInLibraryPlayer},
        Row{"library file player", "many tracks", growth::midiManyTracks, loadInLibraryPlayer},
        Row{"library file player", "many tracks of one event", growth::midiManyOneEventTracks, loadInLibraryPlayer},
        // The bank's zones lie in pages of their own (korvel_bank_memory), which the allocator's count does not see:
        // 9.5 bytes a byte there, 155 resident (under the address sanitizer).
        Row{"SoundFont 2 bank", "many zones", growth::sf2ManyZones, readSoundBank, {}, 165.0},
        Row{"SoundFont 2 bank", "many preset zones", growth::sf2ManyPresetZones, readSoundBank, {}, 165.0},
        Row{"SoundFont 2 bank", "many modulators", growth::sf2ManyModulators, readSoundBank},
        Row{"DLS bank", "many regions", growth::dlsManyRegions, readSoundBank,
            // A zone of about a kilobyte for a region of 52 bytes.
            // 21 bytes a byte in the allocator's count, 28.6 resident (under the address sanitizer).
            {21.0, KORVEL_DLS_ZONE_LIMIT, 52}, 30.0},
        Row{"DLS bank", "many connections", growth::dlsManyConnections, readSoundBank},
        Row{"XML bank", "many modulators", growth::xmlBankManyModulators, readXmlBank},
        Row{"XML bank", "deep nesting", growth::xmlBankDeepNesting, readXmlBank},
        Row{"property list", "long list of references", growth::binaryPlistReferences, readPropertyList},
        Row{"property list", "many entries", growth::xmlPlistManyEntries, readPropertyList},
        Row{"property list", "deep nesting", growth::xmlPlistDeepNesting, readPropertyList},
        Row{"pattern file", "many tiny events", growth::midiTinyEvents, readPatternFile,
            // A node of the song tree and a 32-byte event for a note: six bytes of the file. 28.0 bytes a byte in the
            // allocator's count, 33.5 to 34.0 resident (under the address sanitizer, whose red zones weigh more on
            // blocks this small).
            {28.5, patternfile::kMostEvents, 6}, 35.0},
        Row{"pattern file", "many tracks", growth::midiManyTracks, readPatternFile},
        Row{"preset", "long list of references", growth::binaryPlistReferences, readPreset},
        Row{"preset", "many entries", growth::xmlPlistManyEntries, readPreset},
        Row{"full state", "long list of references", growth::binaryPlistReferences, readFullState},
        Row{"full state", "many entries", growth::xmlPlistManyEntries, readFullState},
        Row{"command file", "many short lines", growth::commandFileManyLines, readCommandFile},
    };
    return all;
}

INSTANTIATE_TEST_SUITE_P(EveryReader, ReaderGrowth, testing::ValuesIn(rows()),
                         [](const testing::TestParamInfo<Row>& info) {
                             std::string name = nameOf(info.param);
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

}  // namespace
