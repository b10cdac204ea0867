/*
 * Keeps a window's picture in one cairo ARGB32 surface at the display's density and hands it to
 * GTK as a grid of square render nodes, each cached until a drawn area touching it is reported.
 * resize() rebuilds the surface and an all-null grid. Callers draw into surface() and pass each
 * drawn area to changed(), which drops the tiles under it. append() then remakes only the null
 * tiles before adding every tile to the snapshot, so unchanged tiles reach GTK as the same nodes
 * as last frame. clear() and the destructor release the nodes and the surface.
 */
#include "platform/ui_gtk/GtkPictureTiles.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ui {

GtkPictureTiles::~GtkPictureTiles() { clear(); }

void GtkPictureTiles::clear() {
    for (GskRenderNode*& tile : tiles_) g_clear_pointer(&tile, gsk_render_node_unref);
    tiles_.clear();
    columns_ = rows_ = 0;
    if (surface_) cairo_surface_destroy(surface_);
    surface_ = nullptr;
}

bool GtkPictureTiles::resize(int width, int height, int density) {
    // A zero or negative size still yields a 1x1 surface, so the surface and the grid are never
    // empty.
    const int pixelsWide = std::max(1, width * density);
    const int pixelsHigh = std::max(1, height * density);
    // Same size and density: the old pixels and tiles stay valid, and the caller need not redraw
    // everything.
    if (surface_ && density == density_ && cairo_image_surface_get_width(surface_) == pixelsWide &&
        cairo_image_surface_get_height(surface_) == pixelsHigh) {
        return false;
    }
    clear();
    density_ = density;
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixelsWide, pixelsHigh);
    cairo_surface_set_device_scale(surface_, density, density);
    // Rounds up so partial tiles count: 130 pixels give (130 + 63) / 64 = 3 columns, the last only
    // 2 pixels wide.
    columns_ = (pixelsWide + kTilePixels - 1) / kTilePixels;
    rows_ = (pixelsHigh + kTilePixels - 1) / kTilePixels;
    tiles_.assign(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_), nullptr);
    return true;
}

void GtkPictureTiles::changed(Rect area) {
    area = area.standardized();
    if (!surface_ || area.isEmpty()) return;
    // Tile edge in points. At density 2 it is 32 points, so an area from x 40 to 70 touches
    // columns floor(40 / 32) = 1 up to ceil(70 / 32) = 3 (exclusive), that is columns 1 and 2.
    const double tilePoints = double(kTilePixels) / density_;
    const int firstColumn = std::max(0, static_cast<int>(std::floor(area.minX() / tilePoints)));
    const int firstRow = std::max(0, static_cast<int>(std::floor(area.minY() / tilePoints)));
    // Clamped to the grid, so an area reaching past the picture's edge frees nothing out of range.
    const int endColumn = std::min(columns_, static_cast<int>(std::ceil(area.maxX() / tilePoints)));
    const int endRow = std::min(rows_, static_cast<int>(std::ceil(area.maxY() / tilePoints)));
    for (int row = firstRow; row < endRow; ++row) {
        for (int column = firstColumn; column < endColumn; ++column) {
            g_clear_pointer(&tiles_[static_cast<std::size_t>(row * columns_ + column)], gsk_render_node_unref);
        }
    }
}

GskRenderNode* GtkPictureTiles::makeTile(int column, int row) const {
    const int x = column * kTilePixels;
    const int y = row * kTilePixels;
    // Tiles on the right and bottom edges are cut to what is left of the picture.
    const int width = std::min(kTilePixels, cairo_image_surface_get_width(surface_) - x);
    const int height = std::min(kTilePixels, cairo_image_surface_get_height(surface_) - y);
    // The tile's own copy: the node keeps it, and the picture goes on changing.
    cairo_surface_t* pixels = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    const int stride = cairo_image_surface_get_stride(pixels);
    const int sourceStride = cairo_image_surface_get_stride(surface_);
    // Four bytes per ARGB32 pixel; rows are copied one by one because the two surfaces' strides
    // differ.
    const unsigned char* source = cairo_image_surface_get_data(surface_) + y * sourceStride + x * 4;
    unsigned char* target = cairo_image_surface_get_data(pixels);
    for (int line = 0; line < height; ++line) {
        std::memcpy(target + line * stride, source + line * sourceStride, static_cast<std::size_t>(width) * 4);
    }
    // Tells cairo the pixels were written directly, before the surface is used as a source.
    cairo_surface_mark_dirty(pixels);
    cairo_surface_set_device_scale(pixels, density_, density_);

    // The tile's place in points, so that it lines up with the snapshot's coordinates.
    const double left = double(x) / density_;
    const double top = double(y) / density_;
    const graphene_rect_t place =
        GRAPHENE_RECT_INIT(float(left), float(top), float(width) / density_, float(height) / density_);
    GskRenderNode* node = gsk_cairo_node_new(&place);
    cairo_t* cr = gsk_cairo_node_get_draw_context(node);
    cairo_set_source_surface(cr, pixels, left, top);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(pixels);
    return node;
}

void GtkPictureTiles::append(GtkSnapshot* snapshot) {
    if (!surface_) return;
    // Makes pending cairo drawing reach the surface's memory before makeTile() copies from it.
    cairo_surface_flush(surface_);
    for (int row = 0; row < rows_; ++row) {
        for (int column = 0; column < columns_; ++column) {
            GskRenderNode*& tile = tiles_[static_cast<std::size_t>(row * columns_ + column)];
            // A kept tile goes out as the same node as last frame, which GTK can skip when it
            // compares frames.
            if (!tile) tile = makeTile(column, row);
            gtk_snapshot_append_node(snapshot, tile);
        }
    }
}

}  // namespace ui
