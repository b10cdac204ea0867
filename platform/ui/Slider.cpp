/*
 * A horizontal slider. It draws a grey track, a blue filled part up to the value and a round
 * thumb. Touches map their x to a value in [minimum, maximum]. Changes made by touch call
 * valueChanged; setValue alone only clamps and redraws.
 */
#include "platform/ui/Slider.h"

#include <algorithm>

namespace ui {

namespace {

// The thumb's diameter; the track is inset by half of it at each end, so the thumb stays inside
// the bounds.
constexpr double kThumb = 24;

}  // namespace

Slider::Slider(Rect frame, float minimumValue, float maximumValue)
    : View(frame), minimum_(minimumValue), maximum_(std::max(minimumValue, maximumValue)), value_(minimumValue) {}

void Slider::setValue(float value) {
    const float clamped = std::clamp(value, minimum_, maximum_);
    // An unchanged value asks for no redraw.
    if (clamped == value_) return;
    value_ = clamped;
    setNeedsDisplay();
}

void Slider::draw(GraphicsContext& ctx, Rect) {
    const Rect b = bounds();
    const double track = std::max(0.0, b.width - kThumb);
    // Example: range 0...10, value 5, width 124: track 100, fraction 0.5, thumb centre at 12 + 50
    // = 62. An empty range puts the thumb at the left end.
    const double fraction = maximum_ > minimum_ ? (value_ - minimum_) / (maximum_ - minimum_) : 0;
    const double x = kThumb / 2 + fraction * track;
    const double y = b.height / 2;
    ctx.fill(Path::roundedRect({kThumb / 2, y - 2, track, 4}, 2), Color::lightGray());
    ctx.fill(Path::roundedRect({kThumb / 2, y - 2, x - kThumb / 2, 4}, 2), Color{0, 0.48, 1, isEnabled ? 1.0 : 0.4});
    ctx.fill(Path::oval({x - kThumb / 2, y - kThumb / 2, kThumb, kThumb}), Color::white());
    ctx.stroke(Path::oval({x - kThumb / 2, y - kThumb / 2, kThumb, kThumb}), Color::lightGray(), {});
}

void Slider::touchesBegan(const std::vector<Touch>& touches) {
    follow(touches.front().location);
}

void Slider::touchesMoved(const std::vector<Touch>& touches) {
    follow(touches.front().location);
}

void Slider::follow(Point p) {
    if (!isEnabled) return;
    const double track = bounds().width - kThumb;
    // A view no wider than the thumb has no track, and touches there give the minimum.
    const double fraction = track > 0 ? std::clamp((p.x - kThumb / 2) / track, 0.0, 1.0) : 0;
    const float value = minimum_ + static_cast<float>(fraction) * (maximum_ - minimum_);
    // Returning here keeps valueChanged to real changes.
    if (value == value_) return;
    setValue(value);
    if (valueChanged) valueChanged(*this);
}

}  // namespace ui
