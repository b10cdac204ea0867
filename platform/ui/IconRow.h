#pragma once
// The rows of picture buttons along the edges of a window (the main screen's own row, the instrument's toolbars)
// look alike at every window size: square pictures of one size in window pixels, one spacing apart, the first one
// spacing from the row's left edge. The size follows from the window's size alone, and each row is laid out here,
// so that rows in views of different scales still line up on the screen.
//
// Thread contract: main queue only.

#include <memory>
#include <span>

#include "platform/ui/Button.h"
#include "platform/ui/Geometry.h"

namespace ui {

inline constexpr double kIconRowPicturePixels = 36;
inline constexpr double kIconRowSpacingPixels = 8;

// The side of the pictures of every icon row in a window of that size, in pixels: kIconRowPicturePixels in windows
// of at least 680 x 640, in proportion to the narrower of the two below that (the instrument's view, which scales
// its rows' bands with the window, has room for them down to windows some 300 pixels high).
double iconRowPicturePixels(Size window);
// The size of the window view is shown in: the frame of the top of its tree.
Size windowSizeOf(const View& view);

// The window pixels one unit of view's own coordinates covers (the scales of view and of all its superviews).
double pixelsPerUnit(const View& view);

// Places buttons side by side in row, a rectangle in the coordinates of their superview, centred in its height, with
// pictures of picturePixels. unitPixels: the window pixels one of those units covers. Where the row is too thin or
// too narrow for them, all of them take the size that fits. Returns the x just right of the last button plus one
// spacing: where whatever follows the row may start.
double layoutIconRow(std::span<const std::shared_ptr<Button>> buttons, Rect row, double unitPixels,
                     double picturePixels);

}  // namespace ui
