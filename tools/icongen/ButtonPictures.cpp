/*
 * Draws the button and list-row pictures as vector paths on a 96-unit square and saves each one as
 * a PNG below a resources folder. Each picture is a plain drawing function paired in kPictures
 * with the file name it is saved under. writeButtonPictures walks that table in order, gives each
 * picture its own new surface, and stops at the first write that fails. writeApplicationIcon
 * reuses the instrument drawing, scaled up onto a dark rounded square. polygon, line and page are
 * the path builders the drawings share.
 */
#include "tools/icongen/ButtonPictures.h"

#include "platform/ui/ImageSurface.h"
#include "platform/ui/Path.h"

#include <array>
#include <cmath>
#include <numbers>
#include <system_error>

namespace icongen {

namespace {

using ui::Path;
using ui::Point;
using ui::Rect;

// Light strokes for the dark background of the views, on a 96-pixel square.
constexpr ui::Color kInk{0.92, 0.92, 0.95, 1};
// The second colour, for the parts that should stand out: arrows, knobs, the folder's body and the
// note.
constexpr ui::Color kAccent{0.35, 0.78, 1.0, 1};
// kLine is the heavier stroke (first field 7, against kThin's 5). Both use round caps and joins.
const ui::StrokeStyle kLine{7, ui::LineCap::round, ui::LineJoin::round, 10};
const ui::StrokeStyle kThin{5, ui::LineCap::round, ui::LineJoin::round, 10};

// The first point starts the path and each later point adds a straight edge. close() then joins
// the last point back to the first, so callers never repeat the start.
Path polygon(std::initializer_list<Point> points) {
    Path path;
    bool first = true;
    for (const Point p : points) {
        if (first) {
            path.moveTo(p);
        } else {
            path.lineTo(p);
        }
        first = false;
    }
    path.close();
    return path;
}

// An open two-point path, left unclosed, so stroking it draws only the segment.
Path line(Point from, Point to) {
    Path path;
    path.moveTo(from);
    path.lineTo(to);
    return path;
}

// The triangle is filled and then stroked in the same colour, so kThin's round joins soften its
// sharp corners and enlarge it by half the stroke width.
void play(ui::GraphicsContext& ctx) {
    const Path triangle = polygon({{30, 20}, {78, 48}, {30, 76}});
    ctx.fill(triangle, kInk);
    ctx.stroke(triangle, kInk, kThin);
}

void pause(ui::GraphicsContext& ctx) {
    ctx.fill(Path::roundedRect({24, 20, 16, 56}, 3), kInk);
    ctx.fill(Path::roundedRect({56, 20, 16, 56}, 3), kInk);
}

void stop(ui::GraphicsContext& ctx) { ctx.fill(Path::roundedRect({24, 24, 48, 48}, 5), kInk); }

// An open folder with an arrow going into it.
void load(ui::GraphicsContext& ctx) {
    // The last two points raise the left part of the top edge from y 42 to y 36, which forms the
    // folder's tab.
    ctx.stroke(polygon({{14, 36}, {14, 80}, {82, 80}, {82, 42}, {46, 42}, {40, 36}}), kInk, kThin);
    ctx.stroke(line({48, 10}, {48, 62}), kAccent, kLine);
    // The arrowhead's tip at y 64 sits just past the shaft's end at 62, so the round cap stays
    // hidden inside the head.
    ctx.stroke(polygon({{34, 50}, {48, 64}, {62, 50}}), kAccent, kThin);
}

// A tuning fork.
void test(ui::GraphicsContext& ctx) {
    Path fork;
    fork.moveTo({34, 14});
    fork.lineTo({34, 50});
    // The arc starts at angle pi, which is (34, 50), the point the line just reached. It ends at
    // (62, 50), so both prongs join in one U-shaped stroke.
    fork.addArc({48, 50}, 14, std::numbers::pi, 0, false);
    fork.lineTo({62, 14});
    ctx.stroke(fork, kInk, kLine);
    // The handle starts at y 64, the bottom of the U (50 + 14).
    ctx.stroke(line({48, 64}, {48, 84}), kInk, kLine);
}

// A snowflake: three crossing bars with small branches.
void freeze(ui::GraphicsContext& ctx) {
    for (int i = 0; i < 3; ++i) {
        // The bars lie at 0, 60 and 120 degrees. Each bar runs both ways from the centre, so three
        // bars give six arms.
        const double a = i * std::numbers::pi / 3;
        // Tip and tail lie 36 units on either side of the centre (48, 48). For i = 1, a is 60
        // degrees and the tip is about (66, 79.2).
        const Point tip{48 + 36 * std::cos(a), 48 + 36 * std::sin(a)};
        const Point tail{48 - 36 * std::cos(a), 48 - 36 * std::sin(a)};
        ctx.stroke(line(tip, tail), kInk, kThin);
        for (const Point end : {tip, tail}) {
            // Branches start 60% of the way out, 21.6 units from the centre.
            const Point mid{48 + (end.x - 48) * 0.6, 48 + (end.y - 48) * 0.6};
            for (const double side : {-1.0, 1.0}) {
                // Each branch leaves at 45 degrees to one side of its arm's own direction and is
                // 12 units long.
                const double b = std::atan2(end.y - 48, end.x - 48) + side * std::numbers::pi / 4;
                ctx.stroke(line(mid, {mid.x + 12 * std::cos(b), mid.y + 12 * std::sin(b)}), kInk, kThin);
            }
        }
    }
}

// A switch: a rounded track with its knob to one side.
void toggle(ui::GraphicsContext& ctx) {
    ctx.stroke(Path::roundedRect({12, 30, 72, 36}, 18), kInk, kThin);
    // The knob spans y 36 to 60, centred on the track's middle line at 48, and x 52 to 76, in the
    // track's right half.
    ctx.fill(Path::oval({52, 36, 24, 24}), kAccent);
}

// A circle, half filled.
void contrast(ui::GraphicsContext& ctx) {
    ctx.stroke(Path::oval({14, 14, 68, 68}), kInk, kThin);
    Path half;
    // The arc runs from the top point (48, 14) to the bottom (48, 82) with the ring's radius of
    // 34. close() draws the diameter back, which leaves a half disc inside the ring.
    half.addArc({48, 48}, 34, -std::numbers::pi / 2, std::numbers::pi / 2, true);
    half.close();
    ctx.fill(half, kInk);
}

// A page with a folded corner.
Path page() { return polygon({{22, 10}, {60, 10}, {76, 26}, {76, 86}, {22, 86}}); }

// A page with lines of text.
void files(ui::GraphicsContext& ctx) {
    ctx.stroke(page(), kInk, kThin);
    for (const double y : {40.0, 54.0, 68.0}) ctx.stroke(line({34, y}, {64, y}), kInk, kThin);
}

// The file list's rows, on the lists' light background: a folder, a MIDI file (a page with a note) and any other
// file (a blank page).
constexpr ui::Color kRowInk{0.38, 0.40, 0.45, 1};

void folder(ui::GraphicsContext& ctx) {
    ctx.fill(polygon({{8, 22}, {36, 22}, {44, 30}, {88, 30}, {88, 78}, {8, 78}}), kAccent);
    // The line at y 40 marks off the folder's flap.
    ctx.stroke(line({8, 40}, {88, 40}), kRowInk, kThin);
}

void midiFile(ui::GraphicsContext& ctx) {
    ctx.stroke(page(), kRowInk, kLine);
    // The note head is centred at (39, 64). The stem rises from x 48 at the head's height to y 28,
    // and the flag slants down to (64, 38).
    ctx.fill(Path::oval({28, 56, 22, 16}), kAccent);
    ctx.stroke(line({48, 64}, {48, 28}), kAccent, kLine);
    ctx.stroke(line({48, 28}, {64, 38}), kAccent, kLine);
}

void plainFile(ui::GraphicsContext& ctx) { ctx.stroke(page(), kRowInk, kLine); }

// Three sliders with their knobs.
void config(ui::GraphicsContext& ctx) {
    // The horizontal centre of each slider's knob; each knob is 16 units wide around it.
    const std::array<double, 3> knobs{30, 62, 44};
    for (int i = 0; i < 3; ++i) {
        // Sliders sit at y 24, 48 and 72.
        const double y = 24 + i * 24;
        ctx.stroke(line({14, y}, {82, y}), kInk, kThin);
        ctx.fill(Path::oval({knobs[static_cast<std::size_t>(i)] - 8, y - 8, 16, 16}), kAccent);
    }
}

// The instrument's view: a panel with strips.
void instrument(ui::GraphicsContext& ctx) {
    ctx.stroke(Path::roundedRect({10, 18, 76, 60}, 6), kInk, kThin);
    for (int i = 0; i < 5; ++i) {
        const double x = 24 + i * 12;
        // A stroke of 4, thinner than kThin, so five strips fit within the panel.
        ctx.stroke(line({x, 30}, {x, 66}), kInk, {4, ui::LineCap::round, ui::LineJoin::round, 10});
        // The knob tops step up by 6 units per strip (56, 50, ... 32), so the knobs rise from left
        // to right.
        ctx.fill(Path::oval({x - 4, 56.0 - i * 6, 8, 8}), kAccent);
    }
}

// A question mark in a circle.
void help(ui::GraphicsContext& ctx) {
    ctx.stroke(Path::oval({8, 8, 80, 80}), kInk, kThin);
    Path hook;
    // The arc spans 1.4 pi (252 degrees) and ends near (52, 50.4). From there the stem runs to
    // (48, 58), above the dot at y 66 to 76.
    hook.addArc({48, 38}, 13, std::numbers::pi, std::numbers::pi * 2.4, true);
    hook.lineTo({48, 58});
    ctx.stroke(hook, kInk, kLine);
    ctx.fill(Path::oval({43, 66, 10, 10}), kInk);
}

// An "i" in a circle.
void info(ui::GraphicsContext& ctx) {
    ctx.stroke(Path::oval({8, 8, 80, 80}), kInk, kThin);
    ctx.fill(Path::oval({43, 22, 10, 10}), kInk);
    ctx.stroke(line({48, 42}, {48, 72}), kInk, kLine);
}

// Pictures are written in this order. Each name is used as the file name, with ".png" added.
constexpr std::array kPictures{
    ButtonPicture{"Play Icon", &play},        ButtonPicture{"Pause Icon", &pause},
    ButtonPicture{"Stop Icon", &stop},        ButtonPicture{"Load Icon", &load},
    ButtonPicture{"Test Icon", &test},        ButtonPicture{"Freeze Icon", &freeze},
    ButtonPicture{"Toggle Icon", &toggle},    ButtonPicture{"Contrast Icon", &contrast},
    ButtonPicture{"Files Icon", &files},      ButtonPicture{"Config Icon", &config},
    ButtonPicture{"Instrument Icon", &instrument}, ButtonPicture{"Help Icon", &help},
    ButtonPicture{"Info Icon", &info},        ButtonPicture{"folder", &folder},
    ButtonPicture{"midifile", &midiFile},     ButtonPicture{"file", &plainFile},
};

}  // namespace

// A view of a static table, valid for the whole run.
std::span<const ButtonPicture> buttonPictures() { return kPictures; }

// ".png" is appended here, so names are given without an extension.
std::filesystem::path picturePath(const std::filesystem::path& resources, const std::string& name) {
    return resources / "icons" / (name + ".png");
}

std::string writeButtonPictures(const std::filesystem::path& resources) {
    std::error_code error;
    std::filesystem::create_directories(resources / "icons", error);
    if (error) return "cannot make " + (resources / "icons").string() + ": " + error.message();
    for (const ButtonPicture& picture : kPictures) {
        // A new surface for each picture, so no drawing carries over from one picture into the
        // next.
        ui::ImageSurface surface(kPictureSize, kPictureSize);
        picture.draw(surface.context());
        const auto file = picturePath(resources, picture.name);
        // writePng fills failure when it returns false. The loop returns that first failure, and
        // the files already written stay in place.
        if (std::string failure; !surface.writePng(file, failure)) return failure;
    }
    return {};
}

std::string writeApplicationIcon(const std::filesystem::path& resources) {
    // The scale is 256 / 96, about 2.67, so the 96-unit drawings fill the larger icon.
    constexpr double kScale = static_cast<double>(kApplicationIconSize) / kPictureSize;
    constexpr ui::Color kDark{0.08, 0.09, 0.11, 1};
    ui::ImageSurface surface(kApplicationIconSize, kApplicationIconSize);
    ui::GraphicsContext& ctx = surface.context();
    ctx.scaleBy(kScale, kScale);
    // The background is inset 2 units (about 5.3 pixels after scaling) with a corner radius of 18.
    ctx.fill(Path::roundedRect({2, 2, 92, 92}, 18), kDark);
    instrument(ctx);
    const auto file = picturePath(resources, kApplicationIconName);
    std::string failure;
    // An empty string means success.
    return surface.writePng(file, failure) ? std::string() : failure;
}

}  // namespace icongen
