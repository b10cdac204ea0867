/*
 * Turns one entry of a file listing into the MIDIFileRow data a cell shows. A directory becomes a
 * folder row, a name with a MIDI suffix a MIDI file row, and anything else an unsupported row. The
 * folder description file becomes an info row carrying its text. Icon and text offsets come from
 * the entry's indent.
 */
#include "Orvo_Tunedeck_Extension/lists/MIDIFileRow.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"

namespace {

// Only the text side is uppercased, so suffix must already be uppercase. Example: 'Song.mid' and
// 'SONG.Kar' both match.
bool endsWithUpper(std::string_view text, std::string_view suffix) {
    if (text.size() < suffix.size()) return false;
    return std::equal(suffix.begin(), suffix.end(), text.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                      [](char wanted, char c) { return std::toupper(static_cast<unsigned char>(c)) == wanted; });
}

std::string sizeText(const File& entry) { return std::to_string(entry.getFileSize()) + " bytes"; }

MIDIFileRow descriptionRow(const File& entry) {
    MIDIFileRow row;
    row.identifier = kInfoItemIdentifier;
    std::string reason;
    // Reads at most kFolderDescriptionByteLimit bytes, and the bytes go into the title as they
    // are.
    if (const auto content = foundation::readFile(entry.rootpath + "/" + entry.subpath(), kFolderDescriptionByteLimit,
                                                  reason, filewriter::reading::own_store)) {
        row.title = "Info: " + std::string(content->begin(), content->end());
    } else {
        // On a failed read the row stays an info row with an empty title.
        foundation::writeLogLine("ERROR: Could not load folder description: " + reason);
    }
    return row;
}

}  // namespace

bool isMIDIFileName(std::string_view name) {
    constexpr std::array<std::string_view, 3> suffixes{"MID", "MIDI", "KAR"};
    return std::any_of(suffixes.begin(), suffixes.end(),
                       [name](std::string_view suffix) { return endsWithUpper(name, suffix); });
}

MIDIFileRow makeMIDIFileRow(const File& entry, std::string_view mode) {
    const std::string name = entry.getFileName();
    // Only a file, not a directory, with exactly this name becomes the description row.
    if (!entry.isDirectory && name == kFolderDescriptionName) return descriptionRow(entry);

    MIDIFileRow row;
    // Example: indent 2 shifts the icon by 2 × kIndentPoints, and the text sits kTextOffsetPoints
    // beyond the icon.
    row.iconOffset = static_cast<double>(entry._indent) * kIndentPoints;
    row.textOffset = row.iconOffset + kTextOffsetPoints;
    if (entry.isDirectory) {
        row.identifier = kFolderItemIdentifier;
        row.title = name;
        // A nameless directory, the top of a list, is titled by the mode; any other mode leaves it
        // blank.
        if (name.empty()) row.title = mode == kFactoryMode ? "Factory Files" : mode == kUserMode ? "User Files" : "";
        row.detail = sizeText(entry);
        row.detailFollowsIndent = true;
    } else if (isMIDIFileName(name)) {
        row.identifier = kMIDIFileItemIdentifier;
        row.title = name;
        row.detail = sizeText(entry);
    } else {
        row.identifier = kUnsupportedItemIdentifier;
        row.title = "Unsupported File ( '" + name + "' )";
        row.detail = "This file type is not supported.";
        row.detailFollowsIndent = true;
    }
    return row;
}
