#pragma once

#include "Orvo_Tunedeck_Extension/audiounit/OrvoTunedeck_AudioUnit.h"
#include "Orvo_Tunedeck_Extension/catalogue/SoundfontProgram.h"
#include "Orvo_Tunedeck_Extension/controller/InstrumentRootView.h"
#include "Orvo_Tunedeck_Extension/controller/LongPressRecognizer.h"
#include "Orvo_Tunedeck_Extension/controller/SongTimeline.h"
#include "Orvo_Tunedeck_Extension/controller/TrackingSlider.h"
#include "Orvo_Tunedeck_Extension/lists/MIDIFileViewControllerDelegate.h"
#include "Orvo_Tunedeck_Extension/lists/ProgramsViewControllerDelegate.h"
#include "Orvo_Tunedeck_Extension/views/PluginFrame.h"
#include "Orvo_Tunedeck_Extension/views/TunedeckOverlay.h"
#include "Orvo_Tunedeck_Extension/views/TunedeckView.h"
#include "platform/dispatch/Timer.h"
#include "platform/ui/Button.h"
#include "platform/ui/DocumentPicker.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Slider.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

// The extension's principal object: the audio-unit factory and the controller of the instrument's view. It creates
// and owns the audio unit, wires the player panel and the channel overlay to itself, shows what the unit plays
// (a 60 Hz display timer drains the unit's monitor into the panel and the overlay and follows the file player's
// progress; while the unit's host pulls no sound, nothing new comes, and the timer stops once what came is shown),
// turns the panel's reports into parameter writes and file-player commands, mirrors parameter changes
// into the panel, and plays a random file of the resources' start-up selection when it connects and after each file:
// once the player reports that it played a song's last event and the instrument's tail (its tailTime()) has been
// rendered since, unless the player was started, stopped, paused or given another song meanwhile.
//
// Made with create() (the connection hop keeps the controller alive until it runs). Until its view is loaded the
// controller connects nothing but the unit. It opens the MIDI-file browser ("showFiles"), the program list
// ("showPrograms") and the help screen ("ShowHelp", "ShowInfo" and "ShowProducts", which choose its page) by segue,
// and a document picker for MIDI files.
//
// Thread contract: main queue only, except createAudioUnit (any thread that may make units; the connection then
// runs on the main queue) and the parameter observer, which hops to the main queue by itself.
class AudioUnitViewController : public ui::ViewController,
                                public TunedeckViewDelegate,
                                public TunedeckViewHost,
                                public ProgramsViewControllerDelegate,
                                public MIDIFileViewControllerDelegate,
                                public ui::DocumentPickerDelegate {
public:
    // Display timer interval, seconds.
    static constexpr double kTimerInterval = 0.0166666;
    // The start-up selection, below the resources folder.
    static constexpr const char* kSelectionFolder = "/MIDI/Selection/";

    static std::shared_ptr<AudioUnitViewController> create();
    ~AudioUnitViewController() override;
    AudioUnitViewController(const AudioUnitViewController&) = delete;
    AudioUnitViewController& operator=(const AudioUnitViewController&) = delete;

    // The factory: a new instrument for description, stored in audioUnit (which schedules the connection) and
    // returned. Asked for its view controller, the instrument hands back this controller. Throws the unit's AudioUnitStatusError when it cannot be built; nothing is stored or connected then.
    std::shared_ptr<OrvoTunedeck_AudioUnit> createAudioUnit(const AudioComponentDescription& description);

    const std::shared_ptr<OrvoTunedeck_AudioUnit>& audioUnit() const { return audioUnit_; }
    // Stores the unit and schedules connectViewToAudioUnit on the main queue.
    void setAudioUnit(std::shared_ptr<OrvoTunedeck_AudioUnit> unit);

    // The view: a dark root that scales the design to fit and fills itself with it (the toolbars along its top and
    // bottom edges, and between them the plug-in view with the frame, the panel and the overlay); it carries the
    // tap, double-tap, pan and pinch recognisers.
    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    // Runs after every resize of the view: layoutDesignArea, then places the plug-in view again unless it is frozen
    // or being moved.
    void viewDidLayoutSubviews();
    void prepare(ui::Segue& segue, const std::any& sender) override;

    bool useObservers = true;
    bool touchesLocked = false;
    bool isSizeable = false;

    // Outlets, set by loadView().
    std::shared_ptr<PluginFrame> pluginFrame;
    std::shared_ptr<ui::View> pluginView;
    std::shared_ptr<ui::View> tunedeckContainer;
    std::shared_ptr<TunedeckView> tunedeckView;
    std::shared_ptr<TunedeckOverlay> tunedeckOverlay;
    std::shared_ptr<ui::View> toolbarTop;
    std::shared_ptr<ui::View> toolbarBottom;
    std::shared_ptr<ui::Button> freezeButton;
    std::shared_ptr<ui::Button> toggleButton;
    std::shared_ptr<ui::Button> buttonPlay;
    std::shared_ptr<ui::Button> buttonStop;
    std::shared_ptr<ui::Button> buttonLoad;
    std::shared_ptr<ui::Button> buttonTest;
    // Hidden until a long press on the panel shows the contrast button, which shows the brightness slider.
    std::shared_ptr<ui::Button> contrastButton;
    std::shared_ptr<TrackingSlider> brightnessSlider;
    // Follows the playing position (0...1); dragging it seeks.
    std::shared_ptr<ui::Slider> sliderProgress;
    // Watch the touches on the view's background (the area around the panel and the toolbars' free room); pinch
    // watches the whole view. Owned by the view.
    std::shared_ptr<ui::PanGestureRecognizer> panGesture;
    std::shared_ptr<ui::PinchGestureRecognizer> pinchGesture;
    std::shared_ptr<ui::TapGestureRecognizer> doubleTapGesture;
    std::shared_ptr<ui::TapGestureRecognizer> tapGesture;
    // Watches the touches on the panel; owned by the panel.
    LongPressRecognizer* longPressGesture = nullptr;

    // Every entry under the start-up selection folder, as a relative path.
    std::vector<std::string> filelist;
    double ratio = 0.8333333333333334;
    bool fitToHeight = true;
    static constexpr double viewInset = 40.0;
    // Display-timer ticks since the view was last found hidden.
    std::int64_t counter = 0;
    std::string resourcesPath;
    std::string documentsPath;
    std::string sharedPath;
    std::string sharedPath2;

    // Draws an index below count uniformly; replaceable for tests.
    std::function<std::size_t(std::size_t count)> randomIndex;

    // The connection and its steps.
    void connectViewToAudioUnit();
    void logPaths();
    void connectParameters();
    void updateView();
    void getDirectories();
    void makeFileList();
    void loadSelectedFile();
    // Loads file into the unit's player and starts it, and shows its name. A file that cannot be played (one with
    // nothing to play among them, musicsequence::loadSong) is not loaded: the song before stays as the user left
    // it, and an alert names the file and why; a song of the selection refused so is left out of it from then on,
    // and the next one is loaded instead. A file that is not quick to read is read by the file worker (FileWork.h):
    // meanwhile the song before plays on and the panel names the file as loading. Should that song end meanwhile and
    // the player be left so, the selection's turn waits for the read: a refused file is followed by the next song of
    // the selection. The file chosen last wins; one chosen before it and not yet loaded is dropped. A read the
    // program calls off as it ends (filework::callOff) gives up and loads nothing. For tests,
    // TUNEDECK_TEST_HOLD_SONG_READS_WHILE names a file: while it is there, the file worker's read waits once its
    // "Reading" line is in the log, unless it is called off.
    void loadFile(const std::string& file);
    // Whether a file loadFile was given is still being read.
    bool isLoadingFile() const;
    // The alert for a file loadFile refused, presented once the screen the file was chosen in has closed: the file
    // named with its fault, then what plays instead (a sentence begun in lower case).
    void showFileRefused(const std::string& name, const std::string& fault);
    void showFileRefused(const std::string& name, const std::string& fault, const std::string& instead);

    // TunedeckViewDelegate.
    void onTunedeckViewParameter(int address, float value) override;
    void onTunedeckViewOption(int address, float value) override;
    // TunedeckViewHost.
    const Soundfontprograms* soundfontprograms() const override;

    // Picks of the program list and the MIDI-file browser.
    void onProgramSelect(int index, const SoundfontProgram& program) override;
    void onMIDIFileSelect(int index, const std::string& path) override;
    void selectProgram(std::uint8_t number, std::uint8_t msb, std::uint8_t lsb);
    // Documents picked in the picker: the first one plays.
    void documentPickerDidPick(ui::DocumentPicker& picker, const std::vector<std::filesystem::path>& files) override;
    // The answer of a picker that hands over a single document: it is logged, not loaded.
    void documentPicker(ui::DocumentPicker& picker, const std::filesystem::path& url);
    void documentPickerWasCancelled(ui::DocumentPicker& picker) override;
    void openFilePicker();

    // Tool and transport commands.
    // Flips isSizeable; the sender shows it by its opacity.
    void onFreezeButton(ui::Button* sender);
    void onButtonPlay();
    void onButtonStop();
    // Opens the document picker (openFilePicker).
    void onButtonLoad(ui::Button* sender);
    // The test and toggle buttons have no effect.
    void onButtonTest(ui::Button* sender);
    void onToggleButton(ui::Button* sender);
    void onSliderProgress(double value);
    void onBrightnessSlider(float value);
    // Shows or hides the brightness slider; the sender is dimmed while it is hidden.
    void onContrastButton(ui::Button* sender);
    // The brightness slider was let go: it hides again.
    void onSliderEnd();

    // Gestures on the plug-in view. Pan moves it and pinch scales it about its centre (to widths of 128 to 2048)
    // while isSizeable is set; pan also waits for touchesLocked to be clear. A double tap places it again.
    static constexpr double kMinPluginWidth = 128;
    static constexpr double kMaxPluginWidth = 2048;
    void onTapGesture();
    void onDoubleTapGesture();
    void onPanGesture(ui::GestureState state, ui::Point translation);
    void onPinchGesture(ui::GestureState state, double scale);
    // A long press on the panel shows or hides the contrast and freeze buttons (hiding the brightness slider too).
    void onlongPressGesture(ui::GestureState state);

    // Asks for a file name (defaultName when left empty); a name taken in the documents folder asks again.
    // forFile is carried along. The name chosen is not used further.
    void alertFileName(const std::string& forFile, const std::string& defaultName);

    // The value of a parameter of the connected tree by address; unknown addresses and a missing tree are logged
    // (reading them gives 0).
    void setParameter(AUParameterAddress address, AUValue value);
    AUValue getParameter(AUParameterAddress address);

    // Display loop.
    void onTimer();
    // The unit's host stopped or started pulling sound (the unit's kFilePlayerOption): the display timer runs again
    // from the next tick, until it finds the host pulling none and nothing left to show.
    void hostPullChanged();
    void showMonitoredEvent(const AUMIDIEventEx& event);
    // Shows progress (the fraction 0 to 1 of the song's time played) while the player plays.
    void updateProgress(double progress);
    void updatePlayButton();
    // The time line of the song the player holds (SongTimeline), made again when the song changes.
    const SongTimeline& songTimeline();
    // The panel as a new song finds it, the progress slider at the start.
    void resetViews();

    // The song's end. The player reported that it played the song's last event: the next song waits for the tail.
    void sequencerEnded();
    // Display loop: starts the next song once the tail of the song that ended has been rendered.
    void followSongEnd();
    // Stops the player and starts the next song of the selection.
    void sequencerComplete();

    // Layout of the plug-in view inside a width x height area with inset margins; keeps ratio.
    ui::Rect layoutPluginView(double width, double height, double inset) const;
    // Places the plug-in view by layoutPluginView in the design area that holds it.
    void centerpluginView();
    // Follows a new size of the design area: the toolbars across it, at its top and bottom edges, their buttons from
    // the left, the progress slider taking the rest of the bottom one; the plug-in view keeps its place relative to
    // the area's centre.
    void layoutDesignArea();
    // False when view is shown in no window, or it or a view above it is hidden or outside its superview.
    bool isViewVisible(const ui::View& view) const;
    // Shows the picture the button names (the resources' "icons/<name>.png") in its image view.
    void showButtonPicture(ui::Button& button);

private:
    AudioUnitViewController();
    std::shared_ptr<AudioUnitViewController> self();
    void connectSteps();
    // A tick's work: what the unit played into the panel and the overlay, the progress, the play button, the song's
    // end.
    void showPlayed();
    // Schedules the display timer unless it runs.
    void startDisplayTimer();
    // Whether the display has nothing left to show: the monitor is empty and the overlay's bars are down.
    bool displaySettled() const;
    // Makes the controller hear the unit's player's ends (sequencerEnded).
    void watchSongEnds();
    void loadControls();
    void loadGestures(ui::View& root);
    void alertFileName(const std::string& forFile, const std::string& defaultName, const std::string& message);
    void confirmFileName(const std::string& forFile, const std::string& name);
    void onParameterChanged();
    struct FileRead;
    // Any thread: checks file and reads its song for shape; null once stop was asked for (FileWork.h's callOff).
    static std::shared_ptr<FileRead> readFile(const std::string& file, const AUMIDISequencer::SongShape& shape,
                                              const std::stop_token& stop);
    // loadFile, for a file the user chose or for the one the selection drew (fromSelection).
    void startLoad(const std::string& file, bool fromSelection);
    // Loads what readFile read for the load numbered load, unless a later one came since; selected is the file when
    // the selection drew it, else empty.
    void fileRead(std::uint64_t load, std::shared_ptr<FileRead> read, const std::string& selected);
    // The MIDI files of the selection, less those it found it cannot play.
    std::vector<std::filesystem::path> playableSelection() const;
    void collectParameters(const AUParameterGroup* group, int depth);

    std::shared_ptr<OrvoTunedeck_AudioUnit> audioUnit_;
    const OrvoTunedeck_AudioUnit* connectedUnit_ = nullptr;
    std::shared_ptr<dispatch::Timer> timer_;
    bool lockAutoLayout_ = false;
    // The design area's size at the last layout, in design units; the plug-in view is made for the design's size.
    ui::Size designArea_{InstrumentRootView::kDesign.width, InstrumentRootView::kDesign.height};
    ui::Rect controlFrame_;
    // The song's end as the player reported it: the unit's render time then, the length of the instrument's tail in
    // samples, and the transport serial then (a later one means the player was moved since: the end is passed over).
    struct SongEnd {
        std::int64_t sampleTime = 0;
        std::int64_t tailSamples = 0;
        std::uint64_t transportSerial = 0;
    };
    std::optional<SongEnd> songEnd_;
    SongTimeline songTimeline_;
    std::shared_ptr<AUParameterTree> parameterTree_;
    AUParameterObserverToken parameterObserverToken_ = 0;
    std::vector<std::shared_ptr<AUParameter>> parameters_;
    // The number of the last loadFile, shared with the reader, which skips a file chosen over before its turn; and
    // the number of the last one loaded or refused.
    std::shared_ptr<std::atomic<std::uint64_t>> latestLoad_ = std::make_shared<std::atomic<std::uint64_t>>(0);
    std::uint64_t finishedLoad_ = 0;
    // Files of the selection that were refused when their turn came.
    std::vector<std::filesystem::path> unplayable_;
    // The player's transport serial when the selection's turn came while a file was being read; none otherwise.
    std::optional<std::uint64_t> selectionWaits_;
};
