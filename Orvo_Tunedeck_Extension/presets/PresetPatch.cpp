/*
 * Converts a preset patch to and from a property-list dictionary, and writes it to or reads it
 * from a plist file. toDictionary writes the fixed fields, a count and one numbered "group" entry
 * per group. fromDictionary reads them back, skips unknown keys and entries of the wrong kind, and
 * rebuilds the groups from every entry whose key contains "group". loadFromFile checks in turn
 * that the path exists, is readable, parses and holds a dictionary at its root. Each failure is
 * logged and returns an invalid-file-path status before fromDictionary is reached.
 */
#include "Orvo_Tunedeck_Extension/presets/PresetPatch.h"

#include <algorithm>
#include <string_view>
#include <system_error>

#include "Orvo_Tunedeck_Extension/presets/OrvoPreset.h"
#include "Orvo_Tunedeck_Extension/presets/PresetFieldReading.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/PropertyList.h"
#include "shared/globals/Print.h"

namespace {

// The form the bytes claim to be in, for the log line of a file that does not parse.
foundation::PlistFormat claimedFormat(const std::vector<std::uint8_t>& bytes) {
    // Only the first bytes are looked at, and anything without this prefix is reported as XML, so
    // the result is just a hint for the log line.
    constexpr std::string_view kBinaryMagic = "bplist";
    // The size test comes first, so std::equal never reads past the end of a file shorter than the
    // prefix.
    const bool binary = bytes.size() >= kBinaryMagic.size() &&
                        std::equal(kBinaryMagic.begin(), kBinaryMagic.end(), bytes.begin());
    return binary ? foundation::PlistFormat::binary : foundation::PlistFormat::xml;
}

}  // namespace

// Groups are keyed by their position from 0, so a patch with two groups gets "count" 2 and the
// keys "group 0" and "group 1".
foundation::PlistDictionary PresetPatch::toDictionary() {
    foundation::PlistDictionary dictionary{
        {"version", version},
        {"type", type},
        {"manufacturer", manufacturer},
        {"subtype", subtype},
        {"number", number},
        {"name", name},
        {"data", data},
        {"count", groups.size()},
        {"link", link},
    };
    for (std::size_t position = 0; position < groups.size(); ++position) {
        dictionary.emplace("group " + std::to_string(position), groups[position]->toDictionary());
    }
    return dictionary;
}

void PresetPatch::fromDictionary(const foundation::PlistDictionary& dictionary) {
    // Only the groups are emptied first, so loading replaces them rather than appending; scalar
    // fields absent from the dictionary, or of the wrong kind, keep their previous values.
    groups.clear();
    for (const auto& [key, entry] : dictionary) {
        if (key == "version") {
            if (const auto integer = presetfields::readInteger(entry)) version = *integer;
        } else if (key == "number") {
            if (const auto integer = presetfields::readInteger(entry)) number = *integer;
        } else if (key == "type") {
            if (const auto code = presetfields::readCode(entry)) {
                type = *code;
                // With a parent, each code read is also copied into the parent's component
                // description, keeping the two in step.
                if (parent != nullptr) parent->componentDescription.componentType = *code;
            }
        } else if (key == "manufacturer") {
            if (const auto code = presetfields::readCode(entry)) {
                manufacturer = *code;
                if (parent != nullptr) parent->componentDescription.componentManufacturer = *code;
            }
        } else if (key == "subtype") {
            if (const auto code = presetfields::readCode(entry)) {
                subtype = *code;
                if (parent != nullptr) parent->componentDescription.componentSubType = *code;
            }
        } else if (key == "name") {
            if (const auto* text = entry.string()) name = *text;
        } else if (key == "link") {
            if (const auto* text = entry.string()) link = *text;
        } else if (key == "data") {
            if (const auto* bytes = entry.data()) data = *bytes;
        }
    }
    // "count" is never read back; the groups come from whatever entries entriesContaining finds
    // for "group", in the order it returns them.
    for (const auto* entry : presetfields::entriesContaining(dictionary, "group")) {
        auto group = std::make_shared<PresetGroup>();
        group->fromDictionary(*entry);
        groups.push_back(std::move(group));
    }
}

bool PresetPatch::saveToFile(const std::filesystem::path& path) {
    std::string error;
    if (!foundation::writePlistFile(path, toDictionary(), error)) {
        safeprint("OrvoPreset::saveToFile() : ERROR: Could not write the preset: " + error);
        return false;
    }
    return true;
}

foundation::OSStatus PresetPatch::loadFromFile(const std::filesystem::path& path) {
    std::error_code exists;
    // The error_code overload keeps a filesystem failure from throwing; a failed check is treated
    // the same as a missing path.
    if (!std::filesystem::exists(path, exists)) {
        safeprint("OrvoPreset::loadFromFile() : ERROR: The path " + path.string() + " does not exist.");
        return foundation::kAudioUnitErr_InvalidFilePath;
    }
    std::string error;
    // The read is bounded by kPropertyListFileByteLimit, and any read that yields no bytes is
    // reported as an invalid path.
    const auto bytes =
        foundation::readFile(path, foundation::kPropertyListFileByteLimit, error, filewriter::reading::own_store);
    if (!bytes) {
        safeprint("OrvoPreset::loadFromFile() : ERROR: The file is not readable.");
        return foundation::kAudioUnitErr_InvalidFilePath;
    }
    const auto document = foundation::readPlist(*bytes, error);
    if (!document) {
        // The guessed format is appended so a parse error on a binary file can be told from one on
        // a text file.
        safeprint("OrvoPreset::loadFromFile() : ERROR: Could not read the file '" + path.string() + "': " + error +
                  ", Format: " + foundation::plistFormatName(claimedFormat(*bytes)));
        return foundation::kAudioUnitErr_InvalidFilePath;
    }
    // A plist whose root is an array or a single value parses, but is refused here.
    const auto* dictionary = document->root.dictionary();
    if (dictionary == nullptr) {
        safeprint("OrvoPreset::loadFromFile() : ERROR: The file '" + path.string() +
                  "' does not hold a dictionary.");
        return foundation::kAudioUnitErr_InvalidFilePath;
    }
    // fromDictionary reports no failure, so a dictionary with no known keys still loads and
    // returns noErr.
    fromDictionary(*dictionary);
    return foundation::noErr;
}
