#pragma once

#include "platform/ui/Geometry.h"

#include <vector>

typedef struct _cairo_surface cairo_surface_t;
typedef struct _GskRenderNode GskRenderNode;
typedef struct _GdkSnapshot GdkSnapshot;
typedef GdkSnapshot GtkSnapshot;

namespace ui {

// A window's picture, kept whole for drawing and cut into square tiles for showing: each tile is a render node of
// its own with a copy of its pixels, made anew only after they changed. GTK compares a frame's nodes with the last
// frame's and repaints only where they differ, so a change costs the tiles it touched, not the whole window.
//
// Thread contract: main thread only.
class GtkPictureTiles {
public:
    // Edge of a tile in pixels of the picture.
    static constexpr int kTilePixels = 64;

    GtkPictureTiles() = default;
    ~GtkPictureTiles();
    GtkPictureTiles(const GtkPictureTiles&) = delete;
    GtkPictureTiles& operator=(const GtkPictureTiles&) = delete;

    // Makes the picture width x height points at density pixels a point, transparent, unless it has that size
    // already; true when it made it (its old pixels are gone: draw it whole).
    bool resize(int width, int height, int density);
    // The picture to draw into (ARGB32, device scale = density); null before the first resize() or after clear().
    cairo_surface_t* surface() const { return surface_; }
    // The pixels of area (in points) were drawn: the tiles it touches are made anew at the next append().
    void changed(Rect area);
    // Appends the tiles to snapshot at their places, in points.
    void append(GtkSnapshot* snapshot);
    // Frees the picture and its tiles.
    void clear();

private:
    GskRenderNode* makeTile(int column, int row) const;

    cairo_surface_t* surface_ = nullptr;
    int density_ = 1;
    int columns_ = 0;
    int rows_ = 0;
    std::vector<GskRenderNode*> tiles_;  // row by row; null: to be made from the picture
};

}  // namespace ui
