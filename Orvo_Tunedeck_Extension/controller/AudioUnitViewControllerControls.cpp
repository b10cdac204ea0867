// The progress and brightness sliders, the contrast button and the long press on the panel that reveals the tools.

#include "Orvo_Tunedeck_Extension/controller/AudioUnitViewController.h"

#include "shared/globals/Print.h"
#include "shared/globals/ViewHelpers.h"

void AudioUnitViewController::loadControls() {
    // Each control captures a weak reference, so it never keeps the controller alive; once the
    // controller is gone, its events are dropped.
    std::weak_ptr<AudioUnitViewController> weak = self();
    // The progress slider starts after the bottom toolbar's buttons: left = 4 × 40 + 10 = 170. For
    // a toolbar 800 wide, its width is 800 − 170 − 10 = 620.
    const double left = 4 * viewInset + viewInset / 4;
    sliderProgress = std::make_shared<ui::Slider>(
        ui::Rect{left, 0, toolbarBottom->frame().width - left - viewInset / 4, viewInset});
    sliderProgress->valueChanged = [weak](ui::Slider& slider) {
        if (auto controller = weak.lock()) controller->onSliderProgress(slider.value());
    };
    toolbarBottom->addSubview(sliderProgress);

    // Starts hidden; a long press on the panel reveals it.
    contrastButton = std::make_shared<ui::Button>(ui::Rect{2 * viewInset, 0, viewInset, viewInset});
    contrastButton->setImageName("Contrast Icon");
    contrastButton->setHidden(true);
    showButtonPicture(*contrastButton);
    contrastButton->action = [weak](ui::Button& sender) {
        if (auto controller = weak.lock()) controller->onContrastButton(&sender);
    };
    toolbarTop->addSubview(contrastButton);

    brightnessSlider = std::make_shared<TrackingSlider>(ui::Rect{3 * viewInset + viewInset / 4, 0, 5 * viewInset,
                                                                 viewInset});
    // toolbarTop, toolbarBottom, pluginFrame and longPressGesture are used without checks, so
    // loadView must have set them first.
    brightnessSlider->setValue(pluginFrame->contrast);
    brightnessSlider->setHidden(true);
    brightnessSlider->valueChanged = [weak](ui::Slider& slider) {
        if (auto controller = weak.lock()) controller->onBrightnessSlider(slider.value());
    };
    brightnessSlider->editingEnded = [weak](ui::Slider&) {
        if (auto controller = weak.lock()) controller->onSliderEnd();
    };
    toolbarTop->addSubview(brightnessSlider);

    longPressGesture->action = [weak](ui::GestureState state) {
        if (auto controller = weak.lock()) controller->onlongPressGesture(state);
    };
}

void AudioUnitViewController::onContrastButton(ui::Button* sender) {
    if (!brightnessSlider) return;
    brightnessSlider->setHidden(!brightnessSlider->isHidden());
    // Touches stay locked for as long as the brightness slider is shown; the button is dimmed to
    // 0.5 while the slider is hidden.
    touchesLocked = !brightnessSlider->isHidden();
    if (sender != nullptr) {
        sender->alpha = brightnessSlider->isHidden() ? 0.5 : 1.0;
        sender->setNeedsDisplay();
    }
}

// Letting go of the slider, which is shown while dragged, toggles it hidden again: this unlocks
// touches and dims the contrast button.
void AudioUnitViewController::onSliderEnd() { onContrastButton(contrastButton.get()); }

void AudioUnitViewController::onlongPressGesture(ui::GestureState state) {
    if (!contrastButton || !freezeButton || !brightnessSlider) return;
    switch (state) {
        case ui::GestureState::began:
            contrastButton->setHidden(!contrastButton->isHidden());
            // The freeze button always follows the contrast button's visibility. Hiding them also
            // hides the slider.
            freezeButton->setHidden(contrastButton->isHidden());
            if (contrastButton->isHidden()) {
                brightnessSlider->setHidden(true);
                touchesLocked = false;
            } else {
                touchesLocked = true;
            }
            break;
        case ui::GestureState::ended:
            contrastButton->alpha = 1.0;
            contrastButton->setNeedsDisplay();
            // The lock set when a press begins lasts only until it ends; the contrast button
            // returns to full opacity whether it is shown or not.
            touchesLocked = false;
            break;
        case ui::GestureState::changed:
        case ui::GestureState::cancelled:
            break;
    }
}

void AudioUnitViewController::showButtonPicture(ui::Button& button) {
    // The image view is pinned to the button's edges before its picture is loaded.
    pinToSuperviewEdges(*button.imageView());
    loadIconPicture(button.imageView(), button.imageName());
}
