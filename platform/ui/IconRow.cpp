#include "platform/ui/IconRow.h"

#include <algorithm>

namespace ui {

double pixelsPerUnit(const View& view) {
    double pixels = 1;
    for (const View* at = &view; at != nullptr; at = at->superview()) pixels *= at->scale();
    return pixels;
}

double layoutIconRow(std::span<const std::shared_ptr<Button>> buttons, Rect row, double unitPixels) {
    if (unitPixels <= 0) return row.x;
    const double spacing = kIconRowSpacingPixels / unitPixels;
    const double count = static_cast<double>(buttons.size());
    double side = std::min(kIconRowPicturePixels / unitPixels, row.height);
    if (count > 0) side = std::min(side, (row.width - spacing * (count + 1)) / count);
    side = std::max(0.0, side);
    double x = row.x + spacing;
    for (const std::shared_ptr<Button>& button : buttons) {
        button->setFrame({x, row.y + (row.height - side) / 2, side, side});
        x += side + spacing;
    }
    return x;
}

}  // namespace ui
