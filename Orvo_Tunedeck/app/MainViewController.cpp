/*
 * Builds and runs the main screen. loadView makes eight picture buttons from a table of image
 * names and handlers, plus a hidden bank-reading label and the instrument area, then wires the
 * hub's callbacks back to this screen. Presses go through the handlers either to the hub or to
 * segues registered in the constructor, and prepare hands each destination what it needs. Alerts
 * wait in a queue and are presented one at a time. Callbacks hold a weak reference and do nothing
 * once the controller is gone.
 */
#include "Orvo_Tunedeck/app/MainViewController.h"

#include <algorithm>
#include <array>
#include <functional>
#include <string>

#include "Orvo_Tunedeck/app/ProgramMessages.h"
#include "Orvo_Tunedeck/configuration/ConfigurationViewController.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/Folders.h"
#include "platform/ui/IconRow.h"
#include "platform/ui/Label.h"
#include "platform/ui/Path.h"
#include "platform/ui/SystemBrowser.h"
#include "platform/ui/Url.h"
#include "shared/globals/Print.h"
#include "shared/globals/ViewHelpers.h"
#include "shared/help/HelpViewController.h"

namespace {

// The same gap is used above the row, between the row and the instrument view, and around the bank
// line.
constexpr double kMargin = ui::kIconRowSpacingPixels;
// The same dark as the instrument's view, so the two read as one screen.
constexpr ui::Color kBackground{0.08, 0.09, 0.11, 1};
constexpr ui::Color kBankReadingText{0.85, 0.87, 0.9, 1};

// The area of the instrument's view: whatever is shown in it fills it.
class InstrumentArea final : public ui::View {
public:
    // Every child is set to the area's bounds, so the view the engine puts in follows each resize.
    void setFrame(ui::Rect frame) override {
        View::setFrame(frame);
        for (const auto& shown : subviews()) shown->setFrame(bounds());
    }
};

// The button row across the top, the line of the bank being read beside it and the instrument's view below them,
// laid out again on every resize.
class MainView final : public ui::View {
public:
    MainView(std::vector<std::shared_ptr<ui::Button>> buttons, std::shared_ptr<ui::Label> bankReading,
             std::shared_ptr<ui::View> pluginView)
        : buttons_(std::move(buttons)), bankReading_(std::move(bankReading)), pluginView_(std::move(pluginView)) {
        for (const auto& button : buttons_) addSubview(button);
        addSubview(bankReading_);
        addSubview(pluginView_);
    }

    void setFrame(ui::Rect frame) override {
        View::setFrame(frame);
        const ui::Rect b = bounds();
        const double picture = ui::iconRowPicturePixels(ui::windowSizeOf(*this));
        // The row gets a band of height picture starting one margin from the top.
        ui::layoutIconRow(buttons_, {0, kMargin, b.width, picture}, ui::pixelsPerUnit(*this), picture);
        // With no buttons the bank line starts at x 0.
        const double rowEnd = buttons_.empty() ? 0.0 : buttons_.back()->frame().maxX() + kMargin;
        // max keeps the width at zero when the row is wider than the view.
        bankReading_->setFrame({rowEnd, kMargin, std::max(0.0, b.width - rowEnd - kMargin), picture});
        // With a picture side p, the instrument view starts at 2·kMargin + p: one margin above the
        // row and one below it.
        const double top = 2 * kMargin + picture;
        pluginView_->setFrame({0, top, b.width, std::max(0.0, b.height - top)});
    }

    void draw(ui::GraphicsContext& ctx, ui::Rect dirty) override { ctx.fill(ui::Path::rect(dirty), kBackground); }

private:
    std::vector<std::shared_ptr<ui::Button>> buttons_;
    std::shared_ptr<ui::Label> bankReading_;
    std::shared_ptr<ui::View> pluginView_;
};

}  // namespace

MainViewController::MainViewController(std::shared_ptr<::ViewController> hub)
    : hub(std::move(hub)), openURL(&ui::openInSystemBrowser) {
    // The three help segues all build a HelpViewController; prepare tells it which page the
    // identifier stands for.
    registerSegue("ShowConfig", [] { return std::make_shared<ConfigurationViewController>(); });
    for (const char* help : {"ShowHelp", "ShowInfo", "ShowProducts"})
        registerSegue(help, [] { return std::make_shared<HelpViewController>(); });
}

void MainViewController::loadView() {
    // The order of this table fixes which button lands in each field below, so entries and field
    // assignments must change together.
    const std::array<std::pair<const char*, std::function<void(MainViewController&)>>, 8> actions{{
        {"Play Icon", &MainViewController::onButtonPlay},
        {"Stop Icon", &MainViewController::onButtonStop},
        {"Files Icon", &MainViewController::onButtonFiles},
        {"Config Icon", &MainViewController::onButtonConfig},
        {"Instrument Icon", &MainViewController::onButtonPlaylist},
        {"Toggle Icon", [](MainViewController& screen) { screen.performSegue("ShowProducts", &screen); }},
        {"Help Icon", &MainViewController::showHelp},
        {"Info Icon", [](MainViewController& screen) { screen.performSegue("ShowInfo", &screen); }},
    }};
    std::vector<std::shared_ptr<ui::Button>> buttons;
    for (const auto& [picture, handler] : actions) {
        auto button = std::make_shared<ui::Button>();
        button->setImageName(picture);
        // The lock keeps the controller alive for the call and fails when it is gone. It also
        // fails when the controller is not owned by a shared_ptr, and then presses do nothing. The
        // controller's fields hold the buttons, so a strong capture would keep the controller
        // alive through its own buttons.
        button->action = [weak = weak_from_this(), this, handler = handler](ui::Button&) {
            if (const auto keep = weak.lock()) handler(*this);
        };
        pinToSuperviewEdges(*button->imageView());
        loadIconPicture(button->imageView(), picture);
        buttons.push_back(std::move(button));
    }
    // Indices follow the table above: 0 play through 7 info.
    buttonPlay = buttons[0];
    buttonStop = buttons[1];
    buttonFiles = buttons[2];
    buttonConfig = buttons[3];
    buttonPlaylist = buttons[4];
    buttonToggle = buttons[5];
    buttonHelp = buttons[6];
    buttonInfo = buttons[7];
    pluginView = std::make_shared<InstrumentArea>();
    bankReading = std::make_shared<ui::Label>();
    bankReading->textColor = kBankReadingText;
    bankReading->setHidden(true);
    setView(std::make_shared<MainView>(std::move(buttons), bankReading, pluginView));
    // Lays the subviews out once at a starting size, until the window gives the view another
    // frame.
    view().setFrame({0, 0, 480, 360});
    // Without a hub the screen shows, but its buttons and callbacks reach nothing.
    if (hub) {
        hub->view = viewPointer();
        hub->onBankReading = [weak = weak_from_this(), this](const std::filesystem::path& bank) {
            if (const auto keep = weak.lock()) showBankReading(bank);
        };
        hub->onSoundsetRefused = [weak = weak_from_this(), this](const SoundsetRefusal& refusal) {
            if (const auto keep = weak.lock()) showSoundsetRefused(refusal);
        };
    }
    // Hands the instrument area to the player, which puts the instrument's view inside it.
    if (hub && hub->player) hub->player->setPluginView(pluginView);
}

void MainViewController::prepare(ui::Segue& segue, const std::any&) {
    // Segues without an identifier are ignored.
    if (segue.identifier.empty()) return;
    safeprint("ViewController::prepare() : Segue '" + segue.identifier + "'.");
    if (segue.identifier == "ShowConfig") {
        // The cast skips the set-up when the destination is not a configuration screen; the
        // delegate is null when there is no hub.
        if (auto* configuration = dynamic_cast<ConfigurationViewController*>(segue.destination.get())) {
            configuration->delegate = hub.get();
            if (hub) configuration->showLoadedSoundset(hub->loadedSoundset());
        }
    } else if (segue.identifier == "ShowHelp" || segue.identifier == "ShowInfo" ||
               segue.identifier == "ShowProducts") {
        // The identifier tells the help screen which page to show.
        if (auto* help = dynamic_cast<HelpViewController*>(segue.destination.get())) help->prepareInfo(segue.identifier);
    }
}

std::string MainViewController::makerPage() {
    const auto resources = foundation::resourcesFolder();
    // A file address for help/index.html in the resources; empty when there is no resources
    // folder.
    return resources ? ui::fileUrl((*resources / "help" / "index.html").string()) : std::string();
}

void MainViewController::showHelp() {
    const std::string page = makerPage();
    // An empty page or a missing opener skips the call and logs. In every case the help screen
    // opens afterwards.
    if (page.empty() || !openURL || !openURL(page))
        safeprint("ViewController::showHelp() : No web browser to open '" + page + "' in; the help screen shows it.");
    performSegue("ShowHelp", this);
}

void MainViewController::showBankReading(const std::filesystem::path& bank) {
    // An empty path clears the text and hides the line.
    bankReading->setText(bank.empty() ? std::string() : "Loading " + bank.filename().string() + " …");
    bankReading->setHidden(bank.empty());
}

void MainViewController::showSoundsetRefused(const SoundsetRefusal& refusal) {
    // text(true) is the form for standard error, text(false) the form for the window.
    reportWarning(refusal.text(true) + "; the sound set chosen before plays on");
    // The window has room for the bank's name, not for its folders. The configuration screen that reported the choice
    // closes only after its report: the alert follows it.
    std::vector<std::string> message = {"The sound set cannot be used: " + refusal.text(false) + ".",
                                        "The sound set chosen before plays on."};
    dispatch::MainQueue::shared().async([weak = weak_from_this(), this, message = std::move(message)] {
        // The alert is dropped if the controller is gone by the time the queue runs this.
        if (const auto keep = weak.lock()) showAlert("Sound set not available", message);
    });
}

std::shared_ptr<ui::AlertController> MainViewController::showAlert(const std::string& title,
                                                                   std::vector<std::string> messageLines) {
    auto alert = std::make_shared<ui::AlertController>(title, std::move(messageLines));
    // Choosing OK tries to present the next waiting alert.
    alert->addAction({"OK", ui::AlertActionStyle::cancel, [weak = weak_from_this(), this] {
                          if (const auto keep = weak.lock()) showWaitingAlert();
                      }});
    waitingAlerts_.push_back(alert);
    // Presents at once if nothing else is presented; otherwise the alert waits in the queue.
    showWaitingAlert();
    return alert;
}

void MainViewController::showWaitingAlert() {
    // Anything already presented, such as the configuration screen or another alert, holds the
    // queue back.
    if (waitingAlerts_.empty() || presentedViewController() != nullptr) return;
    const std::shared_ptr<ui::AlertController> next = waitingAlerts_.front();
    waitingAlerts_.pop_front();
    present(next, true);
}

void MainViewController::onButtonPlay() {
    if (hub) hub->onButtonPlay();
}

void MainViewController::onButtonStop() {
    if (hub) hub->onButtonStop();
}

void MainViewController::onButtonFiles() {
    // true lets several files be picked at once.
    auto picker = std::make_shared<ui::DocumentPicker>(std::vector<std::string>{"mid", "midi", "kar"}, true);
    picker->delegate = this;
    present(picker, true);
}

void MainViewController::onButtonConfig() { performSegue("ShowConfig", this); }

void MainViewController::onButtonPlaylist() {
    // Toggles the instrument view's visibility; does nothing before loadView has made it.
    if (pluginView) pluginView->setHidden(!pluginView->isHidden());
}

void MainViewController::documentPickerDidPick(ui::DocumentPicker&, const std::vector<std::filesystem::path>& files) {
    if (hub) hub->documentPicker(files);
}

void MainViewController::documentPickerWasCancelled(ui::DocumentPicker&) {
    if (hub) hub->documentPickerWasCancelled();
}
