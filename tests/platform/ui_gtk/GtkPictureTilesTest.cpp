/*
 * Checks that a tiled picture splits its surface into tiles of 64 pixels, and that a reported
 * change makes new render nodes only for the tiles it overlaps. Untouched tiles keep the very same
 * node objects. Each case sizes the tiles and takes a snapshot, then paints blue into the surface,
 * reports the changed rectangle and snapshots again. The two node lists are compared by pointer,
 * and the first renewed tile is sampled through cairo to show that it carries the new pixels while
 * the node it replaced still carries the old ones.
 */
#include "platform/ui_gtk/GtkPictureTiles.h"
#include "platform/ui_gtk/GtkWindowHost.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <vector>

namespace {

// The nodes a snapshot of the tiles holds, in the order appended, each with a reference held.
std::vector<GskRenderNode*> appendedTiles(ui::GtkPictureTiles& tiles) {
    GtkSnapshot* snapshot = gtk_snapshot_new();
    tiles.append(snapshot);
    GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
    std::vector<GskRenderNode*> nodes;
    // The else branch covers a snapshot that comes back as a single node rather than a container
    // of the tiles.
    if (gsk_render_node_get_node_type(node) == GSK_CONTAINER_NODE) {
        for (guint i = 0; i < gsk_container_node_get_n_children(node); ++i) {
            // Each child gets its own reference because unreffing the container below would
            // otherwise drop it; callers give these back with release().
            nodes.push_back(gsk_render_node_ref(gsk_container_node_get_child(node, i)));
        }
    } else {
        nodes.push_back(gsk_render_node_ref(node));
    }
    gsk_render_node_unref(node);
    return nodes;
}

void release(std::vector<GskRenderNode*>& nodes) {
    for (GskRenderNode* node : nodes) gsk_render_node_unref(node);
    // Clearing the vector keeps a second release from unreffing the same nodes again.
    nodes.clear();
}

graphene_rect_t boundsOf(GskRenderNode* node) {
    graphene_rect_t bounds;
    gsk_render_node_get_bounds(node, &bounds);
    return bounds;
}

// The blue channel of what a node shows at a point of the picture, drawn at the given density.
int blueAt(GskRenderNode* node, ui::Point point, int density) {
    const graphene_rect_t bounds = boundsOf(node);
    // One device pixel at the given device scale covers 1/density points, and translating by minus
    // the point puts that point's pixel at the surface origin.
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_surface_set_device_scale(image, density, density);
    cairo_t* cr = cairo_create(image);
    cairo_translate(cr, -point.x, -point.y);
    gsk_render_node_draw(node, cr);
    cairo_destroy(cr);
    cairo_surface_flush(image);
    // cairo's ARGB32 in memory on a little-endian machine: B, G, R, A.
    const int blue = cairo_image_surface_get_data(image)[0];
    cairo_surface_destroy(image);
    const graphene_point_t inside = GRAPHENE_POINT_INIT(float(point.x), float(point.y));
    // A point outside the node's bounds would read as empty, so the check makes sure the blue
    // value comes from the tile itself.
    EXPECT_TRUE(graphene_rect_contains_point(&bounds, &inside));
    return blue;
}

TEST(GtkPictureTiles, OnlyTheTilesAChangeTouchesAreMadeAnew) {
    if (!ui::GtkWindowHost::gtkAvailable()) GTEST_SKIP() << "no display";
    // A picture of 200 x 130 pixels: 4 x 3 tiles of 64 pixels, the last column and row narrower.
    const struct {
        const char* what;
        int density;
        ui::Rect changed;  // in points
        std::vector<int> newTiles;
    } cases[] = {
        {"inside one tile", 1, {70, 70, 10, 10}, {5}},
        {"across a tile edge", 1, {60, 10, 8, 60}, {0, 1, 4, 5}},
        {"the narrow corner tile", 1, {195, 129, 5, 1}, {11}},
        {"nothing", 1, {}, {}},
        {"inside one tile at twice the density", 2, {35, 35, 5, 5}, {5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ui::GtkPictureTiles tiles;
        // Sizes are in points: at density 2 this is 100 x 65 points, which is again 200 x 130
        // pixels. A resize that makes a new picture returns true.
        ASSERT_TRUE(tiles.resize(200 / c.density, 130 / c.density, c.density));
        EXPECT_FALSE(tiles.resize(200 / c.density, 130 / c.density, c.density)) << "the same size keeps the picture";
        std::vector<GskRenderNode*> before = appendedTiles(tiles);
        ASSERT_EQ(before.size(), 12u);
        // Bounds are in points, so scaling by the density gives pixels: the last column is 200 -
        // 192 = 8 pixels wide, the last row 130 - 128 = 2 pixels high, and tile 5 (column 1, row
        // 1, index = row * 4 + column) starts at x = 64.
        EXPECT_EQ(boundsOf(before[3]).size.width * c.density, 200 - 3 * 64);
        EXPECT_EQ(boundsOf(before[11]).size.height * c.density, 130 - 2 * 64);
        EXPECT_EQ(boundsOf(before[5]).origin.x * c.density, 64);

        cairo_t* cr = cairo_create(tiles.surface());
        cairo_set_source_rgb(cr, 0, 0, 1);
        // The blue rectangle is drawn in the same coordinates later passed to changed(). For
        // example, {60, 10, 8, 60} spans x 60..68 (columns 0 and 1) and y 10..70 (rows 0 and 1),
        // which gives tiles 0, 1, 4 and 5.
        cairo_rectangle(cr, c.changed.x, c.changed.y, c.changed.width, c.changed.height);
        cairo_fill(cr);
        cairo_destroy(cr);
        tiles.changed(c.changed);
        std::vector<GskRenderNode*> after = appendedTiles(tiles);
        ASSERT_EQ(after.size(), 12u);
        std::vector<int> renewed;
        for (int i = 0; i < 12; ++i) {
            // A tile the change did not touch must come back as the identical node pointer.
            if (after[i] != before[i]) renewed.push_back(i);
        }
        EXPECT_EQ(renewed, c.newTiles);
        if (!c.changed.isEmpty()) {
            // The rectangle's top-left corner always lies in the lowest-numbered renewed tile,
            // which is why that tile is the one sampled.
            EXPECT_EQ(blueAt(after[c.newTiles.front()], {c.changed.x, c.changed.y}, c.density), 255)
                << "a new tile shows the new pixels";
            EXPECT_EQ(blueAt(before[c.newTiles.front()], {c.changed.x, c.changed.y}, c.density), 0)
                << "the tile it replaces keeps the old ones";
        }
        release(before);
        release(after);
    }
}

}  // namespace
