#pragma once

typedef struct _GtkWidget GtkWidget;
typedef struct _GdkSnapshot GdkSnapshot;
typedef GdkSnapshot GtkSnapshot;

namespace ui {

// Paints a canvas: snapshot takes the picture, width and height are the canvas's size in points.
using GtkCanvasPaint = void (*)(void* owner, GtkSnapshot* snapshot, int width, int height);

// A widget whose picture its owner gives as render nodes: GTK calls paint whenever it needs the widget's picture
// anew (after gtk_widget_queue_draw, a new size or a new scale) and shows the last one otherwise. Unlike a drawing
// area, whose picture is one image of its whole size each time, the owner may hand back parts GTK saw before, which
// GTK then neither uploads nor repaints again. The owner must outlive the widget or be gone with it.
//
// Thread contract: main thread only.
GtkWidget* gtkCanvasNew(GtkCanvasPaint paint, void* owner);

}  // namespace ui
