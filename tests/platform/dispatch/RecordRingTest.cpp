/*
 * Checks a ring of length-headed byte records. Each record comes back whole and in push order,
 * wherever it or its header crosses the end of the buffer. A push without room fails, is counted,
 * and leaves the stored records alone. One producer thread and one consumer thread see every
 * record in order. The helpers push a string's bytes with pushNoAlloc and pop until the ring is
 * empty.
 */
#include "platform/dispatch/RecordRing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace {

using dispatch::RecordRing;

bool push(RecordRing& ring, const std::string& text) { return ring.pushNoAlloc(text.data(), text.size()); }

std::string textOf(const std::vector<std::uint8_t>& record) {
    return {reinterpret_cast<const char*>(record.data()), record.size()};
}

std::vector<std::string> popAll(RecordRing& ring) {
    std::vector<std::string> texts;
    std::vector<std::uint8_t> record;
    while (ring.pop(record)) texts.push_back(textOf(record));
    return texts;
}

TEST(RecordRing, RecordsComeOutWholeAndInOrderWhereverTheyWrap) {
    // 16 bytes: a header and up to twelve bytes of record. The lead moves the next records across the end at
    // every place, their headers included.
    for (std::size_t lead = 0; lead <= 12; ++lead) {
        // Ten bytes of record take 14 of 20 in the next test, so the header is four bytes, and a
        // 12-byte filler fills this 16-byte ring exactly.
        RecordRing ring(16);
        const std::string filler(lead, 'f');
        ASSERT_TRUE(push(ring, filler));
        ASSERT_EQ(popAll(ring), std::vector<std::string>{filler});
        EXPECT_TRUE(push(ring, "abc")) << lead;
        EXPECT_TRUE(push(ring, "de")) << lead;
        EXPECT_EQ(popAll(ring), (std::vector<std::string>{"abc", "de"})) << lead;
    }
}

TEST(RecordRing, ARecordWithoutRoomIsDroppedWholeAndCountedAndTheNextFitsAgain) {
    RecordRing ring(20);
    EXPECT_TRUE(push(ring, "0123456789"));  // 14 of 20 bytes
    EXPECT_FALSE(push(ring, "abc"));       // needs 7
    EXPECT_TRUE(push(ring, "ab"));         // exactly the 6 left
    EXPECT_FALSE(push(ring, std::string(17, 'x')));  // never fits
    // Both failed pushes count: "abc" needed 7 of the 6 bytes left, and 17 bytes plus the header
    // is 21, more than the whole ring.
    EXPECT_EQ(ring.droppedCount(), 2u);
    EXPECT_EQ(popAll(ring), (std::vector<std::string>{"0123456789", "ab"}));
    // 16 bytes plus the 4-byte header take all 20 once the ring is empty again.
    EXPECT_TRUE(push(ring, std::string(16, 'y')));
    EXPECT_EQ(popAll(ring), std::vector<std::string>{std::string(16, 'y')});
}

TEST(RecordRing, AProducerThreadsRecordsAllArriveInOrder) {
    RecordRing ring(256);
    constexpr int kRecords = 100000;
    std::thread producer([&] {
        for (int i = 0; i < kRecords;) {
            const std::string text = std::to_string(i);
            // A full ring makes the push fail, and i stays put, so the same number is retried and
            // the order holds.
            if (push(ring, text)) ++i;
        }
    });
    std::vector<std::uint8_t> record;
    int next = 0;
    bool inOrder = true;
    while (next < kRecords) {
        if (ring.pop(record)) inOrder = inOrder && textOf(record) == std::to_string(next++);
    }
    producer.join();
    EXPECT_TRUE(inOrder);
}

}  // namespace
