#include "Orvo_Tunedeck/app/DocumentCopy.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "filewriter/file_writer.h"
#include "platform/foundation/FileLock.h"
#include "platform/foundation/Files.h"
#include "platform/musicsequence/MidiFileCheck.h"
#include "platform/musicsequence/MusicSequenceFile.h"
#include "platform/musicsequence/SequenceData.h"

namespace {

namespace fs = std::filesystem;

using Bytes = std::vector<std::uint8_t>;

// More songs of one name than anyone keeps: past this the copy is refused rather than searched for on and on.
constexpr int kMaxNumberedNames = 999;
// How often one name is looked at while other programs take it and let it go again.
constexpr int kLooksPerName = 4;

// "song.mid", then "song 2.mid", "song 3.mid", ...
fs::path numberedName(const fs::path& name, int number) {
    if (number == 1) return name;
    return name.stem().string() + " " + std::to_string(number) + name.extension().string();
}

// The copy already at file, if it can be read. The documents are the program's own store, rewritten by it: reading a
// copy does not make it an input of the run.
std::optional<Bytes> copyThere(const fs::path& file) {
    std::string error;
    return foundation::readFile(file, musicsequence::kMaxPayloadBytes, error, filewriter::reading::own_store);
}

// Whether bytes keep no song that can be played, not even a first part of one.
bool cannotBePlayed(const Bytes& bytes) {
    const std::optional<musicsequence::MidiFileFault> fault = musicsequence::midiDataFault(bytes);
    return fault && fault->refused;
}

// Gives bytes the name in folder where nothing has it yet: 0 (a folder that could not be flushed afterwards is said in
// the log, as every write of the documents says it), EEXIST when the name was taken meanwhile, else an error number
// with error.
int writeNew(const fs::path& folder, const fs::path& name, const Bytes& bytes, std::string& error) {
    const auto file = std::make_unique<filewriter::file>();
    int result = EIO;
    if (filewriter::begin_new(folder.c_str(), name.c_str(), *file) &&
        filewriter::write_all(*file, bytes.data(), bytes.size()))
        result = filewriter::commit_new(*file, name.c_str());
    if (result == 0) foundation::sayWriteWarning(*file);
    if (result != 0 && result != EEXIST) error = file->error;
    filewriter::abandon(*file);
    return result;
}

InputProblem notCopied(const fs::path& source, const std::string& cause) {
    return problemNaming(source, "the MIDI file '" + source.string() + "' could not be copied into the documents: " +
                                     cause);
}

}  // namespace

InputProblem midiFileProblem(const fs::path& file, const musicsequence::MidiFileFault& fault) {
    return problemNaming(file, "the MIDI file '" + file.string() + "' " + fault.text +
                                   (fault.refused ? "; it was not copied" : "; it plays as far as it is whole"));
}

SongFile readSongFile(const fs::path& source) {
    musicsequence::SongRead read = musicsequence::readSong(source, kMusicSequenceLoadSMF_ChannelsToTracks);
    return {std::move(read.bytes), std::move(read.fault)};
}

std::optional<InputProblem> copyIntoDocuments(const fs::path& source, const fs::path& folder, fs::path& copy) {
    return copyIntoDocuments(source, readSongFile(source), folder, copy);
}

namespace {

// The copy, waiting for the folder's lock at most wait (stop ends that sooner); with busy given, a lock another
// program holds ends it at once with nothing done and busy set.
std::optional<InputProblem> copyInto(const fs::path& source, const SongFile& song, const fs::path& folder,
                                     fs::path& copy, std::chrono::milliseconds wait, const std::stop_token& stop,
                                     bool* busy) {
    copy.clear();
    if (song.fault && song.fault->refused) return midiFileProblem(source, *song.fault);
    std::string error;
    for (int number = 1; number <= kMaxNumberedNames; ++number) {
        const fs::path name = numberedName(source.filename(), number);
        const fs::path target = folder / name;
        // Another program may take the name, or let it go, between a look and a write: the name is looked at again
        // then, a few times, before the next one is tried.
        for (int look = 0; look < kLooksPerName; ++look) {
            std::error_code status;
            const fs::file_status there = fs::symlink_status(target, status);
            if (!fs::exists(there)) {
                const int result = writeNew(folder, name, song.bytes, error);
                // Taken meanwhile: whoever took it wrote a temporary file and renamed it, so what is there is whole
                // and is compared like any other file of that name.
                if (result == EEXIST) continue;
                if (result != 0) return notCopied(source, error);
                copy = target;
                return std::nullopt;
            }
            if (!fs::is_regular_file(there)) break;
            const std::optional<Bytes> held = copyThere(target);
            if (!held && !fs::exists(fs::symlink_status(target, status))) continue;
            if (held && *held == song.bytes) {
                copy = target;
                return std::nullopt;
            }
            // Only a copy that keeps no song at all gives way: one cut short still plays as far as it is whole, and
            // the new song takes the next name beside it.
            if (!held || cannotBePlayed(*held)) {
                // Another program may be replacing it too: under a lock on the folder, which every program that
                // replaces a copy here takes, the copy is read once more and replaced only while it is still what
                // was read; else it is looked at anew.
                const foundation::ExclusiveLock lock = foundation::lockFolder(folder, wait, stop);
                if (busy != nullptr && lock.state() == foundation::ExclusiveLock::State::busy) {
                    *busy = true;
                    return std::nullopt;
                }
                if (!lock.held())
                    return notCopied(source, "the copy there of which nothing plays is replaced only under the "
                                             "folder's lock, but " +
                                                 lock.whyNot("the documents folder '" + folder.string() + "'"));
                if (copyThere(target) != held) continue;
                if (!foundation::writeFileAtomically(target, song.bytes, error)) return notCopied(source, error);
                copy = target;
                return std::nullopt;
            }
            break;
        }
    }
    return notCopied(source, "'" + source.filename().string() + "' and " + std::to_string(kMaxNumberedNames - 1) +
                                 " numbered names after it are taken by other files");
}

}  // namespace

std::optional<InputProblem> copyIntoDocuments(const fs::path& source, const SongFile& song, const fs::path& folder,
                                              fs::path& copy, std::stop_token stop) {
    return copyInto(source, song, folder, copy, foundation::lockWaitLimit(), stop, nullptr);
}

bool copyIntoDocumentsAtOnce(const fs::path& source, const SongFile& song, const fs::path& folder, fs::path& copy,
                             std::optional<InputProblem>& problem) {
    bool busy = false;
    problem = copyInto(source, song, folder, copy, std::chrono::milliseconds(0), {}, &busy);
    return !busy;
}
