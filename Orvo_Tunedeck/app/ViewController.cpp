/*
 * Carries out the hub's work. At load it records itself as current, registers with the MIDI
 * connection, finds the folders, copies default.mid in, builds the engine and observes open
 * requests. Picked files, open requests and songs read by a caller all go through bringIn. bringIn
 * copies on the main queue when nothing waits and the file is quick; otherwise the file worker
 * copies it, and copiesWaiting_ counts the waits. A sound-set row reaches the instrument in one of
 * two ways. chooseSoundset writes a parameter and reads the outcome at once. requestBank sets a
 * request property whose done arrives later. Both turn the instrument's SoundBankLoad into a
 * SoundsetRefusal through loadRefusal.
 */
#include "Orvo_Tunedeck/app/ViewController.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "Orvo_Tunedeck/app/DocumentCopy.h"
#include "Orvo_Tunedeck/app/ProgramMessages.h"
#include "Orvo_Tunedeck/midi/MIDIConnection.h"
#include "platform/audiounit/AUUnitProperties.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Folders.h"
#include "shared/audiounitbase/SoundBankLoad.h"
#include "shared/globals/FileWork.h"
#include "shared/globals/Print.h"

namespace {

// Set by viewDidLoad. The destructor clears it only while it still points at that instance, so a
// newer controller's registration survives an older one's destruction.
ViewController* current = nullptr;

// Each byte goes to toupper as unsigned char, so bytes above 127 are non-negative as toupper
// requires. Used to compare extensions without regard to case, e.g. ".Mid" becomes ".MID".
std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

// Joins the paths for the log, e.g. {a.mid, b.kar} gives "[a.mid, b.kar]" and an empty list gives
// "[]".
std::string describe(const std::vector<std::filesystem::path>& urls) {
    std::string text = "[";
    for (size_t i = 0; i < urls.size(); ++i) text += (i ? ", " : "") + urls[i].string();
    return text + "]";
}

// Why the sound set's bank is not what the instrument plays, as the instrument reports its last bank load; none
// when it is (or there is no instrument yet, or it does not tell).
std::optional<SoundsetRefusal> loadRefusal(const SoundBankLoad& load, int64_t row) {
    if (load.status == foundation::noErr) return std::nullopt;
    // Any status other than noErr and file-not-found is told as damaged or unreadable content;
    // file-not-found is split further below.
    if (load.status != foundation::kAudio_FileNotFoundError)
        return SoundsetRefusal{row, load.bank,
                               "could not be loaded: its content is damaged or of a kind this program does not read"};
    // The instrument counts a bank whose name cannot be looked up as missing; the line says which it was.
    std::error_code error;
    // exists sets error only when the name could not be looked up. A name that looked up fine is
    // reported as missing whether or not it exists, and a failed lookup gets the platform's reason
    // instead.
    const bool lookedUp = std::filesystem::exists(load.bank, error) || !error;
    return SoundsetRefusal{row, load.bank, lookedUp ? "is missing" : foundation::lookupFailure(error)};
}

// Reads the instrument's last bank load through the global property. No instrument, or a failed
// property read, yields no refusal, so an instrument that does not tell is taken as playing.
std::optional<SoundsetRefusal> bankRefusal(const std::shared_ptr<AUAudioUnit>& instrument, int64_t row) {
    SoundBankLoad load;
    if (!instrument ||
        instrument->getProperty(kSoundBankLoadProperty, kAudioUnitScope_Global, 0, &load, sizeof load) !=
            foundation::noErr)
        return std::nullopt;
    return loadRefusal(load, row);
}

// True when there is no refusal; otherwise false, with error naming the bank by its whole path and why.
bool noRefusal(const std::optional<SoundsetRefusal>& refusal, std::string& error) {
    if (refusal) error = refusal->text(true);
    return !refusal;
}

}  // namespace

ViewController* currentViewController() { return current; }

// E.g. bank /b/x.sf2, row 3 and reason "is missing" give "the sound bank '/b/x.sf2' of sound set 3
// is missing", or 'x.sf2' without the whole path.
std::string SoundsetRefusal::text(bool wholePath) const {
    return "the sound bank '" + (wholePath ? bank : bank.filename()).string() + "' of sound set " +
           std::to_string(row) + " " + reason;
}

// Removes the open-in observer, whose callback captures this, and clears the engine's delegate, so
// neither calls into a destroyed controller. An observer id of 0 means viewDidLoad never
// registered one.
ViewController::~ViewController() {
    if (openInObserver_ != 0) NotificationCenter::defaultCenter().removeObserver(openInObserver_);
    if (player) player->delegate = nullptr;
    if (current == this) current = nullptr;
}

// shared_from_this needs this to be owned by a shared_ptr already. getDirectories must come first:
// it fills resourcesPath and documentsPath, which provideDefaultDocuments and bringIn read.
void ViewController::viewDidLoad(std::unique_ptr<audioengine::AudioOutput> output) {
    current = this;
    MIDIConnection::shared().setDelegate(shared_from_this());
    getDirectories();
    provideDefaultDocuments();
    player = AudioEngine::create(std::move(output));
    player->delegate = this;
    openInObserver_ = NotificationCenter::defaultCenter().addObserver(
        kOpenInNotification, [this](const std::optional<NotificationUserInfo>& userInfo) { onOpenIn(userInfo); });
}

// Leaves resourcesPath empty when no resources folder is found. Leaves documentsPath empty when
// the documents folder is unknown or cannot be made; in the latter case documentsFolder_ still
// holds its place for bringIn's message.
void ViewController::getDirectories() {
    safeprint("viewController:getDirectories() : Initialization, enumerating the apps accessible folders.");
    const auto resources = foundation::resourcesFolder();
    if (!resources) {
        safeprint("ViewController::getDirectories() : Resources folder is nil.");
        reportWarning("the program's resources (default.mid, the sound banks) are missing: " +
                      foundation::resourcesSearchText());
        return;
    }
    resourcesPath = resources->string();
    safeprint("viewController:getDirectories() : The app's resources path is: " + resourcesPath);
    const auto documents = foundation::documentsFolder(foundation::kApplicationDeliverable);
    if (!documents) {
        safeprint("viewController:getDirectories() : Documents directory is nil.");
        const std::string text = "there is no documents folder (no home folder is known); no MIDI file can be brought in";
        reportFileProblem({text, text});
        return;
    }
    documentsFolder_ = *documents;
    std::error_code error;
    // The comma operator runs create_directories and then tests error. An existing folder sets no
    // error, so only a failure to make it stops here.
    if (std::filesystem::create_directories(*documents, error), error) {
        const std::string text = "the documents folder '" + documents->string() +
                                 "' could not be made: " + error.message() + "; no MIDI file can be brought in";
        reportFileProblem({text, text});
        return;
    }
    documentsPath = documents->string();
    safeprint("viewController:getDirectories() : The app's documents path is: " + documentsPath);
}

void ViewController::provideDefaultDocuments() {
    // With an empty resourcesPath this path would be relative to the working folder, which is why
    // the next check tests resourcesPath first.
    const std::filesystem::path source = std::filesystem::path(resourcesPath) / "default.mid";
    if (resourcesPath.empty() || !std::filesystem::is_regular_file(source)) {
        safeprint("ViewController::provideDefaultDocuments(): ERROR: Missing resource file 'default.mid'.");
        return;
    }
    if (documentsPath.empty()) {
        safeprint("ViewController::provideDefaultDocuments(): ERROR: Could not provide default file: "
                  "no documents folder");
        return;
    }
    // An existing default.mid in the documents is never replaced.
    if (std::filesystem::exists(std::filesystem::path(documentsPath) / "default.mid")) {
        safeprint("ViewController::provideDefaultDocuments(): The default document already existed.");
        return;
    }
    // Passing no song makes bringIn read the file itself.
    bringIn(source, nullptr, "ViewController::provideDefaultDocuments()");
}

void ViewController::documentPicker(const std::vector<std::filesystem::path>& urls) {
    safeprint("ViewController::documentPicker : " + describe(urls));
    if (urls.empty()) {
        safeprint("ViewController::documentPicker : ERROR: The URLs array was empty.");
        return;
    }
    for (const std::filesystem::path& url : urls) {
        if (std::filesystem::is_directory(url)) {
            safeprint("ViewController::documentPicker : WARNING: Subfolders are not supported. Skipping.");
            continue;
        }
        // Only the extension is compared, upper-cased. "song.Kar" passes, and a name with no
        // extension gives an empty string and is skipped.
        const std::string extension = upper(url.extension().string());
        if (extension != ".MID" && extension != ".MIDI" && extension != ".KAR") {
            safeprint("ViewController::documentPicker : WARNING: The file type is not supported. Skipping.");
            continue;
        }
        bringIn(url, nullptr, "ViewController::documentPicker :");
    }
}

void ViewController::documentPicker(const std::filesystem::path& url) {
    safeprint("ViewController::documentPicker:  " + url.string());
    // Goes through the list form so a single file gets the same folder and extension checks.
    documentPicker(std::vector<std::filesystem::path>{url});
}

void ViewController::documentPickerWasCancelled() {
    safeprint("ViewController::documentPickerWasCancelled : The document picker was canceled.");
}

void ViewController::onOpenIn(const std::optional<NotificationUserInfo>& userInfo) {
    // A view lays its subviews out whenever it is given a frame.
    if (const auto shown = view.lock()) shown->setFrame(shown->frame());
    if (!userInfo) {
        safeprint("viewConroller::onOpenIn(): ERROR: Userinfo is nil.");
        return;
    }
    // A notification without a "url" entry is dropped without a log line, unlike a missing
    // userInfo.
    const auto entry = userInfo->find("url");
    if (entry == userInfo->end()) return;
    const std::filesystem::path& url = entry->second;
    safeprint("viewConroller::onOpenIn(): " + url.string());
    bringIn(url, nullptr, "ViewController::onOpenIn():");
}

void ViewController::bringInRead(const std::filesystem::path& file, std::shared_ptr<const SongFile> song) {
    bringIn(file, std::move(song), "ViewController::bringInRead():");
}

void ViewController::bringIn(const std::filesystem::path& file, std::shared_ptr<const SongFile> read,
                             const std::string& caller) {
    // Without a documents path nothing is copied or counted in copiesWaiting_. The message names
    // the intended folder when getDirectories knew it.
    if (documentsPath.empty()) {
        const std::string folder = documentsFolder_.empty() ? "" : " '" + documentsFolder_.string() + "'";
        reportFileProblem(problemNaming(file, "the MIDI file '" + file.string() + "' was not copied: the documents folder" +
                                       folder + " is not there"));
        return;
    }
    // The outcome of one copy, made on whichever side ran it and handed to done.
    struct Copied {
        std::optional<InputProblem> problem;
        std::filesystem::path copy;
        // What is lost of a file cut short that was read here and brought in all the same.
        std::optional<InputProblem> cutShort;
    };
    // What is lost of a file cut short is said here only when it was read here: a caller that read it says it.
    const auto sayCutShort = [file, readHere = !read](Copied& copied, const SongFile& song) {
        // A cut-short fault is added only when the copy itself succeeded; a failed copy reports
        // its own problem instead.
        if (readHere && !copied.problem && song.fault) copied.cutShort = midiFileProblem(file, *song.fault);
    };
    const std::filesystem::path folder(documentsPath);
    // done holds a weak pointer, so a controller destroyed while the worker copies is not touched.
    // file and caller are captured by value for the log.
    auto done = [weak = weak_from_this(), file, caller](const Copied& copied) {
        const auto self = weak.lock();
        if (!self) return;
        // Lowered before reporting, so isCopyingFile is already false for the last copy when
        // onFileProblem runs.
        --self->copiesWaiting_;
        if (copied.cutShort) self->reportFileProblem(*copied.cutShort);
        if (copied.problem) {
            self->reportFileProblem(*copied.problem);
        } else if (copied.copy.filename() != file.filename()) {
            safeprint(caller + " Another file has the name '" + file.filename().string() + "': copied as '" +
                      copied.copy.filename().string() + "'.");
        } else {
            safeprint(caller + " The file is in the documents: file://" + copied.copy.string());
        }
    };
    // Copies keep the order they were asked for in: once one waits for the file worker, the next ones do too. The
    // main queue never waits for the documents folder's lock: a quick copy that would is handed to the worker, with
    // the bytes read.
    ++copiesWaiting_;
    // Worked case: with one copy still on the worker, copiesWaiting_ becomes 2 here, so this copy
    // also goes to the worker and finishes after it. Only with nothing waiting and isQuick true is
    // the copy tried at once.
    if (copiesWaiting_ == 1 && filework::isQuick(file)) {
        // Read once and shared, so a copy that falls through to the worker reuses these bytes
        // instead of reading the file again.
        if (!read) read = std::make_shared<const SongFile>(readSongFile(file));
        Copied copied;
        // On false the code falls through to the worker with read already filled. The counter
        // stays raised until done runs there.
        if (copyIntoDocumentsAtOnce(file, *read, folder, copied.copy, copied.problem)) {
            sayCutShort(copied, *read);
            done(copied);
            return;
        }
    }
    filework::run(
        false,
        [file, read = std::move(read), folder, sayCutShort] {
            Copied copied;
            // song stays empty when bytes were passed in; bytes refers to whichever holds the
            // content. The worker's stop token lets the copy end when the worker is ended.
            const SongFile song = read ? SongFile{} : readSongFile(file);
            const SongFile& bytes = read ? *read : song;
            copied.problem = copyIntoDocuments(file, bytes, folder, copied.copy, filework::worker().stopToken());
            sayCutShort(copied, bytes);
            return copied;
        },
        std::move(done));
}

bool ViewController::isCopyingFile() const { return copiesWaiting_ > 0; }

void ViewController::reportFileProblem(const InputProblem& problem) {
    // Without a handler, the problem's line goes to reportWarning.
    if (onFileProblem) {
        onFileProblem(problem);
    } else {
        reportWarning(problem.line);
    }
}

void ViewController::onButtonPlay() {
    if (!player) return;
    player->startEngine();
    // The file player is switched on only when the engine really runs after startEngine.
    if (player->instrument && player->engine->isRunning()) player->instrument->setParameter(kFilePlayerAddress, 1);
}

void ViewController::onButtonStop() {
    if (!player) return;
    // Stop tells the instrument before pausing the engine, the reverse order of play.
    if (player->instrument) player->instrument->setParameter(kFilePlayerAddress, 0);
    player->pauseEngine();
}

void ViewController::onChannelMessage(midi::MIDITimeStamp, uint8_t status, uint8_t data1, uint8_t data2,
                                      uint16_t length) {
    // The three arguments are packed and only the first length bytes are sent. E.g. length 2 sends
    // status and data1; length 0 or above 3 sends nothing.
    if (!player || length < 1 || length > 3) return;
    const uint8_t bytes[3] = {status, data1, data2};
    player->sendMIDI(bytes, length);
}

void ViewController::onSysEx(midi::MIDITimeStamp, uint16_t length, std::span<const uint8_t> bytes) {
    if (player) player->sendMIDI(bytes, length);
}

// Messages the instrument sends are not used by this controller.
void ViewController::onInstrumentMIDI(uint8_t, uint8_t, uint8_t) {}

void ViewController::onInstrumentSysEx(const std::vector<uint8_t>&) {}

void ViewController::onSoundsetSelected(int64_t index) {
    // A refusal is passed on even when overtaken. onSoundsetChosen fires only for a row that
    // played and was not overtaken.
    requestSoundset(index, [weak = weak_from_this(), index](const std::optional<SoundsetRefusal>& refusal,
                                                              bool overtaken) {
        const auto self = weak.lock();
        if (!self) return;
        if (refusal) {
            if (self->onSoundsetRefused) self->onSoundsetRefused(*refusal);
        } else if (!overtaken && self->onSoundsetChosen) {
            self->onSoundsetChosen(index);
        }
    });
}

void ViewController::requestSoundset(
    int64_t row, std::function<void(const std::optional<SoundsetRefusal>& refusal, bool overtaken)> done) {
    SoundBankRequest request;
    // The row is narrowed to int for the request.
    request.soundSetRow = static_cast<int>(row);
    request.done = [weak = weak_from_this(), row, done = std::move(done)](const SoundBankLoad& load) {
        const auto self = weak.lock();
        if (!self) return;
        const std::optional<SoundsetRefusal> refusal = loadRefusal(load, row);
        // loadedSoundset_ moves only for a row that played and was not overtaken by a later
        // request.
        if (!refusal && !load.overtaken) self->loadedSoundset_ = row;
        if (done) done(refusal, load.overtaken);
    };
    requestBank(std::move(request));
}

void ViewController::requestBankFile(const std::filesystem::path& bank,
                                     std::function<void(bool loaded, bool overtaken)> done) {
    SoundBankRequest request;
    request.bank = bank;
    request.done = [weak = weak_from_this(), done = std::move(done)](const SoundBankLoad& load) {
        // "Loaded" means the load's status is noErr. done is skipped when this controller is gone.
        if (weak.lock() && done) done(load.status == foundation::noErr, load.overtaken);
    };
    requestBank(std::move(request));
}

void ViewController::requestBank(SoundBankRequest request) {
    // Requests go to the instrument's first audio unit. Without one nothing is asked, nothing is
    // counted, and done is never called.
    const std::shared_ptr<AUAudioUnit> instrument =
        player && player->instrument ? player->instrument->audioUnit0 : nullptr;
    if (!instrument) return;
    // Raised before the request, so the wrapped done always finds it raised. When the count
    // returns to 0, onBankReading gets an empty path.
    ++banksWaiting_;
    request.done = [weak = weak_from_this(), done = std::move(request.done)](const SoundBankLoad& load) {
        if (const auto self = weak.lock(); self && --self->banksWaiting_ == 0 && self->onBankReading)
            self->onBankReading({});
        if (done) done(load);
    };
    if (instrument->setProperty(kSoundBankRequestProperty, kAudioUnitScope_Global, 0, &request, sizeof request) !=
        foundation::noErr) {
        // A request the instrument rejects completes at once through the same wrapped done. This
        // ends the wait just as a finished load would.
        request.done(SoundBankLoad{});
        return;
    }
    // Reading the load right after the request shows whether the bank is being read away from the
    // main queue; if so, onBankReading names it.
    SoundBankLoad load;
    if (instrument->getProperty(kSoundBankLoadProperty, kAudioUnitScope_Global, 0, &load, sizeof load) ==
            foundation::noErr &&
        load.reading && onBankReading)
        onBankReading(load.bank);
}

bool ViewController::chooseSoundset(int64_t row, std::string& error) {
    // With no instrument there is nothing to refuse, so the result is true and error is left
    // untouched.
    if (!player || !player->instrument) return true;
    player->instrument->setParameter(kSoundsetAddress, static_cast<float>(row));
    // The refusal is read from the instrument's last load report right after the write.
    const std::optional<SoundsetRefusal> refusal = bankRefusal(player->instrument->audioUnit0, row);
    if (!refusal) loadedSoundset_ = row;
    return noRefusal(refusal, error);
}

bool ViewController::soundsetBankLoaded(std::string& error) const {
    return noRefusal(loadedSoundsetRefusal(), error);
}

// The message pairs the row in loadedSoundset_ with the bank the instrument's last load reports.
std::optional<SoundsetRefusal> ViewController::loadedSoundsetRefusal() const {
    if (!player || !player->instrument) return std::nullopt;
    return bankRefusal(player->instrument->audioUnit0, loadedSoundset_);
}
