/*
 * Wraps the overlay state in a view. Note, note-off and controller events for unfiltered channels
 * go to baseClass, then only the bars' area is marked for redraw. draw hands the whole bounds to
 * baseClass, which decays and paints the bars.
 */
#include "Orvo_Tunedeck_Extension/views/TunedeckOverlay.h"

#include <algorithm>

// The colors are made here because channelColors stays transparent until makeColors runs.
TunedeckOverlay::TunedeckOverlay(ui::Rect frame) : View(frame) { baseClass.makeColors(); }

bool TunedeckOverlay::isFiltered(std::uint8_t channel) const {
    // The raw channel is compared, so filtering 15 does not catch channel 20, even though
    // baseClass folds 20 onto 15.
    return std::find(channelFilter.begin(), channelFilter.end(), channel) != channelFilter.end();
}

void TunedeckOverlay::setNote(std::uint8_t channel, std::uint8_t note, std::uint8_t value) {
    if (isFiltered(channel)) return;
    baseClass.noteEvent(channel, note, value);
    update();
}

void TunedeckOverlay::setNotesOff(std::uint8_t channel) {
    if (isFiltered(channel)) return;
    baseClass.clearNoteCount(channel);
    update();
}

void TunedeckOverlay::setController(std::uint8_t channel, std::uint8_t value) {
    if (isFiltered(channel)) return;
    baseClass.controllerEvent(channel, value);
    update();
}

void TunedeckOverlay::update() {
    const ui::Rect fitted = TunedeckOverlayBase::apply(ResizingBehavior::aspectFit, TunedeckOverlayBase::canvas,
                                                       bounds(), baseClass);
    // Example: with a fitted rect of 300 x 164 at the origin, sx and sy are 0.5 and the dirty rect
    // is {74.5, 29.5, 191, 51}.
    const double sx = fitted.width / TunedeckOverlayBase::canvas.width;
    const double sy = fitted.height / TunedeckOverlayBase::canvas.height;
    const ui::Rect bars = TunedeckOverlayBase::barsArea;
    setNeedsDisplayInRect({fitted.minX() + bars.x * sx, fitted.minY() + bars.y * sy, bars.width * sx, bars.height * sy});
}

void TunedeckOverlay::reset() { baseClass.clearActivity(); }

void TunedeckOverlay::draw(ui::GraphicsContext& ctx, ui::Rect) {
    if (isHidden()) return;
    baseClass.draw(ctx, bounds(), ResizingBehavior::aspectFit);
}
