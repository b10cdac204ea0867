// Binary property lists in which one object is referenced from many places, made for tests of the readers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// The binary form of {"repeated": [data, data, ...], "row": 3}: the array holds `references` one-byte references to
// one data object of dataBytes bytes (0xAB each). The file takes about dataBytes + references bytes; its values hold
// dataBytes * references bytes.
inline std::vector<std::uint8_t> repeatedDataPlist(std::size_t dataBytes, std::size_t references) {
    std::vector<std::uint8_t> bytes{'b', 'p', 'l', 'i', 's', 't', '0', '0'};
    std::vector<std::uint32_t> offsets;
    const auto bigEndian32 = [&bytes](std::size_t value) {
        for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    };
    // A marker whose count follows as a four-byte integer object.
    const auto begin = [&](std::uint8_t type, std::size_t count) {
        offsets.push_back(static_cast<std::uint32_t>(bytes.size()));
        bytes.push_back(static_cast<std::uint8_t>(type << 4 | 0x0F));
        bytes.push_back(0x12);
        bigEndian32(count);
    };
    begin(0x4, dataBytes);  // object 0
    bytes.insert(bytes.end(), dataBytes, 0xAB);
    begin(0xA, references);  // object 1
    bytes.insert(bytes.end(), references, 0);
    for (const char* key : {"repeated", "row"}) {  // objects 2 and 3
        offsets.push_back(static_cast<std::uint32_t>(bytes.size()));
        bytes.push_back(static_cast<std::uint8_t>(0x50 | std::char_traits<char>::length(key)));
        bytes.insert(bytes.end(), key, key + std::char_traits<char>::length(key));
    }
    offsets.push_back(static_cast<std::uint32_t>(bytes.size()));  // object 4: the integer 3
    bytes.insert(bytes.end(), {0x10, 3});
    offsets.push_back(static_cast<std::uint32_t>(bytes.size()));  // object 5, the root: keys 2, 3; values 1, 4
    bytes.insert(bytes.end(), {0xD2, 2, 3, 1, 4});
    const std::size_t table = bytes.size();
    for (const std::uint32_t offset : offsets) bigEndian32(offset);
    // Trailer: offset size 4, reference size 1, object count, root object 5, offset table position.
    bytes.insert(bytes.end(), {0, 0, 0, 0, 0, 0, 4, 1, 0, 0, 0, 0, 0, 0, 0, static_cast<std::uint8_t>(offsets.size()),
                               0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0});
    bigEndian32(table);
    return bytes;
}

}  // namespace testsupport
