#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/foundation/PlistValue.h"

namespace foundation {

// Reads the binary property-list form ("bplist00"). Refuses, with a description in error, anything that is cut,
// points outside the file, refers to itself, nests deeper than maximumDepth, holds types a property list of ours
// cannot (null, UIDs, sets) or a date outside kEarliestPlistDate..kLatestPlistDate (NaN and infinities included).
// An object referenced from several places is copied at each; the values read may take at most 16 bytes per byte of
// input, or 8 MiB when that is more, counting what the heap holds for them; a list whose references make more is
// refused before it is made, so time and memory stay in step with the input's size.
// Any thread except the render thread.
std::optional<PlistValue> readBinaryPlist(std::span<const std::uint8_t> bytes, int maximumDepth, std::string& error);

}  // namespace foundation
