/*
 * Draws with cairo and lays out text with Pango, and can also record each call as one text line in
 * a log. Each call records first, when log_ is set, and then draws only when there is a cairo
 * context. A context made with null therefore logs and measures without drawing. Text is laid out
 * as a single line with unhinted metrics at a fixed resolution of 72, so textSize and drawText
 * agree on sizes. textSize falls back to a shared 1x1 scratch surface when there is no context.
 */
#include "platform/ui/GraphicsContext.h"

#include "filewriter/printable.h"
#include "platform/ui/CairoPath.h"
#include "platform/ui/Image.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cstdio>
#include <memory>

namespace ui {

namespace {

std::string formatNumbers(const char* name, std::initializer_list<double> values) {
    std::string line = name;
    char buffer[32];
    for (double v : values) {
        // Each value is written with a leading space, so formatNumbers("translate", {1, 2.5})
        // gives "translate 1 2.5".
        std::snprintf(buffer, sizeof buffer, " %g", v);
        line += buffer;
    }
    return line;
}

std::string formatColor(Color c) {
    // Dropping the first character removes the leading space, giving for example "0 0 0 0.4".
    return formatNumbers("", {c.red, c.green, c.blue, c.alpha}).substr(1);
}

cairo_line_cap_t toCairo(LineCap cap) {
    switch (cap) {
        case LineCap::round: return CAIRO_LINE_CAP_ROUND;
        case LineCap::square: return CAIRO_LINE_CAP_SQUARE;
        case LineCap::butt: break;
    }
    return CAIRO_LINE_CAP_BUTT;
}

cairo_line_join_t toCairo(LineJoin join) {
    switch (join) {
        case LineJoin::round: return CAIRO_LINE_JOIN_ROUND;
        case LineJoin::bevel: return CAIRO_LINE_JOIN_BEVEL;
        case LineJoin::miter: break;
    }
    return CAIRO_LINE_JOIN_MITER;
}

struct LayoutDeleter {
    // A Pango layout is a GObject, so it is released by dropping its reference.
    void operator()(PangoLayout* layout) const { g_object_unref(layout); }
};
using LayoutPtr = std::unique_ptr<PangoLayout, LayoutDeleter>;

// A one-line layout; Pango units are 1/PANGO_SCALE of a drawing unit.
LayoutPtr makeLayout(cairo_t* cr, std::string_view text, const Font& font) {
    LayoutPtr layout(pango_cairo_create_layout(cr));
    // Device-independent metrics keep text sizes in drawing units whatever the transform.
    PangoContext* context = pango_layout_get_context(layout.get());
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    // The resolution is pinned, so text sizes do not follow the display's own setting.
    pango_cairo_context_set_resolution(context, 72);
    // Tells the layout that its context has changed, so the options set above apply to it.
    pango_layout_context_changed(layout.get());

    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description, font.family.c_str());
    pango_font_description_set_weight(description, font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_stretch(description, font.condensed ? PANGO_STRETCH_CONDENSED : PANGO_STRETCH_NORMAL);
    // The absolute size is given in Pango units: a 16-unit font becomes 16 * PANGO_SCALE.
    pango_font_description_set_absolute_size(description, font.size * PANGO_SCALE);
    pango_layout_set_font_description(layout.get(), description);
    pango_font_description_free(description);
    // Single-paragraph mode keeps the layout to one line.
    pango_layout_set_single_paragraph_mode(layout.get(), TRUE);
    // Every text the window shows is laid out here, so each is shown by the one rule of printable names.
    const std::string shown = filewriter::printable(text);
    pango_layout_set_text(layout.get(), shown.data(), static_cast<int>(shown.size()));
    return layout;
}

Size layoutSize(PangoLayout* layout) {
    PangoRectangle logical;
    // The logical extents include line spacing; dividing by PANGO_SCALE turns them back into
    // drawing units.
    pango_layout_get_extents(layout, nullptr, &logical);
    return {static_cast<double>(logical.width) / PANGO_SCALE, static_cast<double>(logical.height) / PANGO_SCALE};
}

cairo_t* scratchContext() {
    // These function statics are made once, on the first call, and kept for the life of the
    // program; a 1x1 alpha-only surface is enough because it is only used for measuring.
    static cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    static cairo_t* cr = cairo_create(surface);
    return cr;
}

}  // namespace

GraphicsContext::GraphicsContext(cairo_t* cr) : cr_(cr) {}

void GraphicsContext::record(const std::string& line) {
    if (log_) log_->push_back(line);
}

void GraphicsContext::saveGState() {
    record("save");
    if (cr_) cairo_save(cr_);
}

void GraphicsContext::restoreGState() {
    record("restore");
    if (cr_) cairo_restore(cr_);
}

void GraphicsContext::translateBy(double dx, double dy) {
    // The check on log_ skips formatting the line when nothing is recording.
    if (log_) record(formatNumbers("translate", {dx, dy}));
    if (cr_) cairo_translate(cr_, dx, dy);
}

void GraphicsContext::scaleBy(double sx, double sy) {
    if (log_) record(formatNumbers("scale", {sx, sy}));
    // cairo refuses a singular matrix by putting the context into an error state for good; skip it instead.
    if (cr_ && sx != 0 && sy != 0) cairo_scale(cr_, sx, sy);
}

void GraphicsContext::rotate(double radians) {
    if (log_) record(formatNumbers("rotate", {radians}));
    if (cr_) cairo_rotate(cr_, radians);
}

void GraphicsContext::clip(Rect r) {
    if (log_) record(formatNumbers("clip", {r.x, r.y, r.width, r.height}));
    if (!cr_) return;
    // Standardized so that a rectangle with a negative width or height clips the same area.
    const Rect s = r.standardized();
    cairo_rectangle(cr_, s.x, s.y, s.width, s.height);
    cairo_clip(cr_);
}

Rect GraphicsContext::clipBounds() const {
    if (!cr_) {
        // With no target, the clip is reported as a huge rectangle, so no intersection with it
        // ever rules text out.
        constexpr double kEverywhere = 1e15;
        return {-kEverywhere, -kEverywhere, 2 * kEverywhere, 2 * kEverywhere};
    }
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
    cairo_clip_extents(cr_, &left, &top, &right, &bottom);
    return {left, top, right - left, bottom - top};
}

void GraphicsContext::fill(const Path& path, Color color) {
    if (log_) record("fill " + formatColor(color));
    if (!cr_ || path.isEmpty()) return;
    appendToCairo(cr_, path);
    cairo_set_source_rgba(cr_, color.red, color.green, color.blue, color.alpha);
    // The non-zero winding rule fills overlapping subpaths that run in the same direction, instead
    // of leaving holes where they overlap.
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
    cairo_fill(cr_);
}

void GraphicsContext::stroke(const Path& path, Color color, const StrokeStyle& style) {
    // The line reads "stroke r g b a w".
    if (log_) record("stroke " + formatColor(color) + formatNumbers("", {style.width}));
    if (!cr_ || path.isEmpty()) return;
    appendToCairo(cr_, path);
    cairo_set_source_rgba(cr_, color.red, color.green, color.blue, color.alpha);
    cairo_set_line_width(cr_, style.width);
    cairo_set_line_cap(cr_, toCairo(style.cap));
    cairo_set_line_join(cr_, toCairo(style.join));
    cairo_set_miter_limit(cr_, style.miterLimit);
    cairo_stroke(cr_);
}

Size GraphicsContext::textSize(std::string_view text, const Font& font) const {
    LayoutPtr layout = makeLayout(cr_ ? cr_ : scratchContext(), text, font);
    return layoutSize(layout.get());
}

void GraphicsContext::drawText(std::string_view text, Rect rect, const TextStyle& style, bool alignToBottom) {
    if (log_) {
        record("text \"" + filewriter::printable(text) + "\"" +
               formatNumbers("", {rect.x, rect.y, rect.width, rect.height}) + " " + formatColor(style.color));
    }
    if (!cr_) return;
    const Rect r = rect.standardized();
    // The text shows within rect alone: where the clip leaves none of it, there is nothing to lay out.
    if (clipBounds().intersected(r).isEmpty()) return;
    LayoutPtr layout = makeLayout(cr_, text, style.font);
    const Size size = layoutSize(layout.get());
    // Only text wider than a positive width is narrowed. Example: text 200 wide in a rect 150 wide
    // gives 0.75, applied horizontally only.
    const double narrowing = style.narrowToFit && size.width > r.width && r.width > 0 ? r.width / size.width : 1.0;
    const double width = size.width * narrowing;
    double x = r.x;
    // Left alignment keeps x at r.x.
    if (style.alignment == TextAlignment::centre) x = r.x + (r.width - width) / 2;
    if (style.alignment == TextAlignment::right) x = r.maxX() - width;
    // Example: a rect 20 high with text 18 high puts y at r.y + 1 when centred, or at r.maxY() -
    // 18 when aligned to the bottom.
    const double y = alignToBottom ? r.maxY() - size.height : r.y + (r.height - size.height) / 2;
    cairo_save(cr_);
    // The clip and transform sit inside save and restore, so neither outlives this call.
    cairo_rectangle(cr_, r.x, r.y, r.width, r.height);
    cairo_clip(cr_);
    cairo_set_source_rgba(cr_, style.color.red, style.color.green, style.color.blue, style.color.alpha);
    cairo_translate(cr_, x, y);
    cairo_scale(cr_, narrowing, 1);
    cairo_move_to(cr_, 0, 0);
    pango_cairo_show_layout(cr_, layout.get());
    cairo_restore(cr_);
}

void GraphicsContext::drawImage(const Image& image, Rect rect, double alpha) {
    if (log_) record(formatNumbers("image", {rect.x, rect.y, rect.width, rect.height, alpha}));
    // A zero-sized image or rect draws nothing, which also keeps the scale below from dividing by
    // zero.
    if (image.width() <= 0 || image.height() <= 0 || rect.isEmpty()) return;
    cairo_save(cr_);
    cairo_translate(cr_, rect.x, rect.y);
    // Maps image pixels onto rect: an image 100 wide drawn into a rect 50 wide gives a scale of
    // 0.5.
    cairo_scale(cr_, rect.width / image.width(), rect.height / image.height());
    cairo_set_source_surface(cr_, image.surface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_GOOD);
    cairo_paint_with_alpha(cr_, alpha);
    cairo_restore(cr_);
}

}  // namespace ui
