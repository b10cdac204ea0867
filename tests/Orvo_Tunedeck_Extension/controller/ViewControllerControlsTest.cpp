// The toolbar sliders, the contrast button and the long press on the panel, worked by touches as a window delivers
// them, on the main queue's manual clock.

#include "tests/Orvo_Tunedeck_Extension/controller/ViewControllerFixture.h"

#include "platform/ui/HeadlessRenderer.h"

namespace {

// Each test starts with the view already shown, and every touch goes through the one TouchRouter
// below.
class ViewControllerControls : public ShownViewControllerFixture {
protected:
    // A root point over a toolbar control, at value of a slider (0...1) or at the centre of a button.
    ui::Point at(const ui::View& control, double value = 0.5) const {
        // A thumb 24 wide: value 0 lands on the thumb's centre at the left end, value 1 at the
        // right. For a frame at x 10, width 224, in a bar at x 0, value 0.5 gives 10 + 12 + 100 =
        // 122.
        constexpr double kThumb = 24;
        // Control frames are relative to their superview, so its origin is added to get a point in
        // the root view.
        const ui::Rect bar = control.superview()->frame();
        const ui::Rect frame = control.frame();
        return {bar.x + frame.x + kThumb / 2 + value * (frame.width - kThumb), bar.y + frame.y + frame.height / 2};
    }

    // A finger on the panel where it has no control, held for seconds of the queue's clock.
    void holdOnPanel(double seconds, double moveBy = 0) {
        const double inset = AudioUnitViewController::viewInset;
        const ui::Point point{inset + 300, inset + 20};
        pointer.press(controller->view(), point);
        // The point was chosen off every control; an empty hotspot mode checks that nothing on the
        // panel took the press.
        ASSERT_TRUE(controller->tunedeckView->hotspotMode().empty());
        // The finger moves before the clock advances, so the long press already sees the
        // displacement when its time is up.
        if (moveBy != 0) pointer.move({point.x + moveBy, point.y});
        queue().advanceClock(seconds);
        pointer.release({point.x + moveBy, point.y});
    }

    // The song's time line: the selection's songs change their tempo.
    SongTimeline timeline() const {
        const auto& player = unit->sequencer();
        // Song position becomes a fraction through this time line because the tempo changes, so
        // samples are not proportional to song time.
        return SongTimeline(*player->playingSong(), player->samplerate());
    }
    // The fraction of the song's time played.
    double playedRatio() const {
        return timeline().progressAt(static_cast<double>(unit->sequencer()->sequencerPositionV()));
    }

    ui::TouchRouter pointer;
};

TEST_F(ViewControllerControls, DraggingTheProgressSliderSeeks) {
    const ui::View& slider = *controller->sliderProgress;
    pointer.press(controller->view(), at(slider, 0.75));
    EXPECT_FLOAT_EQ(controller->sliderProgress->value(), 0.75f);
    pointer.move(at(slider, 0.25));
    pointer.release(at(slider, 0.25));
    render();
    // One render may carry the position up to kFrames samples past the seek point; as a song
    // fraction that is the upper tolerance.
    const double buffer = kFrames / unit->sequencer()->samplerate() / timeline().durationSeconds();
    EXPECT_GE(playedRatio(), 0.25 - 1e-6);
    EXPECT_LE(playedRatio(), 0.25 + buffer + 1e-6);
}

TEST_F(ViewControllerControls, ProgressSliderFollowsPlaybackEverySixthTick) {
    const float untouched = 1.0f;
    // The slider is set to 1 before each tick; only ticks whose counter is a multiple of 6
    // overwrite it with the played fraction.
    for (int i = 0; i < 12; ++i) {
        render();
        controller->sliderProgress->setValue(untouched);
        tick();
        if (controller->counter % 6 == 0) {
            EXPECT_FLOAT_EQ(controller->sliderProgress->value(), static_cast<float>(playedRatio()))
                << controller->counter;
            EXPECT_GT(controller->sliderProgress->value(), 0.0f);
        } else {
            EXPECT_EQ(controller->sliderProgress->value(), untouched) << controller->counter;
        }
    }

    // Once stopped, no tick moves the slider, not even on multiples of 6.
    controller->onButtonStop();
    render();
    for (int i = 0; i < 12; ++i) {
        controller->sliderProgress->setValue(untouched);
        tick();
        EXPECT_EQ(controller->sliderProgress->value(), untouched) << controller->counter;
    }
}

TEST_F(ViewControllerControls, LongPressShowsTheToolsAndTheBrightnessSliderSetsTheFrameContrast) {
    ASSERT_TRUE(controller->contrastButton->isHidden());
    ASSERT_TRUE(controller->brightnessSlider->isHidden());
    // 0.55 s is past the hold threshold, which the OnlyAStillHeldPressCounts cases put between
    // 0.45 and 0.55 s.
    holdOnPanel(0.55);
    EXPECT_FALSE(controller->contrastButton->isHidden());
    EXPECT_FALSE(controller->freezeButton->isHidden());
    EXPECT_EQ(controller->contrastButton->alpha, 1.0);
    EXPECT_FALSE(controller->touchesLocked);

    const ui::Point contrast = at(*controller->contrastButton);
    pointer.press(controller->view(), contrast);
    pointer.release(contrast);
    EXPECT_FALSE(controller->brightnessSlider->isHidden());
    EXPECT_EQ(controller->contrastButton->alpha, 1.0);
    EXPECT_TRUE(controller->touchesLocked);

    const ui::View& brightness = *controller->brightnessSlider;
    pointer.press(controller->view(), at(brightness, 0.2));
    pointer.move(at(brightness, 0.6));
    // Contrast follows the drag while the finger is still down, and the frame is marked for
    // redraw.
    EXPECT_FLOAT_EQ(controller->pluginFrame->contrast, 0.6f);
    EXPECT_TRUE(controller->pluginFrame->needsDisplay());
    EXPECT_TRUE(controller->touchesLocked);
    pointer.release(at(brightness, 0.6));
    // Releasing hides the slider, dims the button to half alpha and frees touches; the contrast
    // set by the drag stays.
    EXPECT_TRUE(controller->brightnessSlider->isHidden());
    EXPECT_EQ(controller->contrastButton->alpha, 0.5);
    EXPECT_FALSE(controller->touchesLocked);
    EXPECT_FLOAT_EQ(controller->pluginFrame->contrast, 0.6f);

    pointer.press(controller->view(), contrast);
    pointer.release(contrast);
    ASSERT_FALSE(controller->brightnessSlider->isHidden());
    // A second long press while the brightness slider shows hides all the tools at once.
    holdOnPanel(0.55);
    EXPECT_TRUE(controller->contrastButton->isHidden());
    EXPECT_TRUE(controller->freezeButton->isHidden());
    EXPECT_TRUE(controller->brightnessSlider->isHidden());
    EXPECT_FALSE(controller->touchesLocked);
}

TEST_F(ViewControllerControls, OnlyAStillHeldPressCounts) {
    struct Case {
        double seconds, moveBy;
        bool shows;
    };
    // A move of 8 still counts as held, 12 cancels; 0.45 s and shorter is too brief.
    for (const Case c : {Case{0.55, 0, true}, Case{0.55, 8, true}, Case{0.45, 0, false}, Case{0.02, 0, false},
                         Case{0.55, 12, false}}) {
        // Hiding again before each case keeps a button shown by the previous case from passing
        // this one.
        controller->contrastButton->setHidden(true);
        holdOnPanel(c.seconds, c.moveBy);
        EXPECT_EQ(!controller->contrastButton->isHidden(), c.shows) << c.seconds << " " << c.moveBy;
    }
}

TEST_F(ViewControllerControls, PressLocksTouchesWhileItIsHeld) {
    const double inset = AudioUnitViewController::viewInset;
    const ui::Point point{inset + 300, inset + 20};
    pointer.press(controller->view(), point);
    queue().advanceClock(0.55);
    EXPECT_FALSE(controller->contrastButton->isHidden());
    EXPECT_TRUE(controller->touchesLocked);
    // Cancelling releases no lock; only the next tap gesture clears it.
    pointer.cancel();
    EXPECT_TRUE(controller->touchesLocked);  // a cancelled press leaves the lock to the next tap
    controller->onTapGesture();
    EXPECT_FALSE(controller->touchesLocked);
}

}  // namespace
