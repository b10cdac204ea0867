#pragma once
// The application in a window: start-up, then the main screen in a GTK window, playing live through an ALSA PCM
// device, until the window is closed (its close button, Ctrl+Q, SIGINT, SIGTERM or SIGHUP), then shutdown. While the window
// is open the system's memory warnings reach the screens shown in it.
//
// Threads: the process's main thread, which drives GLib's main loop and, through it, the main queue.

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Orvo_Tunedeck/app/InputProblem.h"
#include "Orvo_Tunedeck/app/SoundChoice.h"

class MainViewController;
namespace dispatch {
class Timer;
}  // namespace dispatch
class PersistentAppData;
class SceneDelegate;
class SoundSetRecorder;
namespace ui {
class AlertController;
class GtkWindowHost;
}  // namespace ui

// Whether a window can be opened here (a display is reachable). The first call names the program for GTK, so that
// desktops tie its windows to its desktop entry.
bool windowAvailable();
// The process's exit code: 0 after the window was closed. files are opened into the window as the desktop's "open
// with" does, and so are files dropped on the window. Whatever is named on the command line or remembered and cannot
// be used is said in an alert in the window (and on standard error); the window opens all the same. Call only after
// windowAvailable() returned true.
int runWindowed(const std::string& device, const std::vector<std::filesystem::path>& files, const SoundChoice& sound);

// Gives hub's instrument the sound the window starts with: the command line's choice, else the sound set chosen in
// the window last time (remembered in store), asked for without waiting for its bank (ViewController::requestSoundset,
// requestBankFile). From then on every sound set that plays is remembered there by the returned recorder (store must
// outlive its work), which the window closes as it ends (SoundSetRecorder::close, finish); a choice that cannot be
// remembered, also for a wait called off by filework::callOff(), is a file problem of hub. A choice the instrument
// refuses leaves it with sound set 0, or without sound when set 0's bank cannot be loaded either; each refusal goes to
// hub's file problems (reportFileProblem) once it is known, at once for a bank quick to read. A remembered choice
// stays remembered until the user makes another.
std::shared_ptr<SoundSetRecorder> startWithSound(ViewController& hub, const SoundChoice& commandLine,
                                                 PersistentAppData& store);

// One warning line on standard error for each problem, and one alert from screen that names them all. Returns the
// alert, or null when there are none.
std::shared_ptr<ui::AlertController> showInputProblems(MainViewController& screen,
                                                       const std::vector<InputProblem>& problems);

// From now on every file or folder the hub cannot bring in or make is named in an alert from screen (while it lives),
// else in a warning line.
void showFileProblemsIn(ViewController& hub, std::weak_ptr<MainViewController> screen);

// When the engine of screen's hub has its instrument but cannot run on the sound device: pauses the instrument's
// file player, disables play and stop and presents an alert from screen that names the device and the --device
// option, and returns it. Null otherwise.
std::shared_ptr<ui::AlertController> showNoSoundOutput(MainViewController& screen, const std::string& device);

// When the sound output of screen's hub gave up while playing (its device went away or fails): stops the engine and
// the instrument's file player, disables play and stop, says so in a warning line and presents an alert from screen
// that names the device, what failed and what to do, and returns it. Null otherwise.
std::shared_ptr<ui::AlertController> showLostSoundOutput(MainViewController& screen);
// How often the window looks at its sound output while it plays, in seconds.
inline constexpr double kSoundOutputWatchSeconds = 0.25;
// showLostSoundOutput on a screen (while it lives) every kSoundOutputWatchSeconds on the main queue while its hub's
// engine runs, until invalidate(). A paused engine has no output to lose: the watch stops looking, so that a paused
// window sleeps, and looks again once the engine is started (AudioEngine::onStarted). Main queue.
class SoundOutputWatch {
public:
    explicit SoundOutputWatch(std::weak_ptr<MainViewController> screen) : screen_(std::move(screen)) {}
    ~SoundOutputWatch() { invalidate(); }
    SoundOutputWatch(const SoundOutputWatch&) = delete;
    SoundOutputWatch& operator=(const SoundOutputWatch&) = delete;
    // Looks from the next period on, unless it looks already or was invalidated.
    void look();
    void invalidate();

private:
    void stopLooking();
    std::weak_ptr<MainViewController> screen_;
    std::shared_ptr<dispatch::Timer> timer_;
    bool invalidated_ = false;
};
// A watch of screen's sound output, looking from now on.
std::shared_ptr<SoundOutputWatch> watchSoundOutput(const std::shared_ptr<MainViewController>& screen);

// What the back end gives the program's window besides the window itself: the program's icon, the file chooser of
// document pickers and, where WebKitGTK was built in, the browser engine that shows the pages of the help,
// information and products screens. Once, after the window host is made.
void installWindowServices(ui::GtkWindowHost& host);

// Hands each file to the scene delegate as an open request of its own, so that every one of them is brought in
// (a request naming several files opens only the first).
void openInScene(SceneDelegate& scene, const std::vector<std::filesystem::path>& files);
// From now on files dropped on the window are opened as files named on the command line are: each is brought in by
// its copy into the documents (read once, by the file worker when not quick to read, FileWork.h), which names what it
// cannot use in the hub's file problems.
void openDroppedFiles(ui::GtkWindowHost& host, std::shared_ptr<SceneDelegate> scene);
