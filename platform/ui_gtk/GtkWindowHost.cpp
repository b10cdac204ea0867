/*
 * Shows a view tree in a GTK 4 window. The constructor builds the window and a drawing canvas
 * inside an overlay that also holds embedded widgets. It attaches gesture, scroll, key, shortcut
 * and drop controllers, whose C callbacks in GtkWindowCallbacks forward to the host's private
 * methods. A custom GLib source drains the main queue, and after each drain refresh() asks GTK for
 * a frame when some view needs drawing. That frame's tick places the embedded widgets, and the
 * canvas's paint callback redraws only the dirty area into the tiled picture. The window can close
 * through close(), the destroy signal, or a termination signal noticed in runUntilClosed(). Each
 * way ends in windowDestroyed(), which clears the widget fields and removes the source and the
 * signal handler.
 */
#include "platform/ui_gtk/GtkWindowHost.h"

#include "platform/foundation/ProgramSignals.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui_gtk/GtkCanvas.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ui {

namespace {
// The picture windows show when the icon theme lacks the default icon's name; empty when it has it.
std::filesystem::path& iconFileOutsideTheme() {
    // A function-local static, shared by all windows: setDefaultIcon() writes it and realized()
    // reads it.
    static std::filesystem::path file;
    return file;
}

// One notch of the wheel turned with Ctrl held scales a pinch by this factor (up enlarges).
constexpr double kWheelPinchStep = 1.1;
// How far one notch of the mouse wheel scrolls a list: about one row.
constexpr double kWheelStepPoints = 40;
}  // namespace

// GTK's signal and callback signatures, forwarding to the host.
struct GtkWindowCallbacks {
    static GtkWindowHost* host(gpointer data) { return static_cast<GtkWindowHost*>(data); }
    static void paint(void* data, GtkSnapshot* snapshot, int width, int height) {
        host(data)->paint(snapshot, width, height);
    }
    // Connected after the default realize handler, so the window's surface exists by then; windows
    // whose icon comes from the theme skip this.
    static void realized(GtkWidget* window, gpointer) {
        if (iconFileOutsideTheme().empty()) return;
        GdkTexture* icon = gdk_texture_new_from_filename(iconFileOutsideTheme().c_str(), nullptr);
        if (!icon) return;
        // A one-node list on the stack, built only for the call; the texture reference taken here
        // is dropped afterwards.
        GList icons{icon, nullptr, nullptr};
        gdk_toplevel_set_icon_list(GDK_TOPLEVEL(gtk_native_get_surface(GTK_NATIVE(window))), &icons);
        g_object_unref(icon);
    }
    static void dragBegin(GtkGestureDrag*, double x, double y, gpointer data) { host(data)->dragBegan({x, y}); }
    // GTK's drag offsets are relative to the drag's start; dragMoved() and dragEnded() add
    // dragStart_ back.
    static void dragUpdate(GtkGestureDrag*, double dx, double dy, gpointer data) { host(data)->dragMoved({dx, dy}); }
    static void dragEnd(GtkGestureDrag*, double dx, double dy, gpointer data) { host(data)->dragEnded({dx, dy}); }
    static void cancel(GtkGesture*, GdkEventSequence*, gpointer data) { host(data)->pointer_.cancel(); }
    // One-shot: returning G_SOURCE_REMOVE unregisters the callback, so each refresh() adds a new
    // one.
    static gboolean tick(GtkWidget*, GdkFrameClock*, gpointer data) {
        host(data)->frameBegins();
        return G_SOURCE_REMOVE;
    }
    // GLib's source of the main queue's work: ready while a task waits, a timer is due or a view asked to be
    // drawn; otherwise GLib sleeps until the queue's next timer, or until a task queued from any thread or a hand-off
    // from the render thread wakes it.
    struct QueueSource {
        GSource source;
        GtkWindowHost* host;
        gpointer wakeTag;  // the queue's wake descriptor among the source's
    };
    // polled: after GLib's poll, which may have found the wake descriptor readable (it is then cleared).
    static bool ready(GSource* source, gint* timeout, bool polled) {
        // Valid because g_source_new() allocated a QueueSource whose first member is the GSource.
        auto& queueSource = *reinterpret_cast<QueueSource*>(source);
        GtkWindowHost& host = *queueSource.host;
        const bool readable = polled && (g_source_query_unix_fd(source, queueSource.wakeTag) & G_IO_IN) != 0;
        // The readable flag lets the queue count the wake descriptor's data as seen. A zero idle
        // time means work is ready now, and the maximum means no timer is pending.
        const std::chrono::nanoseconds idle = host.queue_.idleTime(readable);
        // A pending redraw request also makes the source ready, so that dispatch() runs refresh().
        if (idle == std::chrono::nanoseconds::zero() || host.wantsFrame()) return true;
        if (timeout) {
            *timeout = idle == std::chrono::nanoseconds::max()
                           ? -1
                           : static_cast<gint>(std::min<std::int64_t>(
                                 (idle.count() + 999'999) / 1'000'000, std::numeric_limits<gint>::max()));
        }
        return false;
    }
    // prepare runs before GLib polls and may set its timeout; check runs after the poll and only
    // reports readiness.
    static gboolean prepare(GSource* source, gint* timeout) { return ready(source, timeout, false) ? TRUE : FALSE; }
    static gboolean check(GSource* source) { return ready(source, nullptr, true) ? TRUE : FALSE; }
    static gboolean dispatch(GSource* source, GSourceFunc, gpointer) {
        GtkWindowHost& host = *reinterpret_cast<QueueSource*>(source)->host;
        // Drains first, so redraw requests made by the tasks get their frame in the same pass.
        host.queue_.drain();
        host.refresh();
        // The source stays attached until removeSources() destroys it.
        return G_SOURCE_CONTINUE;
    }
    static void destroyed(GtkWidget*, gpointer data) { host(data)->windowDestroyed(); }
    static void zoomBegin(GtkGesture* gesture, GdkEventSequence*, gpointer data) {
        double x = 0;
        double y = 0;
        // The pinch centres on the middle of the touch points' bounding box.
        gtk_gesture_get_bounding_box_center(gesture, &x, &y);
        host(data)->pointer_.pinchBegan(*host(data)->root_, {x, y});
    }
    static void zoomChanged(GtkGestureZoom*, double scale, gpointer data) { host(data)->pointer_.pinchChanged(scale); }
    static void zoomEnd(GtkGesture*, GdkEventSequence*, gpointer data) { host(data)->pointer_.pinchEnded(); }
    static void motion(GtkEventControllerMotion*, double x, double y, gpointer data) { host(data)->hover_ = {x, y}; }
    static gboolean scroll(GtkEventControllerScroll* controller, double, double dy, gpointer data) {
        const GdkModifierType modifiers = gtk_event_controller_get_current_event_state(GTK_EVENT_CONTROLLER(controller));
        // Nothing to scroll vertically; FALSE leaves the event unhandled.
        if (dy == 0) return FALSE;
        if ((modifiers & GDK_CONTROL_MASK) == 0) {
            // A wheel's notches come as whole steps, a touchpad's glide in points.
            const bool notches = gtk_event_controller_scroll_get_unit(controller) == GDK_SCROLL_UNIT_WHEEL;
            // A wheel notch of dy 1 scrolls 40 points; a touchpad's dy is already in points. FALSE
            // from the router lets GTK pass the event on.
            return host(data)->pointer_.scroll(*host(data)->root_, host(data)->hover_,
                                               notches ? dy * kWheelStepPoints : dy)
                       ? TRUE
                       : FALSE;
        }
        // Wheel up (dy < 0) enlarges by 1.1 and wheel down shrinks by 1 / 1.1, about 0.909, so one
        // notch each way cancels out.
        host(data)->wheelPinch(dy < 0 ? kWheelPinchStep : 1 / kWheelPinchStep);
        return TRUE;
    }
    // Return and Escape answer the alert shown over the window, as a click on its button would.
    static gboolean key(GtkEventControllerKey*, guint keyval, guint, GdkModifierType, gpointer data) {
        std::optional<AlertKey> answer;
        if (keyval == GDK_KEY_Return || keyval == GDK_KEY_KP_Enter || keyval == GDK_KEY_ISO_Enter)
            answer = AlertKey::confirm;
        if (keyval == GDK_KEY_Escape) answer = AlertKey::dismiss;
        // Keys that no alert takes are left to GTK.
        if (!answer || !AlertController::answerKey(*host(data)->root_, *answer)) return FALSE;
        // Answering an alert changes views outside a queue drain, so the frame request is made
        // here.
        host(data)->refresh();
        return TRUE;
    }
    static gboolean quit(GtkWidget*, GVariant*, gpointer data) {
        host(data)->close();
        return TRUE;
    }
    static gboolean dropped(GtkDropTarget*, const GValue* value, double, double, gpointer data) {
        return host(data)->drop(value) ? TRUE : FALSE;
    }
};

void GtkWindowHost::setProgramName(const std::string& name) { g_set_prgname(name.c_str()); }

bool GtkWindowHost::gtkAvailable() {
    // The lambda runs once per process; a failed initialisation is not retried.
    static const bool available = [] {
        // The windows' content is a picture the program draws itself, of which only the changed tiles reach GTK:
        // GTK's cairo renderer repaints just those, where its GL renderer repaints the whole window every frame
        // (without a graphics card, on the processor). A renderer the user names wins.
        if (g_getenv("GSK_RENDERER") == nullptr) {
            // Set before gtk_init_check(), so GTK finds both variables when it starts.
            g_setenv("GSK_RENDERER", "cairo", TRUE);
            // With cairo drawing every window, GDK's look for GL when it opens the display would only load a GL
            // driver into the process for nothing (and, with Mesa's, leave memory behind when it unloads it again).
            const char* debug = g_getenv("GDK_DEBUG");
            // Existing flags are kept: a GDK_DEBUG of "misc" becomes "misc,gl-disable".
            const std::string flags = debug != nullptr && *debug != '\0' ? std::string(debug) + ",gl-disable"
                                                                          : std::string("gl-disable");
            g_setenv("GDK_DEBUG", flags.c_str(), TRUE);
        }
        return gtk_init_check() != FALSE;
    }();
    return available;
}

void GtkWindowHost::setDefaultIcon(const std::string& name, const std::filesystem::path& folder) {
    // Needs the default display, hence only after gtkAvailable() returned true.
    GtkIconTheme* theme = gtk_icon_theme_get_for_display(gdk_display_get_default());
    gtk_window_set_default_icon_name(name.c_str());
    // GTK takes a themed icon's sizes only from a theme's folders: a lone picture (as in the build tree) is shown
    // through its file.
    iconFileOutsideTheme() = gtk_icon_theme_has_icon(theme, name.c_str()) ? std::filesystem::path()
                                                                            : folder / (name + ".png");
}

Size GtkWindowHost::largestMonitor() {
    Size largest;
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return largest;
    GListModel* monitors = gdk_display_get_monitors(display);
    for (guint i = 0; i < g_list_model_get_n_items(monitors); ++i) {
        // g_list_model_get_item() returns a new reference, released once the geometry has been
        // read.
        auto* monitor = static_cast<GdkMonitor*>(g_list_model_get_item(monitors, i));
        GdkRectangle area;
        gdk_monitor_get_geometry(monitor, &area);
        g_object_unref(monitor);
        // Compared by area: 2560x1440 beats 1920x1200. Because the test is strictly greater, the
        // first of two equal monitors is kept.
        if (double(area.width) * area.height > largest.width * largest.height) largest = {double(area.width), double(area.height)};
    }
    return largest;
}

GtkWindowHost::GtkWindowHost(std::shared_ptr<View> root, const std::string& title, dispatch::MainQueue& queue)
    : root_(std::move(root)), queue_(queue) {
    // The window opens at the root view's frame, rounded, with at least one point each way.
    window_ = gtk_window_new();
    gtk_window_set_title(GTK_WINDOW(window_), title.c_str());
    const Rect frame = root_->frame();
    gtk_window_set_default_size(GTK_WINDOW(window_), std::max(1, static_cast<int>(std::lround(frame.width))),
                                std::max(1, static_cast<int>(std::lround(frame.height))));

    // The canvas calls paint() with this host as its data pointer.
    area_ = gtkCanvasNew(&GtkWindowCallbacks::paint, this);
    gtk_widget_set_hexpand(area_, TRUE);
    gtk_widget_set_vexpand(area_, TRUE);

    GtkGesture* drag = gtk_gesture_drag_new();
    g_signal_connect(drag, "drag-begin", G_CALLBACK(&GtkWindowCallbacks::dragBegin), this);
    g_signal_connect(drag, "drag-update", G_CALLBACK(&GtkWindowCallbacks::dragUpdate), this);
    g_signal_connect(drag, "drag-end", G_CALLBACK(&GtkWindowCallbacks::dragEnd), this);
    g_signal_connect(drag, "cancel", G_CALLBACK(&GtkWindowCallbacks::cancel), this);
    gtk_widget_add_controller(area_, GTK_EVENT_CONTROLLER(drag));

    GtkGesture* zoom = gtk_gesture_zoom_new();
    g_signal_connect(zoom, "begin", G_CALLBACK(&GtkWindowCallbacks::zoomBegin), this);
    g_signal_connect(zoom, "scale-changed", G_CALLBACK(&GtkWindowCallbacks::zoomChanged), this);
    g_signal_connect(zoom, "end", G_CALLBACK(&GtkWindowCallbacks::zoomEnd), this);
    gtk_widget_add_controller(area_, GTK_EVENT_CONTROLLER(zoom));
    GtkEventController* motion = gtk_event_controller_motion_new();
    g_signal_connect(motion, "motion", G_CALLBACK(&GtkWindowCallbacks::motion), this);
    gtk_widget_add_controller(area_, motion);
    GtkEventController* wheel = gtk_event_controller_scroll_new(GTK_EVENT_CONTROLLER_SCROLL_VERTICAL);
    g_signal_connect(wheel, "scroll", G_CALLBACK(&GtkWindowCallbacks::scroll), this);
    gtk_widget_add_controller(area_, wheel);

    GtkEventController* shortcuts = gtk_shortcut_controller_new();
    // Global scope makes Ctrl+Q fire whichever widget in the window has focus.
    gtk_shortcut_controller_set_scope(GTK_SHORTCUT_CONTROLLER(shortcuts), GTK_SHORTCUT_SCOPE_GLOBAL);
    gtk_shortcut_controller_add_shortcut(
        GTK_SHORTCUT_CONTROLLER(shortcuts),
        gtk_shortcut_new(gtk_keyval_trigger_new(GDK_KEY_q, GDK_CONTROL_MASK),
                         gtk_callback_action_new(&GtkWindowCallbacks::quit, this, nullptr)));

    // The canvas is the overlay's main child. Embedded widgets are added on top as overlays, which
    // is why GtkEmbeddedWidgets keeps the overlay.
    GtkWidget* overlay = gtk_overlay_new();
    gtk_overlay_set_child(GTK_OVERLAY(overlay), area_);
    embedded_->overlay_ = overlay;
    gtk_window_set_child(GTK_WINDOW(window_), overlay);
    gtk_widget_add_controller(window_, shortcuts);
    GtkEventController* keys = gtk_event_controller_key_new();
    g_signal_connect(keys, "key-pressed", G_CALLBACK(&GtkWindowCallbacks::key), this);
    gtk_widget_add_controller(window_, keys);
    GtkDropTarget* files = gtk_drop_target_new(GDK_TYPE_FILE_LIST, GDK_ACTION_COPY);
    g_signal_connect(files, "drop", G_CALLBACK(&GtkWindowCallbacks::dropped), this);
    gtk_widget_add_controller(window_, GTK_EVENT_CONTROLLER(files));
    g_signal_connect(window_, "destroy", G_CALLBACK(&GtkWindowCallbacks::destroyed), this);
    // The handler takes no data, since it uses only the shared icon path.
    g_signal_connect_after(window_, "realize", G_CALLBACK(&GtkWindowCallbacks::realized), nullptr);
    // GLib keeps a pointer to this table instead of copying it, so it is static and shared by
    // every host's source.
    static GSourceFuncs queueFuncs{&GtkWindowCallbacks::prepare, &GtkWindowCallbacks::check,
                                   &GtkWindowCallbacks::dispatch, nullptr, nullptr, nullptr};
    // Allocating the size of QueueSource keeps host and wakeTag in the same block as the GSource.
    drainSource_ = g_source_new(&queueFuncs, sizeof(GtkWindowCallbacks::QueueSource));
    auto* queueSource = reinterpret_cast<GtkWindowCallbacks::QueueSource*>(drainSource_);
    queueSource->host = this;
    // The render thread's hand-offs wake GLib through the queue's descriptor.
    queueSource->wakeTag = g_source_add_unix_fd(drainSource_, queue_.wakeDescriptor(), G_IO_IN);
    g_source_attach(drainSource_, nullptr);
    // The queue calls this when a task arrives from any thread; g_main_context_wakeup() may be
    // called from any thread.
    queue_.setWakeUp([] { g_main_context_wakeup(nullptr); });
}

GtkWindowHost::~GtkWindowHost() {
    // Removes the sources and destroys the window, so that no GLib callback can reach this host
    // after it is gone.
    close();
}

void GtkWindowHost::present() {
    if (window_) gtk_window_present(GTK_WINDOW(window_));
}

void GtkWindowHost::close() {
    // Removed before the destroy; the second call from windowDestroyed() then finds nothing to do.
    removeSources();
    if (window_) gtk_window_destroy(GTK_WINDOW(window_));  // the destroy signal clears the fields
}

void GtkWindowHost::closeOnTerminationSignals() {
    if (!window_) return;
    closesOnSignals_ = true;
    // The handler only sets an atomic flag and wakes the loop; runUntilClosed() does the closing
    // on the main thread.
    foundation::setTerminationHandler([this] {
        terminationRequested_.store(true);
        g_main_context_wakeup(nullptr);
    });
}

void GtkWindowHost::removeSources() {
    if (drainSource_) {
        // The queue's wake-up is unhooked before the source it wakes is destroyed.
        queue_.setWakeUp(nullptr);
        g_source_destroy(drainSource_);
        // Nulling the field makes a later call a no-op.
        g_source_unref(std::exchange(drainSource_, nullptr));
    }
    // Removes the termination handler only if this host installed it.
    if (std::exchange(closesOnSignals_, false)) foundation::setTerminationHandler(nullptr);
}

void GtkWindowHost::wheelPinch(double scale) {
    // A wheel notch is a complete pinch at the pointer: begin, one scale step, end.
    pointer_.pinchBegan(*root_, hover_);
    pointer_.pinchChanged(scale);
    pointer_.pinchEnded();
}

bool GtkWindowHost::drop(const GValue* value) {
    // Without a handler, or for any value other than a file list, the drop is refused.
    if (!filesDropped_ || !G_VALUE_HOLDS(value, GDK_TYPE_FILE_LIST)) return false;
    auto* list = static_cast<GdkFileList*>(g_value_get_boxed(value));
    if (!list) return false;
    std::vector<std::filesystem::path> paths;
    GSList* files = gdk_file_list_get_files(list);
    for (GSList* file = files; file; file = file->next) {
        // Files of remote locations have no path.
        if (char* path = g_file_get_path(G_FILE(file->data))) {
            paths.emplace_back(path);
            g_free(path);
        }
    }
    g_slist_free(files);
    if (paths.empty()) return false;
    // The handler is copied into the task, so a later onFilesDropped() does not change a drop
    // already queued; it runs from the queue, outside GTK's drop signal.
    queue_.async([handler = filesDropped_, paths = std::move(paths)] { handler(paths); });
    return true;
}

void GtkWindowHost::runUntilClosed() {
    while (window_) {
        // Blocks until an event, the queue source or a termination wake-up arrives; the flag is
        // reset as it is read.
        g_main_context_iteration(nullptr, TRUE);
        if (terminationRequested_.exchange(false)) close();
    }
}

bool GtkWindowHost::iterate() { return g_main_context_iteration(nullptr, FALSE) != FALSE; }

std::unique_ptr<ImageSurface> GtkWindowHost::capture() const {
    GtkWidget* content = window_ ? gtk_window_get_child(GTK_WINDOW(window_)) : nullptr;
    if (!content) return nullptr;
    GtkNative* native = gtk_widget_get_native(content);
    GskRenderer* renderer = native ? gtk_native_get_renderer(native) : nullptr;
    const int width = gtk_widget_get_width(content);
    const int height = gtk_widget_get_height(content);
    if (!renderer || width <= 0 || height <= 0) return nullptr;
    // The overlay is captured, so embedded widgets are included but the title bar is not.
    GdkPaintable* paintable = gtk_widget_paintable_new(content);
    GtkSnapshot* snapshot = gtk_snapshot_new();
    gdk_paintable_snapshot(paintable, GDK_SNAPSHOT(snapshot), width, height);
    GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
    g_object_unref(paintable);
    if (!node) return nullptr;
    const graphene_rect_t area = GRAPHENE_RECT_INIT(0, 0, static_cast<float>(width), static_cast<float>(height));
    GdkTexture* texture = gsk_renderer_render_texture(renderer, node, &area);
    gsk_render_node_unref(node);
    if (!texture) return nullptr;
    // GDK's default memory layout is cairo's ARGB32.
    const int textureWidth = gdk_texture_get_width(texture);
    const int textureHeight = gdk_texture_get_height(texture);
    // Cairo's stride for the width lets the downloaded buffer be wrapped as a cairo surface
    // without copying.
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, textureWidth);
    std::vector<unsigned char> pixels(static_cast<size_t>(stride) * static_cast<size_t>(textureHeight));
    gdk_texture_download(texture, pixels.data(), static_cast<size_t>(stride));
    g_object_unref(texture);
    // Wraps the vector's memory; it is destroyed below, while the vector still exists.
    cairo_surface_t* downloaded =
        cairo_image_surface_create_for_data(pixels.data(), CAIRO_FORMAT_ARGB32, textureWidth, textureHeight, stride);
    auto image = std::make_unique<ImageSurface>(textureWidth, textureHeight);
    cairo_t* cr = image->context().cairo();
    cairo_save(cr);
    // SOURCE copies the pixels, alpha included, instead of blending them over the new image.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, downloaded, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(downloaded);
    return image;
}

void GtkWindowHost::paint(GtkSnapshot* snapshot, int width, int height) {
    // At zero size nothing is drawn or appended.
    if (width <= 0 || height <= 0) return;
    const Rect frame = root_->frame();
    if (frame.width != width || frame.height != height) root_->setFrame({0, 0, double(width), double(height)});
    Rect area = root_->dirtyAreaInTree();
    // True when the size or the scale factor changed: the old tiles are gone, so the whole window
    // is drawn.
    if (picture_.resize(width, height, gtk_widget_get_scale_factor(area_))) {
        area = {0, 0, double(width), double(height)};
    }
    if (!area.isEmpty()) {
        // Whole points, so that the repainted pixels are those a full draw gives.
        const double left = std::floor(area.minX());
        const double top = std::floor(area.minY());
        // An area at x 10.3 with width 5.4 becomes x 10 with width ceil(15.7) - 10 = 6.
        area = {left, top, std::ceil(area.maxX()) - left, std::ceil(area.maxY()) - top};
        cairo_t* picture = cairo_create(picture_.surface());
        cairo_rectangle(picture, area.x, area.y, area.width, area.height);
        // The whole tree is drawn, but the clip lets only the cleared area change; pixels outside
        // it keep the last picture.
        cairo_clip(picture);
        cairo_set_operator(picture, CAIRO_OPERATOR_CLEAR);
        cairo_paint(picture);
        cairo_set_operator(picture, CAIRO_OPERATOR_OVER);
        GraphicsContext ctx(picture);
        root_->drawHierarchy(ctx);
        cairo_destroy(picture);
        // The same rounded area is passed on, so exactly the tiles holding redrawn pixels are
        // remade.
        picture_.changed(area);
    }
    // Every frame appends all tiles, because the snapshot must hold the whole window even when
    // nothing was redrawn.
    picture_.append(snapshot);
}

void GtkWindowHost::dragBegan(Point start) {
    dragStart_ = start;
    pointer_.press(*root_, start);
}

void GtkWindowHost::dragMoved(Point offset) { pointer_.move({dragStart_.x + offset.x, dragStart_.y + offset.y}); }

void GtkWindowHost::dragEnded(Point offset) { pointer_.release({dragStart_.x + offset.x, dragStart_.y + offset.y}); }

// area_ is null once the window is destroyed. frameRequested_ keeps a second tick callback from
// being added while one is pending.
bool GtkWindowHost::wantsFrame() const { return area_ && !frameRequested_ && root_->needsDisplayInTree(); }

void GtkWindowHost::refresh() {
    if (!wantsFrame()) return;
    frameRequested_ = true;
    // GTK runs tick callbacks at the start of a frame, before layout and paint, so the embedded
    // widgets are placed before the canvas draws.
    gtk_widget_add_tick_callback(area_, &GtkWindowCallbacks::tick, this, nullptr);
    gtk_widget_queue_draw(area_);
}

void GtkWindowHost::frameBegins() {
    // Cleared first, so a view that asks to be drawn during this frame gets another.
    frameRequested_ = false;
    embedded_->place(*root_);
}

void GtkWindowHost::windowDestroyed() {
    // Ends touches in progress and frees the picture. Nulling the fields makes isOpen() and
    // wantsFrame() false and stops GtkEmbeddedWidgets from adding to the destroyed overlay.
    pointer_.cancel();
    picture_.clear();
    window_ = nullptr;
    area_ = nullptr;
    embedded_->overlay_ = nullptr;
    removeSources();
}

// Starts hidden until the next place() positions it. Start alignment makes the margins set in
// place() act as offsets from the overlay's top-left corner. With no overlay, the widget is only
// recorded.
void GtkEmbeddedWidgets::add(View& view, GtkWidget* widget) {
    widgets_.emplace_back(&view, widget);
    gtk_widget_set_halign(widget, GTK_ALIGN_START);
    gtk_widget_set_valign(widget, GTK_ALIGN_START);
    gtk_widget_set_visible(widget, FALSE);
    if (overlay_) gtk_overlay_add_overlay(GTK_OVERLAY(overlay_), widget);
}

void GtkEmbeddedWidgets::remove(GtkWidget* widget) {
    std::erase_if(widgets_, [widget](const auto& entry) { return entry.second == widget; });
    // Only removes the widget from the overlay when it is actually a child of it.
    if (overlay_ && gtk_widget_get_parent(widget) == overlay_) gtk_overlay_remove_overlay(GTK_OVERLAY(overlay_), widget);
}

void GtkEmbeddedWidgets::place(View& root) {
    for (const auto& [view, widget] : widgets_) {
        // The view's place in the root's coordinates, when the root reaches it through shown views.
        bool shown = !view->isHidden();
        const View* v = view;
        // Ends at the root, or at null when the view is not in the root's tree.
        for (; v && v != &root; v = v->superview()) {
            if (v->superview() && v->superview()->isHidden()) shown = false;
        }
        const Rect frame = root.convertRectFrom(view->bounds(), view);
        // A frame under one point in either direction hides the widget: 0.6 points wide is not
        // shown.
        shown = shown && v == &root && frame.width >= 1 && frame.height >= 1;
        if (shown) {
            gtk_widget_set_margin_start(widget, static_cast<int>(std::lround(frame.x)));
            gtk_widget_set_margin_top(widget, static_cast<int>(std::lround(frame.y)));
            gtk_widget_set_size_request(widget, static_cast<int>(std::lround(frame.width)),
                                        static_cast<int>(std::lround(frame.height)));
        }
        // Visibility is set only when it differs from the widget's current state.
        if (gtk_widget_get_visible(widget) != shown) gtk_widget_set_visible(widget, shown);
    }
}

}  // namespace ui
