// The scan of one track chunk as a log of its steps: the events it reads, the bytes it passes over, its end.

#include "midifile/track_scan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

std::string hex(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(value));
    return text;
}

// "+delta status data...", "meta type +payload bytes", "lost count@at +delta", "end" or "ran out@at".
std::vector<std::string> scanLog(const Bytes& chunk)
{
    midifile::track_scan scan(chunk);
    std::vector<std::string> log;
    midifile::track_event event;
    midifile::lost_bytes lost;
    for (;;) {
        const auto step = scan.next(event, lost);
        if (step == midifile::track_scan::step::end) {
            log.push_back(scan.ran_out() ? "ran out@" + std::to_string(scan.ran_out_at()) : "end");
            return log;
        }
        if (step == midifile::track_scan::step::lost) {
            log.push_back("lost " + std::to_string(lost.count) + "@" + std::to_string(lost.at) + " +" +
                          std::to_string(lost.delta_ticks));
            continue;
        }
        std::string line = "+" + std::to_string(event.delta_ticks) + " " + hex(event.status);
        if (event.status < 0xF0) {
            const int count = (event.status & 0xE0) == 0xC0 ? 1 : 2;
            for (int i = 0; i < count; ++i) line += " " + hex(event.data[static_cast<std::size_t>(i)]);
        } else {
            if (event.status == 0xFF) line += " " + hex(event.meta_type);
            line += " [" + std::to_string(event.payload.size()) + "]";
        }
        log.push_back(line + " @" + std::to_string(event.at));
    }
}

struct Case {
    const char* name;
    Bytes chunk;
    std::vector<std::string> log;
};

TEST(TrackScan, ReadsWholeEventsAndPassesOverWhatIsNoEvent)
{
    const Case cases[] = {
        {"whole events with running status",
         {0x00, 0x90, 0x3C, 0x64, 0x30, 0x3C, 0x00, 0x00, 0xF0, 0x02, 0x7E, 0xF7, 0x00, 0xFF, 0x03, 0x01, 0x41, 0x10,
          0xC1, 0x05, 0x00, 0xFF, 0x2F, 0x00},
         {"+0 90 3C 64 @0", "+48 90 3C 00 @4", "+0 F0 [2] @7", "+0 FF 03 [1] @12", "+16 C1 05 @17", "+0 FF 2F [0] @20",
          "end"}},
        // An undefined status inserted after a note: the next byte is a delta time again, and both notes play.
        {"undefined status between events",
         {0x00, 0x90, 0x3C, 0x64, 0x00, 0xF4, 0x60, 0x80, 0x3C, 0x00, 0x00, 0x90, 0x3E, 0x64},
         {"+0 90 3C 64 @0", "lost 1@5 +0", "+96 80 3C 00 @6", "+0 90 3E 64 @10", "end"}},
        // An undefined status in a note's place: the running status ends, and the note's data is passed over up to
        // the next status byte.
        {"undefined status in place of a note's",
         {0x00, 0x90, 0x3C, 0x64, 0x10, 0xF4, 0x3E, 0x64, 0x30, 0x3E, 0x00, 0x00, 0xFF, 0x2F, 0x00},
         {"+0 90 3C 64 @0", "lost 1@5 +16", "lost 5@7 +62", "+0 FF 2F [0] @12", "end"}},
        {"real-time status leaves the running status",
         {0x00, 0x90, 0x3C, 0x64, 0x00, 0xF8, 0x10, 0x3C, 0x00},
         {"+0 90 3C 64 @0", "lost 1@5 +0", "+16 90 3C 00 @6", "end"}},
        {"data with no running status", {0x00, 0x3C, 0x64, 0x10, 0x80, 0x3C, 0x00},
         {"lost 3@1 +0", "+0 80 3C 00 @4", "end"}},
        {"data with no running status to the chunk's end", {0x00, 0x3C, 0x64}, {"lost 2@1 +0", "end"}},
        // A status byte where a data byte is due starts the next message at the broken one's time.
        {"message broken by a status byte", {0x10, 0x90, 0x3C, 0xC0, 0x05, 0x00, 0x80, 0x3C, 0x00},
         {"lost 2@1 +16", "+0 C0 05 @3", "+0 80 3C 00 @5", "end"}},
        {"meta type with its top bit set", {0x00, 0xFF, 0x83, 0x01, 0x41},
         {"lost 1@1 +0", "+0 83 01 41 @2", "end"}},
        {"delta time of five bytes", {0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 0x3C, 0x64},
         {"lost 4@0 +0", "+1 90 3C 64 @4", "end"}},
        {"meta length of five bytes", {0x00, 0xFF, 0x01, 0x81, 0x81, 0x81, 0x81, 0x00, 0x00, 0xFF, 0x2F, 0x00},
         {"lost 6@1 +0", "lost 1@8 +0", "+0 FF 2F [0] @9", "end"}},
        {"meta running past the chunk's end", {0x00, 0x90, 0x3C, 0x64, 0x00, 0xFF, 0x01, 0x20, 'a'},
         {"+0 90 3C 64 @0", "ran out@4"}},
        {"sysex running past the chunk's end", {0x00, 0xF0, 0x7F, 0x01}, {"ran out@0"}},
        {"note cut in its data", {0x00, 0x90, 0x3C}, {"ran out@0"}},
        {"delta time cut", {0x00, 0x90, 0x3C, 0x64, 0x81}, {"+0 90 3C 64 @0", "ran out@4"}},
        {"empty chunk", {}, {"end"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(scanLog(c.chunk), c.log);
    }
}

// Whatever a chunk holds, the scan ends within one step per byte, never reading past the chunk.
TEST(TrackScan, EveryChunkEndsWithinOneStepPerByte)
{
    for (int value = 0; value < 256; ++value) {
        for (std::size_t at = 0; at < 8; ++at) {
            Bytes chunk = {0x00, 0x90, 0x3C, 0x64, 0x30, 0x3C, 0x00, 0x00};
            chunk[at] = static_cast<std::uint8_t>(value);
            midifile::track_scan scan(chunk);
            midifile::track_event event;
            midifile::lost_bytes lost;
            std::size_t steps = 0;
            while (scan.next(event, lost) != midifile::track_scan::step::end) {
                ASSERT_LE(++steps, chunk.size()) << value << " at " << at;
                if (event.status >= 0xF0) {
                    ASSERT_LE(event.payload.data() + event.payload.size(), chunk.data() + chunk.size());
                }
            }
        }
    }
}

} // namespace
