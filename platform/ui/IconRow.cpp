/*
 * Works out the size of icon-row pictures from the window's size and lays out rows in a view's own
 * units. The conversion goes through the product of the scales up the superview chain.
 * windowSizeOf and pixelsPerUnit walk that chain to supply layoutIconRow's unitPixels and
 * picturePixels.
 */
#include "platform/ui/IconRow.h"

#include <algorithm>

namespace ui {

namespace {

// The window size from which on the pictures keep their full size.
constexpr Size kFullSizeWindow{680, 640};

}  // namespace

double iconRowPicturePixels(Size window) {
    // Example: a 340 x 640 window gives fractions 0.5 and 1, so 18 pixels; a 1360 x 1280 window
    // gives 2, clamped to 1, so 36.
    const double fraction = std::min(window.width / kFullSizeWindow.width, window.height / kFullSizeWindow.height);
    return kIconRowPicturePixels * std::clamp(fraction, 0.0, 1.0);
}

Size windowSizeOf(const View& view) {
    const View* top = &view;
    while (top->superview() != nullptr) top = top->superview();
    return {top->frame().width, top->frame().height};
}

double pixelsPerUnit(const View& view) {
    double pixels = 1;
    // Example: a view of scale 2 inside a superview of scale 1.5 covers 3 window pixels per unit.
    for (const View* at = &view; at != nullptr; at = at->superview()) pixels *= at->scale();
    return pixels;
}

double layoutIconRow(std::span<const std::shared_ptr<Button>> buttons, Rect row, double unitPixels,
                     double picturePixels) {
    // A zero or negative unitPixels would divide by zero or flip sizes, so nothing is placed.
    if (unitPixels <= 0) return row.x;
    const double spacing = kIconRowSpacingPixels / unitPixels;
    const double count = static_cast<double>(buttons.size());
    double side = std::min(picturePixels / unitPixels, row.height);
    // Example: width 100, spacing 8, three buttons leave (100 - 32) / 3 ≈ 22.7 per picture.
    if (count > 0) side = std::min(side, (row.width - spacing * (count + 1)) / count);
    // A row narrower than its spacings would give a negative side.
    side = std::max(0.0, side);
    double x = row.x + spacing;
    for (const std::shared_ptr<Button>& button : buttons) {
        button->setFrame({x, row.y + (row.height - side) / 2, side, side});
        x += side + spacing;
    }
    return x;
}

}  // namespace ui
