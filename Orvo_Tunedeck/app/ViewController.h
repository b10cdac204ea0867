#pragma once
// The application's hub behind the main screen. At load it learns where resources and the user's documents live,
// puts a copy of "default.mid" among the documents when none is there, and makes the one AudioEngine. It passes
// incoming MIDI on to that engine, hands the chosen sound-set row to the instrument, and brings files the user picks
// or opens into the documents (DocumentCopy.h: checked, whole or not at all, and never in place of another song).
// Every file or folder it cannot bring in or make goes to onFileProblem.
//
// Threads: everything on the main queue, except onChannelMessage and onSysEx, which run on the MIDI input thread
// and only schedule bytes on the engine.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Orvo_Tunedeck/app/InputProblem.h"
#include "Orvo_Tunedeck/app/NotificationCenter.h"
#include "Orvo_Tunedeck/configuration/ConfigurationViewControllerDelegate.h"
#include "Orvo_Tunedeck/engine/AudioEngine.h"
#include "Orvo_Tunedeck/midi/MIDIMessageDelegate.h"
#include "platform/ui/View.h"
#include "shared/audiounitbase/SoundBankLoad.h"

struct SongFile;

// Why the instrument did not take a sound-set row: the bank it looked for and what was wrong with it.
struct SoundsetRefusal {
    int64_t row = 0;
    std::filesystem::path bank;
    std::string reason;  // "is missing", why its name cannot be looked up, or "could not be loaded: " and why
    // "the sound bank '<bank>' of sound set <row> <reason>", the bank named by its whole path or by its file name.
    std::string text(bool wholePath) const;
};

// Own through std::shared_ptr: the MIDI connection holds the view controller as its delegate.
class ViewController final : public AudioEngineDelegate,
                             public ConfigurationViewControllerDelegate,
                             public MIDIMessageDelegate,
                             public std::enable_shared_from_this<ViewController> {
public:
    // The parameter address to which the chosen sound-set row is written.
    static constexpr int64_t kSoundsetAddress = AudioEngine::kSoundsetAddress;
    // The instrument's option that tells it the engine stopped pulling sound (0) or pulls it again (1), so that
    // its own file player and view follow the engine.
    static constexpr int64_t kFilePlayerAddress = 1193;

    ViewController() = default;
    ~ViewController() override;
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    std::string resourcesPath;
    std::string documentsPath;
    std::shared_ptr<AudioEngine> player;
    // Called with every sound-set row the instrument took through onSoundsetSelected; may be empty.
    std::function<void(int64_t row)> onSoundsetChosen;
    // Called when the instrument refused a row chosen through onSoundsetSelected; may be empty.
    std::function<void(const SoundsetRefusal& refusal)> onSoundsetRefused;
    // Called with the bank file the instrument reads away from the main queue when a load asked for through
    // requestSoundset or requestBankFile starts, and with an empty path once none waits any more; may be empty.
    std::function<void(const std::filesystem::path& bank)> onBankReading;
    // Called with each file or folder of the user's that could not be made or written, naming it and why: a file not
    // brought into the documents, a documents folder that could not be made, a settings file (reportFileProblem).
    // When empty, the problem's line goes to standard error.
    std::function<void(const InputProblem& problem)> onFileProblem;
    void reportFileProblem(const InputProblem& problem);
    // The main screen's root view once it is loaded (the screen sets it); not owned.
    std::weak_ptr<ui::View> view;

    // Makes this the current view controller and the delegate of the MIDI connection, finds the folders, provides
    // the default document, creates the engine on output (the null output when none is given) and observes
    // "OpenInNotification".
    void viewDidLoad(std::unique_ptr<audioengine::AudioOutput> output = nullptr);
    void getDirectories();
    void provideDefaultDocuments();

    // Brings the picked files in: folders and files other than .mid, .midi and .kar (any case) are skipped; one
    // failure does not stop the others.
    void documentPicker(const std::vector<std::filesystem::path>& urls);
    void documentPicker(const std::filesystem::path& url);
    void documentPickerWasCancelled();
    // Whether a file brought in (by the picker, an open request or at start) is still being copied: a file that is
    // not quick to check and copy (FileWork.h) is copied by the file worker, and every one after it as well.
    bool isCopyingFile() const;
    // Lays the main screen's view out at once, when it is loaded, then brings the file named under "url" into the
    // documents folder.
    void onOpenIn(const std::optional<NotificationUserInfo>& userInfo);
    // Brings song, read from file by a caller that checked it and says what is wrong with it, into the documents
    // folder as a file opened is, without reading file again.
    void bringInRead(const std::filesystem::path& file, std::shared_ptr<const SongFile> song);

    // Start and pause the engine; the instrument is told, so that its file player pauses and continues with it.
    void onButtonPlay();
    void onButtonStop();

    // MIDIMessageDelegate: a channel message of length 1 to 3 and a system-exclusive message go to the instrument
    // with exactly their own bytes (other lengths are dropped); the rest is ignored.
    void onChannelMessage(midi::MIDITimeStamp timeStamp, uint8_t status, uint8_t data1, uint8_t data2,
                          uint16_t length) override;
    void onSysEx(midi::MIDITimeStamp timeStamp, uint16_t length, std::span<const uint8_t> bytes) override;
    void onTimeCode(midi::MIDITimeStamp, uint8_t) override {}
    void onSongPositionPointer(midi::MIDITimeStamp, uint8_t, uint8_t) override {}
    void onSongSelect(midi::MIDITimeStamp, uint8_t) override {}
    void onTuneRequest(midi::MIDITimeStamp) override {}
    void onClock(midi::MIDITimeStamp) override {}
    void onStart(midi::MIDITimeStamp) override {}
    void onContinue(midi::MIDITimeStamp) override {}
    void onStop(midi::MIDITimeStamp) override {}
    void onActiveSensing(midi::MIDITimeStamp) override {}
    void onSystemReset(midi::MIDITimeStamp) override {}
    void onMIDINotification() override {}

    // AudioEngineDelegate.
    void onInstrumentMIDI(uint8_t status, uint8_t data1, uint8_t data2) override;
    void onInstrumentSysEx(const std::vector<uint8_t>& bytes) override;
    // ConfigurationViewControllerDelegate: requestSoundset, then onSoundsetChosen or onSoundsetRefused (in a later
    // task of the main queue when the row's bank takes longer than a blink to read).
    void onSoundsetSelected(int64_t index) override;
    // Asks the instrument for row, or for the bank file bank, without waiting for its bank
    // (kSoundBankRequestProperty); done follows on the main queue once the bank plays or was refused (not when this
    // is gone first): with the row's refusal, none when the row plays (loadedSoundset() is row then), or whether the
    // bank file plays. Meanwhile onBankReading tells a bank read away from the main queue. With overtaken, another
    // bank was chosen before this one's turn came, and this one never played: a refusal or a false then says only
    // that its bank could not have played, and what plays is the later choice's business, not this one's.
    void requestSoundset(int64_t row,
                         std::function<void(const std::optional<SoundsetRefusal>& refusal, bool overtaken)> done);
    void requestBankFile(const std::filesystem::path& bank, std::function<void(bool loaded, bool overtaken)> done);
    // Whether a bank asked for through requestSoundset or requestBankFile is still being loaded.
    bool isLoadingBank() const { return banksWaiting_ > 0; }
    // Writes row to the instrument's parameter kSoundsetAddress. False, with error naming the bank and why, when the
    // instrument reports that the set's bank did not load: it then plays what it played before, and loadedSoundset()
    // stays as it was.
    bool chooseSoundset(int64_t row, std::string& error);
    // Whether the instrument's last bank load went well (an instrument that does not tell is taken at its word);
    // false, with error naming the bank of loadedSoundset() and why, otherwise.
    bool soundsetBankLoaded(std::string& error) const;
    // soundsetBankLoaded with the refusal itself (none when the instrument plays the set), for a caller that names the
    // bank in more than one way.
    std::optional<SoundsetRefusal> loadedSoundsetRefusal() const;
    // The sound-set row the instrument plays: row 0 (set "00", which it loads at start) until another row was
    // written to it.
    int64_t loadedSoundset() const { return loadedSoundset_; }

private:
    // Brings file into the documents folder, or reports why not, reading it once (readSongFile) unless read is the song
    // read already; what is lost of a file cut short is reported too when it was read here. caller names the operation
    // in the log.
    void bringIn(const std::filesystem::path& file, std::shared_ptr<const SongFile> read, const std::string& caller);

    // Where the documents folder is, also when it could not be made (documentsPath is empty then).
    std::filesystem::path documentsFolder_;
    uint64_t openInObserver_ = 0;
    int64_t loadedSoundset_ = 0;
    std::size_t copiesWaiting_ = 0;
    // Banks asked for through the instrument's request and not yet loaded or refused.
    std::size_t banksWaiting_ = 0;
    // Asks the instrument for request, done wrapped to end the wait and tell onBankReading.
    void requestBank(SoundBankRequest request);
};

// The running main view controller; nullptr until a view has loaded. Main queue.
ViewController* currentViewController();
