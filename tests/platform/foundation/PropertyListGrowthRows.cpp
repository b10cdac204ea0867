// The binary property-list reader's rows of the reader growth table: long lists of one-byte references to one object,
// arrays of distinct numbers and dictionaries of many keys.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/foundation/PropertyList.h"
#include "tests/platform/foundation/RepeatedObjectPlist.h"
#include "tests/support/ReaderGrowth.h"

namespace {

using foundation::PlistValue;

// Writes the low size bytes of value, most significant first; for example 0x0102 with size 4 gives
// 00 00 01 02. Higher bytes are dropped, and a size of 0 writes nothing.
void appendBigEndian(std::string& bytes, std::uint64_t value, int size) {
    for (int shift = 8 * (size - 1); shift >= 0; shift -= 8) bytes.push_back(static_cast<char>(value >> shift));
}

// A binary list of the given objects (each its encoded bytes), with four-byte offsets and references; the last object
// is the root.
std::string binaryList(const std::vector<std::string>& objects) {
    std::string bytes = "bplist00";
    std::vector<std::uint64_t> offsets;
    for (const std::string& object : objects) {
        // Offsets count from the file's start, header included, so the first object always sits at
        // 8.
        offsets.push_back(bytes.size());
        bytes += object;
    }
    // The offset table follows the last object; its position goes into the trailer.
    const std::uint64_t table = bytes.size();
    for (const std::uint64_t offset : offsets) appendBigEndian(bytes, offset, 4);
    // The trailer is written after the offset table: the two widths from the comment above, the
    // object count, the index of the root, which is always the last object, and the table's
    // position. Both callers append a container, so objects is never empty here.
    bytes += std::string(6, '\0') + "\x04\x04";
    appendBigEndian(bytes, objects.size(), 8);
    appendBigEndian(bytes, objects.size() - 1, 8);
    appendBigEndian(bytes, table, 8);
    return bytes;
}

// A container marker with its count as a four-byte integer object, then four-byte references to objects from first.
std::string container(std::uint8_t type, std::uint64_t count, const std::vector<std::uint64_t>& references) {
    // The marker's low nibble is all ones, which sends the count into the integer object that
    // follows, written in four bytes.
    std::string bytes{static_cast<char>(type << 4 | 0x0F), '\x12'};
    appendBigEndian(bytes, count, 4);
    for (const std::uint64_t reference : references) appendBigEndian(bytes, reference, 4);
    return bytes;
}

std::string distinctIntegers(std::size_t n) {
    std::vector<std::string> objects;
    std::vector<std::uint64_t> references;
    for (std::size_t i = 0; i < n; ++i) {
        // Each value is i modulo 65536 in two bytes, so past 65536 entries values repeat. Each
        // entry is still an object of its own, with its own reference.
        std::string integer{'\x11'};
        appendBigEndian(integer, i % 65536, 2);
        objects.push_back(integer);
        references.push_back(i);
    }
    // The array comes after the n integers, so it is the root, and its references 0 to n-1 point
    // at each integer once.
    objects.push_back(container(0xA, n, references));
    return binaryList(objects);
}

std::string manyKeys(std::size_t n) {
    // Object 0 is the one value that every key maps to; the test below reads it back as 7.
    std::vector<std::string> objects{std::string("\x10\x07", 2)};
    std::vector<std::uint64_t> references;
    for (std::size_t i = 0; i < n; ++i) {
        // Keys are "key" plus i in seven digits: 10'000'000 + i with the leading 1 cut off. For
        // example, i = 999 gives "10000999", then "0000999", then key0000999. The width stays at
        // seven digits while i is below 90'000'000.
        objects.push_back("\x5Akey" + std::to_string(10'000'000 + i).substr(1));
        references.push_back(i + 1);
    }
    // A dictionary's references list every key and then every value; here all n values point at
    // object 0.
    references.insert(references.end(), n, 0);
    objects.push_back(container(0xD, n, references));
    return binaryList(objects);
}

std::string oneByteReferences(std::size_t n) {
    const std::vector<std::uint8_t> bytes = testsupport::repeatedDataPlist(0, n);
    return {bytes.begin(), bytes.end()};
}

// Runs the reader for its memory use only; both the result and the error are dropped.
std::uint64_t readList(const std::string& input) {
    std::string error;
    foundation::readPlist({reinterpret_cast<const std::uint8_t*>(input.data()), input.size()}, error);
    return 0;
}

TEST(PropertyListGrowthRows, EachShapeGrowsInStepWithItsFile) {
    // The whole test is skipped where HeapPeak cannot count the heap.
    if (!testsupport::HeapPeak::available()) GTEST_SKIP() << "the heap is counted through the sanitizer allocator's hooks";
    const testsupport::ReaderGrowthRow rows[] = {
        {"binary property list, one-byte references to one object", 100'000, 2'000'000, oneByteReferences, readList},
        {"binary property list, an array of distinct integers", 100'000, 400'000, distinctIntegers, readList},
        {"binary property list, a dictionary of many keys", 50'000, 200'000, manyKeys, readList},
    };
    for (const auto& row : rows) testsupport::expectGrowsInStep(row);
}

TEST(PropertyListGrowthRows, ReferencesBeyondTheBudgetAreRefusedNamingItAndThoseWithinRead) {
    std::string error;
    const std::string small = oneByteReferences(100'000);
    // With 100,000 one-byte references the list reads within the budget, and every reference
    // becomes its own array entry.
    const auto read = foundation::readPlist({reinterpret_cast<const std::uint8_t*>(small.data()), small.size()}, error);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(read->root.find("repeated")->array()->size(), 100'000U);
    const std::string large = oneByteReferences(2'000'000);
    // With 2,000,000 references the list is refused, and the message names the budget.
    EXPECT_FALSE(foundation::readPlist({reinterpret_cast<const std::uint8_t*>(large.data()), large.size()}, error));
    EXPECT_EQ(error, "The binary property list repeats its objects into more than 32 MB of values.");
    // With 1000 keys that share one value, the dictionary reads with every key present. The last
    // key, key0000999, maps to 7.
    const std::string keys = manyKeys(1000);
    const auto dictionary = foundation::readPlist({reinterpret_cast<const std::uint8_t*>(keys.data()), keys.size()}, error);
    ASSERT_TRUE(dictionary) << error;
    ASSERT_EQ(dictionary->root.dictionary()->size(), 1000U);
    EXPECT_EQ(*dictionary->root.find("key0000999")->integer(), 7);
}

}  // namespace
