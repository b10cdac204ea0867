// MIDI bytes through the ALSA back end's coder (bytes to sequencer events and back) and, where the machine has a
// kernel sequencer, through the kernel from an output port to a virtual destination: every message comes back
// once, with exactly its own bytes.

#include "platform/midi/ALSAMIDICoder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/midi/ALSASequencerServer.h"
#include "tests/support/WaitUntil.h"

namespace {

using namespace midi;
using Bytes = std::vector<std::uint8_t>;

// F0 7D, a counting body, F7: length bytes in all.
Bytes sysexOf(std::size_t length) {
    // Each body byte is pushed only while one slot is still left for F7, so the result has exactly
    // length bytes: 5 gives F0 7D 00 01 F7. A length under 3 still gives the three bytes F0 7D F7.
    Bytes bytes{0xF0, 0x7D};
    for (std::size_t i = 0; bytes.size() + 1 < length; ++i) bytes.push_back(static_cast<std::uint8_t>(i % 128));
    bytes.push_back(0xF7);
    return bytes;
}

// With 256-byte chunks, as the first test's comment counts them, these 1,000 bytes make four
// events.
Bytes longSysex() { return sysexOf(1000); }

// Around one event's and one packet's size and up to the longest message a render event carries.
constexpr std::size_t kSysexLengths[] = {224, 255, 256, 257, 1000, 4000, 65535};

// What goes in, as packets, and the messages that must come out.
struct Traffic {
    std::vector<Bytes> packets;
    std::vector<Bytes> messages;
};

Traffic traffic() {
    const Bytes sysex = longSysex();
    // The five-byte packet uses running status for its second note-on, which must come back as a
    // message with its own 0x90. That is why this packet gives two entries in messages.
    return {{{0xC3, 0x05}, {0xD2, 0x40}, {0xE1, 0x00, 0x40}, sysex, {0x90, 0x3C, 0x64, 0x3E, 0x64}, {0xC3, 0x00}},
            {{0xC3, 0x05}, {0xD2, 0x40}, {0xE1, 0x00, 0x40}, sysex, {0x90, 0x3C, 0x64}, {0x90, 0x3E, 0x64},
             {0xC3, 0x00}}};
}

// Joins decoded packets into messages: system-exclusive parts until their 0xF7, other packets as they are.
class Reassembly {
public:
    // Decoded sysex parts have no marker but F0 at the start and F7 at the end. Bytes gather in
    // open_ until a part ends in 0xF7, and only then is the whole message kept. A non-F0 packet
    // counts as complete only while no sysex is open.
    void add(MIDIPacketList packets) {
        // In the kernel test, packets arrive from the sequencer's side while the test thread polls
        // messages(), so both take the lock.
        std::lock_guard lock(mutex_);
        for (const MIDIPacket& packet : packets) {
            const Bytes bytes(packet.data, packet.data + packet.length);
            if (open_.empty() && bytes.front() != 0xF0) {
                messages_.push_back(bytes);
                continue;
            }
            open_.insert(open_.end(), bytes.begin(), bytes.end());
            if (open_.back() == 0xF7) messages_.push_back(std::exchange(open_, {}));
        }
    }
    // Returns a copy under the lock, so a caller can compare or poll it while more packets come
    // in.
    std::vector<Bytes> messages() {
        std::lock_guard lock(mutex_);
        return messages_;
    }

private:
    std::mutex mutex_;
    Bytes open_;
    std::vector<Bytes> messages_;
};

TEST(ALSAMIDICoder, EveryMessageComesBackOnceWithItsOwnBytes) {
    std::string error;
    const auto coder = ALSAMIDICoder::make(&error);
    ASSERT_TRUE(coder) << error;
    const Traffic sent = traffic();
    Reassembly received;
    std::size_t events = 0;
    for (const Bytes& packet : sent.packets) {
        // The encoder keeps state between encode calls, as the split-packet test relies on.
        // Resetting before each packet makes every packet start a fresh message.
        coder->resetEncoder();
        ASSERT_TRUE(coder->encode(packet, [&](snd_seq_event_t& event) {
            ++events;
            if (event.type == SND_SEQ_EVENT_SYSEX) {
                EXPECT_LE(event.data.ext.len, ALSAMIDICoder::kChunkBytes);
            }
            // Each event is decoded as soon as it is made. Returning true lets encode carry on
            // with the next event.
            coder->decode(event, [&](MIDIPacketList packets) { received.add(packets); });
            return true;
        }));
    }
    EXPECT_EQ(received.messages(), sent.messages);
    // The 1,000-byte message travels as four events of at most 256 bytes.
    EXPECT_EQ(events, sent.messages.size() - 1 + 4);
}

TEST(ALSAMIDICoder, SystemExclusiveOfAnyLengthTravelsInEventsOfAtMostAChunkAndComesBackWhole) {
    std::string error;
    const auto coder = ALSAMIDICoder::make(&error);
    ASSERT_TRUE(coder) << error;
    for (const std::size_t length : kSysexLengths) {
        const Bytes sysex = sysexOf(length);
        Reassembly received;
        std::size_t events = 0;
        coder->resetEncoder();
        ASSERT_TRUE(coder->encode(sysex, [&](snd_seq_event_t& event) {
            ++events;
            EXPECT_EQ(event.type, SND_SEQ_EVENT_SYSEX);
            EXPECT_LE(event.data.ext.len, ALSAMIDICoder::kChunkBytes);
            coder->decode(event, [&](MIDIPacketList packets) { received.add(packets); });
            return true;
        }));
        EXPECT_EQ(received.messages(), std::vector<Bytes>{sysex}) << length;
        // The event count is the length divided by kChunkBytes, rounded up. With 256-byte chunks,
        // 257 bytes take 2 events and 65535 take 256.
        EXPECT_EQ(events, (length + ALSAMIDICoder::kChunkBytes - 1) / ALSAMIDICoder::kChunkBytes) << length;
    }
}

TEST(ALSAMIDICoder, ASystemExclusiveMessageContinuesAcrossPackets) {
    std::string error;
    const auto coder = ALSAMIDICoder::make(&error);
    ASSERT_TRUE(coder) << error;
    const Bytes sysex = longSysex();
    Reassembly received;
    const auto decode = [&](snd_seq_event_t& event) {
        coder->decode(event, [&](MIDIPacketList packets) { received.add(packets); });
        return true;
    };
    coder->resetEncoder();
    // The first 300 bytes end without F7, so the message stays open in both coder and Reassembly.
    // The rest, encoded by a separate call without a reset, must finish that same message and not
    // start a new one.
    coder->encode(std::span(sysex).first(300), decode);
    coder->encode(std::span(sysex).subspan(300), decode);
    EXPECT_EQ(received.messages(), std::vector<Bytes>{sysex});
}

TEST(ALSAMIDICoder, ThroughTheKernelSequencer) {
    if (::access("/dev/snd/seq", F_OK) != 0) {
        GTEST_SKIP() << "no kernel sequencer (/dev/snd/seq) on this machine: only the coder was tested";
    }
    OSStatus status = foundation::noErr;
    std::string error;
    const std::shared_ptr<MIDIServer> server = openALSASequencer(&status, &error);
    ASSERT_TRUE(server) << error;
    MIDIClientRef client = 0;
    MIDIPortRef output = 0;
    MIDIEndpointRef destination = 0;
    Reassembly received;
    ASSERT_EQ(server->clientCreate("tunedeck coder test", [](const MIDINotification&) {}, &client), 0);
    ASSERT_EQ(server->outputPortCreate(client, "out", &output), 0);
    ASSERT_EQ(server->destinationCreate(
                  client, "in", [&](MIDIPacketList packets, void*) { received.add(packets); }, &destination),
              0);
    // Each length in kSysexLengths is both sent and expected back, on top of the mixed traffic.
    Traffic sent = traffic();
    for (const std::size_t length : kSysexLengths) {
        sent.packets.push_back(sysexOf(length));
        sent.messages.push_back(sysexOf(length));
    }
    for (const Bytes& bytes : sent.packets) {
        // Sysex goes through sendSysex, which finishes on its own time. The test waits for
        // complete before sending the next message, and expects bytesToSend to have counted down
        // to zero.
        if (bytes.front() == 0xF0) {
            MIDISysexSendRequest request;
            request.destination = destination;
            request.data = bytes.data();
            request.bytesToSend = static_cast<std::uint32_t>(bytes.size());
            ASSERT_EQ(server->sendSysex(&request), 0);
            ASSERT_TRUE(testsupport::waitUntil([&] { return request.complete.load(); })) << "the sysex never completed";
            EXPECT_EQ(request.bytesToSend, 0u) << bytes.size() << " bytes went out whole";
            continue;
        }
        // Other messages go as one packet each. The running-status packet is still expected back
        // as two messages.
        MIDIPacket packet;
        packet.length = static_cast<std::uint16_t>(bytes.size());
        std::copy(bytes.begin(), bytes.end(), packet.data);
        ASSERT_EQ(server->send(output, destination, MIDIPacketList(&packet, 1)), 0);
    }
    // The result of the wait is not checked. If messages are missing after the wait, or extra or
    // out of order, the comparison below fails and shows the difference.
    testsupport::waitUntil([&] { return received.messages().size() >= sent.messages.size(); });
    EXPECT_EQ(received.messages(), sent.messages);
}

}  // namespace
