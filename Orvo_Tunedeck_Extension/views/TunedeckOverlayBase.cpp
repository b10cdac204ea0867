/*
 * Keeps the per-channel bar levels, held-note counts and last note names of the overlay, and
 * paints them. Events raise a channel's level to the event's value but never lower it. draw lowers
 * every level by a fixed step each pass before painting, so bars fall only as fast as redraws
 * come. Channels above 15 fold onto 15, and values are scaled from 0..127 to 0..1.
 */
#include "Orvo_Tunedeck_Extension/views/TunedeckOverlayBase.h"

#include "platform/ui/Path.h"
#include "shared/midievents/NoteNames.h"

#include <algorithm>

namespace {
constexpr const char* kNoNote = "---";
// Keeps the index inside the 16-entry arrays: channel 20 acts on 15.
int clampChannel(std::uint8_t channel) { return std::min<int>(channel, 15); }
// 64 gives about 0.504, 127 gives 1.0, and anything above 127 is held at 1.0.
double toLevel(std::uint8_t value) { return std::min(value / 127.0, 1.0); }
}  // namespace

TunedeckOverlayBase::TunedeckOverlayBase() { channelNoteNumberTextContent.fill(kNoNote); }

void TunedeckOverlayBase::makeColors() {
    const ui::Hsba source = channelColor.toHsba();
    for (int i = 0; i < channelCount; ++i) {
        // The hue step is 1/16, so channel 15 gets hue 0.9375 and no two channels share a hue;
        // alpha is 0.75 whatever channelColor's alpha is.
        channelColors[i] = ui::Color::fromHsba({i * 0.0625, source.saturation, source.brightness, source.alpha})
                               .withAlpha(0.75);
    }
}

void TunedeckOverlayBase::noteEvent(std::uint8_t channel, std::uint8_t note, std::uint8_t value) {
    const int c = clampChannel(channel);
    const double v = toLevel(value);
    // Only raises the bar: a quieter note, or a note-off at 0, leaves a decaying bar where it is.
    if (valueNotes[c] < v) valueNotes[c] = v;
    if (v > 0) {
        ++noteCount[c];
        const auto& names = noteNames().values;
        // The note is capped at 127, then checked against the table's size, so a shorter table
        // gives "---" instead of reading past its end.
        const std::size_t index = std::min<std::size_t>(note, 127);
        channelNoteNumberTextContent[c] = index < names.size() ? names[index] : kNoNote;
    } else {
        --noteCount[c];
        channelNoteNumberTextContent[c] = kNoNote;
    }
    // An unmatched note-off takes the count to -1, and this puts it back to 0, so the next note-on
    // counts as one held note.
    if (noteCount[c] < 0) noteCount[c] = 0;
}

void TunedeckOverlayBase::controllerEvent(std::uint8_t channel, std::uint8_t value) {
    const int c = clampChannel(channel);
    const double v = toLevel(value);
    if (valueControllers[c] < v) valueControllers[c] = v;
}

bool TunedeckOverlayBase::hasActivity() const {
    const auto up = [](double level) { return level > 0; };
    return std::any_of(valueNotes.begin(), valueNotes.end(), up) ||
           std::any_of(valueControllers.begin(), valueControllers.end(), up);
}

void TunedeckOverlayBase::clearActivity() {
    valueNotes.fill(0);
    valueControllers.fill(0);
    channelNoteNumberTextContent.fill(kNoNote);
}

void TunedeckOverlayBase::clearNoteCount(std::uint8_t channel) { noteCount[clampChannel(channel)] = 0; }

ui::Rect TunedeckOverlayBase::apply(ResizingBehavior behavior, ui::Rect rect, ui::Rect target,
                                    TunedeckOverlayBase& instance) {
    const FittedCanvas fitted = fitCanvas(rect, target, behavior);
    // When fitCanvas gives no scale, the scale recorded last time stays.
    if (fitted.scale) instance.TunedeckOverlayScale = *fitted.scale;
    return fitted.rect;
}

void TunedeckOverlayBase::draw(ui::GraphicsContext& ctx, ui::Rect frame, ResizingBehavior resizing) {
    ctx.saveGState();
    const ui::Rect r = apply(resizing, canvas, frame, *this);
    ctx.translateBy(r.minX(), r.minY());
    // From here on, drawing uses the 600 x 328 canvas coordinates.
    ctx.scaleBy(r.width / canvas.width, r.height / canvas.height);

    // The decay follows the drawing passes, not the clock.
    for (double& n : valueNotes) n = std::max(n - reducing1, 0.0);
    for (double& k : valueControllers) k = std::max(k - reducing2, 0.0);

    for (int i = 0; i < channelCount; ++i) {
        // Channels are 24 canvas units apart from x = 160, so channel 15 is centred at 520, inside
        // barsArea.
        const double x = 160 + 24.0 * i;
        const auto bar = [&](double level, double halfWidth) {
            ctx.saveGState();
            // Bars grow up from the baseline at y = 160 and are at most 100 units tall, so a level
            // of 0.5 spans y 110 to 160.
            ctx.translateBy(x, 160 - 100 * level);
            ctx.fill(ui::Path::roundedTopRect({-halfWidth, 0, 2 * halfWidth, 100 * level}, 0.5), channelColors[i]);
            ctx.restoreGState();
        };
        // The 8-wide controller bar is painted first and the 20-wide note bar over it, in the same
        // channel color.
        bar(valueControllers[i], 4);
        bar(valueNotes[i], 10);
    }
    ctx.restoreGState();
}
