// Binary property lists built from a description, so that fuzzing spends its time on the shapes of the object graph
// (objects referenced from many places, nesting, large counts) rather than on finding a valid trailer. What the
// reader makes of a list must stay in step with the list's size: the run's memory limit is the check.
//
// The input is a sequence of objects, each an operation byte (taken modulo 4) followed by its arguments (missing
// bytes read as 0):
//   0: raw       length L (one byte, below 32), then L bytes copied as the object: marker and payload, any of them
//   1: filled    kind (data, ASCII or UTF-16 string), count (two bytes), fill byte: one object of count units
//   2: array     count (two bytes), first and step (one byte each): count references, first + i * step
//   3: dictionary  as array, with count keys and then count values
// References are one byte and may point anywhere, also forward or at the object itself. The last object is the root.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/foundation/PropertyList.h"

namespace {

constexpr std::size_t kMaximumObjects = 256;  // what one-byte references reach
constexpr std::size_t kMaximumListBytes = std::size_t{256} << 10;  // no object is begun past this

class Description {
public:
    Description(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool done() const { return at_ >= size_; }
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::size_t twoBytes() {
        const std::size_t high = byte();
        return high << 8 | byte();
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

void appendBigEndian(std::vector<std::uint8_t>& list, std::uint64_t value, int bytes) {
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) list.push_back(static_cast<std::uint8_t>(value >> shift));
}

// A marker of type with its count: in the low nibble when it fits, else as a two-byte integer object after it.
void appendMarker(std::vector<std::uint8_t>& list, std::uint8_t type, std::size_t count) {
    if (count < 15) {
        list.push_back(static_cast<std::uint8_t>(type << 4 | count));
        return;
    }
    list.insert(list.end(), {static_cast<std::uint8_t>(type << 4 | 0x0F), 0x11});
    appendBigEndian(list, count, 2);
}

std::vector<std::uint8_t> binaryList(Description description) {
    std::vector<std::uint8_t> list{'b', 'p', 'l', 'i', 's', 't', '0', '0'};
    std::vector<std::size_t> offsets;
    while (!description.done() && offsets.size() < kMaximumObjects && list.size() < kMaximumListBytes) {
        offsets.push_back(list.size());
        const int operation = description.byte() % 4;
        switch (operation) {
        case 0:
            for (std::size_t length = description.byte() % 32; length > 0; --length) list.push_back(description.byte());
            break;
        case 1: {
            constexpr std::uint8_t kTypes[] = {0x4, 0x5, 0x6};
            const std::uint8_t type = kTypes[description.byte() % 3];
            const std::size_t count = description.twoBytes();
            appendMarker(list, type, count);
            list.insert(list.end(), count * (type == 0x6 ? 2 : 1), description.byte());
            break;
        }
        default: {
            const bool dictionary = operation == 3;
            const std::size_t count = description.twoBytes();
            std::uint8_t reference = description.byte();
            const std::uint8_t step = description.byte();
            appendMarker(list, dictionary ? 0xD : 0xA, count);
            for (std::size_t i = 0; i < (dictionary ? 2 * count : count); ++i, reference += step) {
                list.push_back(reference);
            }
            break;
        }
        }
    }
    if (offsets.empty()) return list;
    const std::size_t table = list.size();
    for (const std::size_t offset : offsets) appendBigEndian(list, offset, 4);
    // Trailer: six unused bytes, offset size 4, reference size 1, object count, root object, offset table position.
    list.insert(list.end(), 6, 0);
    list.insert(list.end(), {4, 1});
    appendBigEndian(list, offsets.size(), 8);
    appendBigEndian(list, offsets.size() - 1, 8);
    appendBigEndian(list, table, 8);
    return list;
}

}  // namespace

// Freed memory is held back from reuse only briefly, so that the process's size follows what the reader keeps and
// the run's memory limit can sit close above it.
extern "C" const char* __asan_default_options() {
    return "quarantine_size_mb=16";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    foundation::readPlist(binaryList(Description(data, size)), error);
    return 0;
}
