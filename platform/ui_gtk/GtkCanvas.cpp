/*
 * Registers a minimal GtkWidget subtype whose snapshot handler forwards to a plain function
 * pointer with an owner pointer. Both live in the widget's instance struct and are set by
 * gtkCanvasNew.
 */
#include "platform/ui_gtk/GtkCanvas.h"

#include <gtk/gtk.h>

namespace {

struct Canvas {
    // The GtkWidget must come first, so a widget pointer can be cast to Canvas.
    GtkWidget parent;
    ui::GtkCanvasPaint paint;
    void* owner;
};

struct CanvasClass {
    GtkWidgetClass parent;
};

GType canvasType();

void canvasSnapshot(GtkWidget* widget, GtkSnapshot* snapshot) {
    auto* canvas = reinterpret_cast<Canvas*>(widget);
    // GObject zero-fills new instances, so a canvas without a paint function draws nothing.
    if (canvas->paint) {
        canvas->paint(canvas->owner, snapshot, gtk_widget_get_width(widget), gtk_widget_get_height(widget));
    }
}

void canvasClassInit(gpointer klass, gpointer) { GTK_WIDGET_CLASS(klass)->snapshot = &canvasSnapshot; }

GType canvasType() {
    // The function-local static registers the type once, however many canvases are made.
    static const GType type = g_type_register_static_simple(
        GTK_TYPE_WIDGET, "TunedeckCanvas", sizeof(CanvasClass), &canvasClassInit, sizeof(Canvas), nullptr,
        GTypeFlags(0));
    return type;
}

}  // namespace

namespace ui {

GtkWidget* gtkCanvasNew(GtkCanvasPaint paint, void* owner) {
    auto* canvas = reinterpret_cast<Canvas*>(g_object_new(canvasType(), nullptr));
    canvas->paint = paint;
    canvas->owner = owner;
    return GTK_WIDGET(canvas);
}

}  // namespace ui
