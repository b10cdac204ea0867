#include "Orvo_Tunedeck/app/WindowedHost.h"

#include <cctype>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Orvo_Tunedeck/app/AppDelegate.h"
#include "Orvo_Tunedeck/app/MainViewController.h"
#include "Orvo_Tunedeck/app/ProgramMessages.h"
#include "Orvo_Tunedeck/app/SceneDelegate.h"
#include "Orvo_Tunedeck/app/SoundSetRecorder.h"
#include "Orvo_Tunedeck/app/ViewController.h"
#include "Orvo_Tunedeck/settings/SoundSetMemory.h"
#include "platform/audioengine/AlsaOutput.h"
#include "platform/audioengine/AudioSession.h"
#include "platform/audiounit/AudioComponentRegistry.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/ExitStatus.h"
#include "platform/foundation/Folders.h"
#include "platform/foundation/ProgramSignals.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Window.h"
#include "platform/ui_gtk/GtkDocumentChooser.h"
#include "platform/ui_gtk/GtkMemoryWarnings.h"
#include "platform/ui_gtk/GtkWindowHost.h"
#include "shared/globals/FileWork.h"
#ifdef TUNEDECK_WITH_WEBKIT
#include "platform/ui_gtk/GtkWebEngine.h"
#endif

bool windowAvailable() {
    // The desktop entry is Orvo-Tunedeck2.desktop.
    ui::GtkWindowHost::setProgramName(kProgramName);
    return ui::GtkWindowHost::gtkAvailable();
}

namespace {

// What is said of a choice the instrument refused, and of what plays instead: set 0, or nothing when set 0 was refused
// too (setZero), or whatever was chosen since (overtaken: no word on it).
std::vector<InputProblem> refusalProblems(const std::optional<InputProblem>& refused,
                                          const std::optional<SoundsetRefusal>& setZero, bool overtaken = false) {
    std::vector<InputProblem> problems;
    if (refused) {
        const std::string instead = overtaken ? ""
                                    : setZero ? "; sound set 0 cannot play either"
                                              : "; sound set 0 plays instead";
        problems.push_back({refused->line + instead, refused->shown + instead});
    }
    if (setZero && !overtaken) {
        const std::string without = "; the window has no sound";
        problems.push_back({setZero->text(true) + without, setZero->text(false) + without});
    }
    return problems;
}

void report(ViewController& hub, const std::vector<InputProblem>& problems) {
    for (const InputProblem& problem : problems) hub.reportFileProblem(problem);
}

// After the instrument refused a choice, asks it for set 0 again (its last load is the refused bank's); the refusal,
// and what plays instead, go to the hub's file problems once set 0 plays or was refused. A choice made since the
// refused one is left to play: only the refusal is said then.
void fallBackToSetZero(ViewController& hub, const InputProblem& refused, bool overtaken) {
    if (overtaken) {
        report(hub, refusalProblems(refused, std::nullopt, true));
        return;
    }
    hub.requestSoundset(0, [weak = hub.weak_from_this(), refused](const std::optional<SoundsetRefusal>& setZero,
                                                                  bool setZeroOvertaken) {
        if (const auto hub = weak.lock()) report(*hub, refusalProblems(refused, setZero, setZeroOvertaken));
    });
}

}  // namespace

std::shared_ptr<SoundSetRecorder> startWithSound(ViewController& hub, const SoundChoice& commandLine,
                                                 PersistentAppData& store) {
    if (commandLine.soundfont) {
        const std::filesystem::path& bank = *commandLine.soundfont;
        if (std::string error; !checkSoundBankFile(bank, error)) {
            fallBackToSetZero(hub, problemNaming(bank, error), false);
        } else {
            hub.requestBankFile(bank, [weak = hub.weak_from_this(), bank](bool loaded, bool overtaken) {
                if (const auto hub = weak.lock(); hub && !loaded)
                    fallBackToSetZero(*hub, problemNaming(bank, refusedBankText(bank)), overtaken);
            });
        }
    } else if (const int64_t row = commandLine.soundSet.value_or(rememberedSoundSet(store).value_or(0)); row != 0) {
        hub.requestSoundset(row, [weak = hub.weak_from_this()](const std::optional<SoundsetRefusal>& refusal,
                                                               bool overtaken) {
            if (const auto hub = weak.lock(); hub && refusal)
                fallBackToSetZero(*hub, {refusal->text(true), refusal->text(false)}, overtaken);
        });
    } else {
        // Set 0 is what the instrument loads by itself.
        report(hub, refusalProblems(std::nullopt, hub.loadedSoundsetRefusal()));
    }
    auto recorder = std::make_shared<SoundSetRecorder>(store, [weak = hub.weak_from_this()](const std::string& said) {
        if (const auto hub = weak.lock()) hub->reportFileProblem({said, said});
    });
    hub.onSoundsetChosen = [recorder](int64_t row) { recorder->remember(row); };
    return recorder;
}

std::shared_ptr<ui::AlertController> showInputProblems(MainViewController& screen,
                                                       const std::vector<InputProblem>& problems) {
    if (problems.empty()) return nullptr;
    std::vector<std::string> message;
    for (const InputProblem& problem : problems) {
        reportWarning(problem.line);
        std::string sentence = problem.shown;
        if (!sentence.empty()) sentence[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(sentence[0])));
        message.push_back(sentence + ".");
    }
    return screen.showAlert("Not everything could be used", message);
}

namespace {

// Stops the engine and the instrument's file player (its panel shows so) and disables play and stop.
void silence(MainViewController& screen) {
    screen.hub->onButtonStop();
    for (const auto& button : {screen.buttonPlay, screen.buttonStop}) {
        button->isEnabled = false;
        button->setNeedsDisplay();
    }
}

}  // namespace

std::shared_ptr<ui::AlertController> showNoSoundOutput(MainViewController& screen, const std::string& device) {
    const AudioEngine* player = screen.hub ? screen.hub->player.get() : nullptr;
    if (player == nullptr || !player->instrument || player->engine->isRunning()) return nullptr;
    silence(screen);
    return screen.showAlert(
        "No sound output",
        {"The ALSA PCM device '" + device + "' cannot be opened, so the window cannot play.",
         "Start Orvo-Tunedeck2 with --device NAME to play on another device (aplay -L lists them)."});
}

std::shared_ptr<ui::AlertController> showLostSoundOutput(MainViewController& screen) {
    const AudioEngine* player = screen.hub ? screen.hub->player.get() : nullptr;
    if (player == nullptr || !player->engine->isRunning()) return nullptr;
    const std::string failure = player->engine->output().failure();
    if (failure.empty()) return nullptr;
    // Stopped before the line is written: writing it drains the main queue, which may look at the output again.
    silence(screen);
    reportWarning("the sound output stopped: " + failure);
    return screen.showAlert("Sound output lost",
                            {failure + ", so the window stopped playing.",
                             "Check that the device is connected, then start Orvo-Tunedeck2 again (with --device NAME "
                             "to play on another device; aplay -L lists them)."});
}

void SoundOutputWatch::look() {
    if (timer_ || invalidated_) return;
    timer_ = dispatch::MainQueue::shared().scheduleRepeatingTimer(kSoundOutputWatchSeconds, [this](dispatch::Timer&) {
        const auto screen = screen_.lock();
        if (screen) showLostSoundOutput(*screen);
        const AudioEngine* player = screen && screen->hub ? screen->hub->player.get() : nullptr;
        if (player == nullptr || !player->engine->isRunning()) stopLooking();
    });
}

void SoundOutputWatch::stopLooking() {
    if (timer_) std::exchange(timer_, nullptr)->invalidate();
}

void SoundOutputWatch::invalidate() {
    invalidated_ = true;
    stopLooking();
}

std::shared_ptr<SoundOutputWatch> watchSoundOutput(const std::shared_ptr<MainViewController>& screen) {
    auto watch = std::make_shared<SoundOutputWatch>(screen);
    if (screen->hub && screen->hub->player) {
        screen->hub->player->onStarted = [weak = std::weak_ptr<SoundOutputWatch>(watch)] {
            if (const auto watch = weak.lock()) watch->look();
        };
    }
    watch->look();
    return watch;
}

void showFileProblemsIn(ViewController& hub, std::weak_ptr<MainViewController> screen) {
    hub.onFileProblem = [shown = std::move(screen)](const InputProblem& problem) {
        if (const auto screen = shown.lock()) {
            showInputProblems(*screen, {problem});
        } else {
            reportWarning(problem.line);
        }
    };
}

void installWindowServices(ui::GtkWindowHost& host) {
    if (const auto resources = foundation::resourcesFolder())
        ui::GtkWindowHost::setDefaultIcon(kProgramName, *resources / "icons");
    ui::installGtkDocumentChooser(host);
#ifdef TUNEDECK_WITH_WEBKIT
    ui::installGtkWebEngine(host);
#endif
}

void openInScene(SceneDelegate& scene, const std::vector<std::filesystem::path>& files) {
    for (const std::filesystem::path& file : files) scene.sceneOpenURLContexts({file});
}

void openDroppedFiles(ui::GtkWindowHost& host, std::shared_ptr<SceneDelegate> scene) {
    host.onFilesDropped([scene = std::move(scene)](const std::vector<std::filesystem::path>& files) {
        openInScene(*scene, files);
    });
}

int runWindowed(const std::string& device, const std::vector<std::filesystem::path>& files, const SoundChoice& sound) {
    auto& mainQueue = dispatch::MainQueue::shared();
    AudioComponentRegistry::shared().addSearchFolder(foundation::audioModulesFolder());
    AppDelegate appDelegate;
    appDelegate.applicationDidFinishLaunchingWithOptions();
    mainQueue.drain();

    const auto hub = std::make_shared<ViewController>();
    // Until the window is shown, what cannot be made, copied or played is said in the start-up alert.
    std::vector<InputProblem> problems;
    hub->onFileProblem = [&problems](const InputProblem& problem) { problems.push_back(problem); };
    hub->viewDidLoad(
        std::make_unique<audioengine::AlsaOutput>(device, audioengine::AudioSession::sharedInstance().sampleRate()));
    mainQueue.drain();

    // Room for the button row and the instrument's whole view at its design size.
    ui::Window window({0, 0, 720, 640});
    const auto screen = std::make_shared<MainViewController>(hub);
    window.setRootViewController(screen);
    // The screen shows the bank being read.
    std::shared_ptr<SoundSetRecorder> soundSets;
    if (hub->player->instrument && hub->player->instrument->audioUnit0)
        soundSets = startWithSound(*hub, sound, PersistentAppData::sharedStore());
    {
        ui::GtkWindowHost host(window.rootViewPointer(), "Orvo-Tunedeck2", mainQueue);
        installWindowServices(host);
        const ui::GtkMemoryWarnings memoryWarnings;
        const auto sceneDelegate = std::make_shared<SceneDelegate>();
        sceneDelegate->window = &window;
        sceneDelegate->sceneWillConnect();
        // Each file is read once, by its copy into the documents, which says what is wrong with it.
        openInScene(*sceneDelegate, files);
        openDroppedFiles(host, sceneDelegate);
        host.closeOnTerminationSignals();
        host.present();
        // What comes from now on has an alert of its own; writing the start-up lines may run the main queue.
        const std::vector<InputProblem> atStart = std::exchange(problems, {});
        showFileProblemsIn(*hub, screen);
        showInputProblems(*screen, atStart);
        showNoSoundOutput(*screen, device);
        const std::shared_ptr<SoundOutputWatch> outputWatch = watchSoundOutput(screen);
        host.runUntilClosed();
        // Closed, or ended by a signal: a song still being read is heard by nobody, and a sound set waits for the
        // settings' lock no longer. The worker is gone before the program tears down what its work reads, and what
        // its work said reaches the log in the drain below.
        if (soundSets) soundSets->close();
        filework::end();
        outputWatch->invalidate();
    }
    hub->onFileProblem = nullptr;
    appDelegate.applicationWillTerminate();
    mainQueue.drain();
    // After the drain, where the banks read for the last choices are given to the instrument: the set named is the
    // one that plays.
    if (soundSets) soundSets->finish();
    // Closed by its user the window did what was asked; ended by a signal it says which, as headless play does.
    if (const int signal = foundation::terminationSignal(); signal != 0) return foundation::exitStatusOfSignal(signal);
    return foundation::kExitSucceeded;
}
