/*
 * Builds the instrument's view and ties it to the audio unit it creates. create() makes the
 * controller shared-owned, which self() needs, and createAudioUnit() makes a unit holding a weak
 * reference back to it. Connecting the view to the unit can start from viewDidLoad() or from the
 * main-queue hop that setAudioUnit() posts; connectSteps() makes sure it runs once per unit.
 * Button actions, the layout callback and the display timer all hold the controller weakly, so
 * none of them keeps it alive.
 */
#include "Orvo_Tunedeck_Extension/controller/AudioUnitViewController.h"

#include "Orvo_Tunedeck_Extension/controller/InstrumentRootView.h"
#include "Orvo_Tunedeck_Extension/controller/LongPressPanel.h"
#include "Orvo_Tunedeck_Extension/lists/MIDIFileViewController.h"
#include "Orvo_Tunedeck_Extension/lists/ProgramsViewController.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/Folders.h"
#include "shared/globals/Print.h"
#include "shared/help/HelpViewController.h"

#include <random>

namespace {

// The instrument as this factory makes it: asked for its view controller, it hands back the controller that made it.
// The reference is weak, as the controller owns the unit; the module keeps the controller alive with the unit.
class ControlledAudioUnit final : public OrvoTunedeck_AudioUnit {
public:
    // The back reference stays weak, so the unit never keeps its controller alive.
    ControlledAudioUnit(const AudioComponentDescription& description, std::weak_ptr<AudioUnitViewController> controller)
        : OrvoTunedeck_AudioUnit(description), controller_(std::move(controller)) {}

    // The host's word on pulling sound reaches the view, whose display timer stops while no sound is pulled.
    void hostPullChanged() override {
        // If the controller is already gone, the host's word is dropped.
        if (const auto controller = controller_.lock()) controller->hostPullChanged();
    }

    void requestViewController(AUViewControllerCompletion completion) override {
        // A null completion is ignored and nothing is posted.
        if (!completion) return;
        // The controller is locked when the request is made, not when the completion runs. It
        // stays alive until then, and the completion gets null if the controller was already gone.
        dispatch::MainQueue::shared().async(
            [controller = controller_.lock(), completion = std::move(completion)] { completion(controller); });
    }

private:
    std::weak_ptr<AudioUnitViewController> controller_;
};

}  // namespace

std::shared_ptr<AudioUnitViewController> AudioUnitViewController::create() {
    // It must be owned by a shared_ptr before loadView() or createAudioUnit() call self(), which
    // relies on shared_from_this().
    return std::shared_ptr<AudioUnitViewController>(new AudioUnitViewController());
}

AudioUnitViewController::AudioUnitViewController() {
    registerSegue("showFiles", [] { return std::make_shared<MIDIFileViewController>(); });
    registerSegue("showPrograms", [] { return std::make_shared<ProgramsViewController>(); });
    for (const char* help : {"ShowHelp", "ShowInfo", "ShowProducts"})
        registerSegue(help, [] { return std::make_shared<HelpViewController>(); });
    // One generator is seeded once and shared by every controller. With count 1 or more it gives
    // an index from 0 to count - 1; count 6 gives 0 to 5.
    randomIndex = [](std::size_t count) {
        static std::mt19937_64 generator{std::random_device{}()};
        return std::uniform_int_distribution<std::size_t>(0, count - 1)(generator);
    };
}

AudioUnitViewController::~AudioUnitViewController() {
    if (timer_) timer_->invalidate();
    // Token 0 means no observer was added, so nothing is removed.
    if (parameterTree_ && parameterObserverToken_ != 0) {
        parameterTree_->removeParameterObserver(parameterObserverToken_);
    }
}

std::shared_ptr<AudioUnitViewController> AudioUnitViewController::self() {
    return std::static_pointer_cast<AudioUnitViewController>(shared_from_this());
}

std::shared_ptr<OrvoTunedeck_AudioUnit> AudioUnitViewController::createAudioUnit(
    const AudioComponentDescription& description) {
    // The unit receives self() as its weak back reference.
    std::shared_ptr<OrvoTunedeck_AudioUnit> unit = std::make_shared<ControlledAudioUnit>(description, self());
    setAudioUnit(unit);
    return unit;
}

void AudioUnitViewController::setAudioUnit(std::shared_ptr<OrvoTunedeck_AudioUnit> unit) {
    audioUnit_ = std::move(unit);
    safeprint("AU Diagnostics: AUAudioUnit::didSet()");
    // The hop holds the controller strongly until connectViewToAudioUnit() runs on the main queue.
    dispatch::MainQueue::shared().async([self = self()] { self->connectViewToAudioUnit(); });
}

const Soundfontprograms* AudioUnitViewController::soundfontprograms() const {
    return audioUnit_ ? audioUnit_->soundfontprograms().get() : nullptr;
}

void AudioUnitViewController::connectViewToAudioUnit() {
    // If the view is not loaded yet, viewDidLoad() makes the connection later.
    if (!isViewLoaded()) {
        safeprint("AU Diagnostics: WARNING: Plugin view is not loaded.");
        return;
    }
    safeprint("AU Diagnostics: We are about to connect the audio unit to its view controller.");
    connectSteps();
}

void AudioUnitViewController::connectSteps() {
    // The view loading and the hop may both find the same unit: it is connected, and a file started, once.
    if (connectedUnit_ == audioUnit_.get()) return;
    // connectedUnit_ is set before the steps run, so a nested call during them returns at once.
    connectedUnit_ = audioUnit_.get();
    watchSongEnds();
    logPaths();
    connectParameters();
    updateView();
    // Applies the freeze button's current state to the newly connected unit.
    onFreezeButton(freezeButton.get());
    makeFileList();
    loadSelectedFile();
}

void AudioUnitViewController::loadView() {
    const ui::Rect panel{0, 0, 600, 500};
    const ui::Rect design = InstrumentRootView::kDesign;
    auto root = std::make_shared<InstrumentRootView>(design);
    ui::View& content = *root->content();
    // The plugin view sits viewInset in from the top left, leaving room for the toolbars. Inside
    // it are the frame and a container that holds the long-press panel with the overlay above it.
    pluginView = std::make_shared<PluginView>(ui::Rect{viewInset, viewInset, panel.width, panel.height}, panel.width);
    pluginFrame = std::make_shared<PluginFrame>(panel);
    tunedeckContainer = std::make_shared<ui::View>(panel);
    auto pressPanel = std::make_shared<LongPressPanel>(panel);
    // This pointer stays valid while tunedeckView keeps the panel alive.
    longPressGesture = &pressPanel->longPress;
    tunedeckView = std::move(pressPanel);
    tunedeckOverlay = std::make_shared<TunedeckOverlay>(TunedeckOverlayBase::canvas);
    // The overlay does not handle touches, so presses reach the panel beneath it.
    tunedeckOverlay->userInteractionEnabled = false;
    tunedeckContainer->addSubview(tunedeckView);
    tunedeckContainer->addSubview(tunedeckOverlay);
    pluginView->addSubview(pluginFrame);
    pluginView->addSubview(tunedeckContainer);
    content.addSubview(pluginView);
    toolbarTop = std::make_shared<ui::View>(ui::Rect{0, 0, design.width, viewInset});
    // The toolbars are viewInset-high strips at the top and the bottom of the design rectangle.
    toolbarBottom = std::make_shared<ui::View>(ui::Rect{0, design.height - viewInset, design.width, viewInset});
    // The helper makes a square viewInset button at x on the bar. Its action locks a weak
    // controller reference and does nothing once the controller is gone.
    const auto button = [this](ui::View& bar, double x, const std::string& image, void (*act)(AudioUnitViewController&,
                                                                                           ui::Button&)) {
        auto b = std::make_shared<ui::Button>(ui::Rect{x, 0, viewInset, viewInset});
        b->setImageName(image);
        std::weak_ptr<AudioUnitViewController> weak = self();
        b->action = [weak, act](ui::Button& sender) {
            if (auto controller = weak.lock()) act(*controller, sender);
        };
        bar.addSubview(b);
        showButtonPicture(*b);
        return b;
    };
    freezeButton = button(*toolbarTop, 0, "Freeze Icon",
                          [](AudioUnitViewController& c, ui::Button& b) { c.onFreezeButton(&b); });
    toggleButton = button(*toolbarTop, viewInset, "Toggle Icon",
                          [](AudioUnitViewController& c, ui::Button& b) { c.onToggleButton(&b); });
    buttonPlay = button(*toolbarBottom, 0, "Play Icon",
                        [](AudioUnitViewController& c, ui::Button&) { c.onButtonPlay(); });
    buttonStop = button(*toolbarBottom, viewInset, "Stop Icon",
                        [](AudioUnitViewController& c, ui::Button&) { c.onButtonStop(); });
    buttonLoad = button(*toolbarBottom, 2 * viewInset, "Load Icon",
                        [](AudioUnitViewController& c, ui::Button& b) { c.onButtonLoad(&b); });
    // The bottom buttons sit side by side at 0, 1, 2 and 3 times viewInset.
    buttonTest = button(*toolbarBottom, 3 * viewInset, "Test Icon",
                        [](AudioUnitViewController& c, ui::Button& b) { c.onButtonTest(&b); });
    loadControls();
    content.addSubview(toolbarTop);
    content.addSubview(toolbarBottom);
    loadGestures(*root);
    std::weak_ptr<AudioUnitViewController> weak = self();
    root->didLayout = [weak] {
        if (auto controller = weak.lock()) controller->viewDidLayoutSubviews();
    };
    setView(std::move(root));
}

void AudioUnitViewController::viewDidLoad() {
    tunedeckView->setDelegate(this);
    tunedeckView->setViewController(this);
    startDisplayTimer();
    if (audioUnit_) {
        // If the unit came first, the view connects here. Otherwise setAudioUnit()'s hop connects
        // it later.
        connectSteps();
    } else {
        safeprint("AudioUnitViewController: WARNING: The audio unit plugin is nil (yet?).");
    }
}

void AudioUnitViewController::startDisplayTimer() {
    // Starting the timer when it already exists does nothing.
    if (timer_) return;
    std::weak_ptr<AudioUnitViewController> weak = self();
    timer_ = dispatch::MainQueue::shared().scheduleRepeatingTimer(kTimerInterval, [weak](dispatch::Timer& timer) {
        if (auto self = weak.lock()) {
            self->onTimer();
        } else {
            // Once the controller is gone, the timer stops itself.
            timer.invalidate();
        }
    });
}

void AudioUnitViewController::hostPullChanged() {
    // Before the view loads, there is nothing to drive; viewDidLoad() starts the timer then.
    if (isViewLoaded()) startDisplayTimer();
}

void AudioUnitViewController::viewDidAppear(bool) { safeprint("appear"); }

void AudioUnitViewController::viewDidDisappear(bool) { safeprint("disappear"); }

void AudioUnitViewController::logPaths() {
    if (!audioUnit_) {
        safeprint("Error: could not set paths, audio unit is nil.");
        return;
    }
    const auto documents = foundation::documentsFolder(foundation::kExtensionDeliverable);
    const auto resources = foundation::resourcesFolder();
    // A missing folder is logged as an empty path.
    safeprint("Audio Unit's documents path is: " + (documents ? documents->string() : std::string()));
    safeprint("Audio Unit's resources path is: " + (resources ? resources->string() : std::string()));
}

void AudioUnitViewController::getDirectories() {
    safeprint("ViewController:getDirectories(): Initialization, enumerating the apps accessible folders.");
    const auto resources = foundation::resourcesFolder();
    // If the resources folder is missing, neither path is set; if only the documents folder is
    // missing, resourcesPath alone is set.
    if (!resources) {
        safeprint("ViewController::getDirectories(): Resources folder is nil.");
        return;
    }
    resourcesPath = resources->string();
    safeprint("ViewController:getDirectories(): The app's resources path is: " + resourcesPath);
    const auto documents = foundation::documentsFolder(foundation::kExtensionDeliverable);
    if (!documents) {
        safeprint("ViewController:getDirectories(): Documents directory is nil.");
        return;
    }
    documentsPath = documents->string();
    safeprint("ViewController:getDirectories(): The app's documents path is: " + documentsPath);
}
