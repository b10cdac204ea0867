#include "Orvo_Tunedeck/app/HeadlessHost.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Orvo_Tunedeck/app/AppDelegate.h"
#include "Orvo_Tunedeck/app/FilePlayback.h"
#include "Orvo_Tunedeck/app/MidiFileSchedule.h"
#include "Orvo_Tunedeck/app/OfflineRender.h"
#include "Orvo_Tunedeck/app/ProgramMessages.h"
#include "Orvo_Tunedeck/app/ViewController.h"
#include "Orvo_Tunedeck/midi/MIDIConnection.h"
#include "platform/audioengine/AlsaOutput.h"
#include "platform/audioengine/AudioSession.h"
#include "platform/audiounit/AudioComponentRegistry.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/ExitStatus.h"
#include "platform/foundation/Folders.h"
#include "platform/foundation/ProgramSignals.h"
#include "shared/globals/FileWork.h"

namespace {

std::string soundText(const SoundChoice& sound) {
    if (sound.soundfont) return "the sound bank '" + sound.soundfont->string() + "'";
    return "sound set " + std::to_string(sound.soundSet.value_or(0));
}

// Plays the songs one after another, each with its tail, one held at a time (SongQueue), saying what plays.
class FileQueue {
public:
    FileQueue(AudioEngine& player, const HeadlessOptions& options, std::vector<LiveSong> songs)
        : songs_(player, options.files, std::move(songs)), options_(options) {}

    // Starts the next song that can be played, saying why of each one before it that cannot; false after the last.
    bool startNext() {
        std::vector<std::string> refusals;
        std::string error;
        bool started = songs_.startNext(error);
        while (!started && !error.empty()) {
            refusals.push_back(std::move(error));
            error.clear();
            started = songs_.startNext(error);
        }
        // Said once the queue has settled: a line drains the main queue, whose timer may ask for the next song.
        refused_ = refused_ || !refusals.empty();
        for (const std::string& refusal : refusals) reportError(refusal);
        if (!started) return false;
        const std::filesystem::path& file = songs_.playingFile();
        const FilePlayback& playback = *songs_.playing();
        if (!playback.cutShort().empty()) reportCutShort(file, playback.cutShort());
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.1f", playback.durationSeconds());
        reportStatus("playing '" + file.string() + "' (" + seconds + " s) with " + soundText(options_.sound) +
                     " on ALSA PCM '" + options_.device + "'. Stop with Ctrl-C.");
        return true;
    }
    bool finished() const { return songs_.finished(); }
    // Whether a song was passed over because it cannot be played.
    bool refusedASong() const { return refused_; }

private:
    SongQueue songs_;
    bool refused_ = false;
    const HeadlessOptions& options_;
};

int reportNoSoundOutput(const std::string& reason) {
    return reportError("no sound output: " + reason +
                       ". Is there a sound card? (Offline rendering works without one: --render OUT.wav --midi "
                       "FILE.mid)");
}

// Plays the files named on the command line, or else MIDI input, until the files have been played, the sound
// output fails, or a termination signal arrives (each stops the main queue).
int playLive(const HeadlessOptions& options, std::vector<LiveSong>& songs) {
    auto& mainQueue = dispatch::MainQueue::shared();
    const auto controller = std::make_shared<ViewController>();
    auto alsa = std::make_unique<audioengine::AlsaOutput>(options.device,
                                                          audioengine::AudioSession::sharedInstance().sampleRate());
    // A device that cannot play is found out before the engine would try it and log its own failure; the engine
    // then runs on the null output until the sound choice has been checked, which is reported first.
    const std::string noOutput = alsa->probe();
    // Owned by the engine from here on when the device plays, and kept by it for as long as the controller lives.
    const audioengine::AlsaOutput& output = *alsa;
    // A song that could not be brought into the documents still plays, but the run did not do all it was asked.
    bool fileProblem = false;
    controller->onFileProblem = [&fileProblem](const InputProblem& problem) {
        fileProblem = true;
        reportError(problem.line);
    };
    controller->viewDidLoad(noOutput.empty() ? std::move(alsa) : nullptr);
    mainQueue.drain();
    if (!controller->player->instrument || !controller->player->instrument->audioUnit0)
        return reportError(controller->player->noInstrumentText());
    if (std::string error; !applySoundChoice(*controller, options.sound, error)) return reportError(error);
    if (!noOutput.empty()) return reportNoSoundOutput(noOutput);
    // The copy keeps the bytes for as long as it needs them, and the queue until their song is made.
    // A song the queue will refuse (one with nothing to play) is said once, when its turn comes, and not copied.
    for (size_t index = 0; index < songs.size(); ++index) {
        const SongFile& read = *songs[index].file;
        if (!(read.fault && read.fault->refused)) controller->bringInRead(options.files[index], songs[index].file);
    }
    mainQueue.drain();
    if (!controller->player->engine->isRunning())
        return reportNoSoundOutput("the audio engine could not be started on ALSA PCM '" + options.device +
                                   "': " + controller->player->startFailure);
    if (options.files.empty()) {
        if (const std::string shortfall = MIDIConnection::shared().server().shortfall(); !shortfall.empty())
            return reportError("no MIDI input can arrive: " + shortfall + ". Name MIDI files to play them instead");
    }
    // Without a configuration screen every MIDI source there is now is switched on.
    MIDIConnection::shared().connectAllInputs();
    FileQueue files(*controller->player, options, std::move(songs));
    // Taken before the play is said to start: a signal from that line on stops the play and ends with its status.
    foundation::setTerminationHandler([&mainQueue] { mainQueue.stop(); });
    if (options.files.empty()) {
        reportStatus("playing MIDI input with " + soundText(options.sound) + " on ALSA PCM '" + options.device +
                     "'. Stop with Ctrl-C.");
    } else {
        // Without a song that can be played, the timer below ends the play.
        files.startNext();
    }
    int status = foundation::kExitSucceeded;
    // A sound output that gave up would leave the files' time standing still: that ends the play too.
    const auto watch = mainQueue.scheduleRepeatingTimer(0.1, [&](dispatch::Timer& timer) {
        const std::string lost = output.failure();
        if (lost.empty() && (options.files.empty() || !files.finished() || files.startNext())) return;
        // A copy still waiting (for the documents folder's lock, a few seconds at most) is heard of before the end.
        if (lost.empty() && controller->isCopyingFile()) return;
        // Ended before the line is written: writing it drains the main queue, which would run this timer again.
        timer.invalidate();
        mainQueue.stop();
        if (!lost.empty()) {
            status = reportError("the sound output stopped: " + lost +
                                 ". Is the device still connected? (--device PCM plays on another one; aplay -L "
                                 "lists them)");
        }
    });
    mainQueue.run();
    foundation::setTerminationHandler(nullptr);
    watch->invalidate();
    // Ended by a signal, a copy may still wait for the documents' lock: it is called off, and the worker is gone
    // before the program tears down what its work reads; what the work said reaches the log in the drain below.
    filework::end();
    AppDelegate().applicationWillTerminate();
    mainQueue.drain();
    controller->onFileProblem = nullptr;
    if (const int signal = foundation::terminationSignal(); signal != 0) return foundation::exitStatusOfSignal(signal);
    const bool incomplete = fileProblem || files.refusedASong();
    return incomplete && status == foundation::kExitSucceeded ? foundation::kExitFailed : status;
}

}  // namespace

int runHeadless(const HeadlessOptions& options, std::vector<LiveSong> songs) {
    AudioComponentRegistry::shared().addSearchFolder(foundation::audioModulesFolder());
    AppDelegate appDelegate;
    appDelegate.applicationDidFinishLaunchingWithOptions();
    dispatch::MainQueue::shared().drain();
    if (options.picture) {
        const int result = drawMainScreenPicture(*options.picture);
        appDelegate.applicationWillTerminate();
        dispatch::MainQueue::shared().drain();
        return result;
    }
    if (!options.renderTo.empty()) {
        OfflineRenderRequest request;
        request.midiFile = options.midiFile;
        request.wavFile = options.renderTo;
        request.sound = options.sound;
        request.sampleRateHz = audioengine::AudioSession::sharedInstance().sampleRate();
        request.showProgress = options.showProgress;
        const auto started = std::chrono::steady_clock::now();
        const int result = renderOffline(request);
        if (result == 0) {
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
            char seconds[32];
            std::snprintf(seconds, sizeof seconds, "%.1f", took.count());
            reportStatus("rendered '" + options.midiFile.string() + "' with " + soundText(options.sound) + " into '" +
                         options.renderTo.string() + "' in " + seconds + " s.");
        }
        appDelegate.applicationWillTerminate();
        dispatch::MainQueue::shared().drain();
        return result;
    }
    return playLive(options, songs);
}
