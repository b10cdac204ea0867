/*
 * Pixel tests of the panel drawing. PanelPicture copies a view state, draws its controls into a
 * black image surface, and maps canvas coordinates to pixels through the same aspect-fit rectangle
 * the view computes. This lets probes be written in canvas units at any surface size. The
 * parameterised suite draws at 1x and 2x, and further tests cover a wide view, a zero frame, a 4x
 * surface, a PNG round trip read back with cairo, and recorded drawing calls for the file-name
 * text. A failed probe saves its image when TUNEDECK_TEST_TMP is set.
 */
#include "Orvo_Tunedeck_Extension/views/TunedeckViewBase.h"
#include "platform/ui/ImageSurface.h"
#include "tests/platform/ui/SurfaceProbe.h"
#include "tests/support/ForeignNames.h"
#include "tests/support/ScratchRoot.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr ui::Pixel kSlider{26, 26, 26, 255};
constexpr ui::Pixel kFocus{110, 15, 46, 255};
constexpr ui::Pixel kDimmed{77, 77, 77, 255};

// The panel drawn into a black view of the given size, probed at canvas points.
class PanelPicture {
public:
    // Draws into the copy held in base, so the recorded scale and hotspots must be read from
    // picture.base, not from the state passed in.
    PanelPicture(const TunedeckViewBase& state, int width, int height) : base(state), image(width, height) {
        image.clear(ui::Color::black());
        base.drawSymbolControls(image.context(), {0, 0, double(width), double(height)}, ResizingBehavior::aspectFit);
        // For a 1200x500 view the height limits the fit: the scale is 1 and the canvas sits 300
        // pixels in from the left.
        const ui::Rect fitted = TunedeckViewBase::apply(ResizingBehavior::aspectFit, TunedeckViewBase::canvas,
                                                         {0, 0, double(width), double(height)});
        origin = {fitted.x, fitted.y};
        scale = fitted.width / TunedeckViewBase::canvas.width;
    }

    ::testing::AssertionResult at(double x, double y, ui::Pixel expected, int tolerance = 3) {
        // At 2x, the canvas point (300, 26) maps to pixel (600, 52).
        const int px = static_cast<int>(std::floor(origin.x + x * scale));
        const int py = static_cast<int>(std::floor(origin.y + y * scale));
        auto result = pixelNear(image, px, py, expected, tolerance);
        if (!result) keepForInspection();
        return result << " at canvas (" << x << ", " << y << ") scale " << scale;
    }

    TunedeckViewBase base;
    ui::ImageSurface image;
    ui::Point origin;
    double scale = 1;

private:
    // Does nothing unless the variable is set. The file name carries the image width, so the 1x
    // and 2x failures of one test don't overwrite each other.
    void keepForInspection() {
        const char* tmp = std::getenv("TUNEDECK_TEST_TMP");
        if (!tmp) return;
        const auto folder = std::filesystem::path(tmp) / "panel_drawing";
        std::filesystem::create_directories(folder);
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        image.writePng(folder / (std::string(info->name()) + "_" + std::to_string(image.width()) + ".png"));
    }
};

class PanelDrawing : public ::testing::TestWithParam<int> {
protected:
    // The canvas at 1x (600 x 500) and at 2x (1200 x 1000).
    int width() const { return 600 * GetParam(); }
    int height() const { return 500 * GetParam(); }
    PanelPicture draw(const TunedeckViewBase& state) const { return PanelPicture(state, width(), height()); }
};

// The play hotspot must contain the canvas point (520, 425) at both scales.
TEST_P(PanelDrawing, RecordsTheScaleIncludingAtTheCanvasSize) {
    PanelPicture picture = draw(TunedeckViewBase{});
    const double s = GetParam();
    EXPECT_EQ(picture.base.TunedeckViewScale, (ui::Size{s, s}));
    EXPECT_TRUE(picture.base.hotspotPlayPath.contains({520, 425}));
}

TEST_P(PanelDrawing, FramesAndMuteLights) {
    TunedeckViewBase state;
    state.isMuted[4] = true;
    PanelPicture picture = draw(state);
    EXPECT_TRUE(picture.at(300, 26, kWhite));   // upper frame
    EXPECT_TRUE(picture.at(300, 375, kWhite));  // lower frame
    EXPECT_TRUE(picture.at(300, 200, kBlack));
    // Strips are 24 canvas units apart from x = 160. Only muted strip 4 turns the dimmed colour.
    for (int i : {0, 3, 15}) EXPECT_TRUE(picture.at(160 + 24 * i, 188, kWhite)) << i;
    EXPECT_TRUE(picture.at(160 + 24 * 4, 188, kDimmed));
}

TEST_P(PanelDrawing, FocusFrameFollowsTheSelectedChannel) {
    for (int selected : {0, 9, 15}) {
        TunedeckViewBase state;
        state.valueSelected = selected;
        PanelPicture picture = draw(state);
        // The frame sits at 147 + 24 × selected. The strip five further on, wrapping modulo 16 (15
        // gives 4), must stay black.
        EXPECT_TRUE(picture.at(147 + 24 * selected, 150, kFocus, 4)) << selected;
        EXPECT_TRUE(picture.at(147 + 24 * ((selected + 5) % 16), 150, kBlack)) << selected;
    }
}

TEST_P(PanelDrawing, LevelMarkerSitsAtItsValue) {
    struct Case {
        double level;
        double markerY;
        double bodyY;
    };
    // The marker height falls linearly from 243 at level 0 to 207 at level 1. For 0.8, 243 − 0.8 ×
    // 36 = 214.2.
    for (const Case c : {Case{0.8, 214.2, 218}, Case{0, 243, 239}, Case{1, 207, 211}}) {
        TunedeckViewBase state;
        state.valueLevel[2] = c.level;
        PanelPicture picture = draw(state);
        EXPECT_TRUE(picture.at(160 + 48 + 0.5, c.markerY, kWhite)) << c.level;
        EXPECT_TRUE(picture.at(160 + 48 + 0.5, c.bodyY, kSlider)) << c.level;
    }
}

// The fill takes colorMain.
TEST_P(PanelDrawing, ProgressFillAndHandle) {
    TunedeckViewBase state;
    state.colorMain = {1, 0, 0, 1};
    PanelPicture empty = draw(state);
    EXPECT_TRUE(empty.at(200, 425, kBlack));
    EXPECT_TRUE(empty.at(127, 425.5, kWhite));  // the handle at the start

    state.valueProgress = 0.5;
    // At 0.5 the handle moves from x = 127 to about x = 301. Red fill lies to its left and black
    // to its right.
    PanelPicture half = draw(state);
    EXPECT_TRUE(half.at(200, 425, kRed));
    EXPECT_TRUE(half.at(301, 425, kWhite));
    EXPECT_TRUE(half.at(400, 425, kBlack));
}

TEST_P(PanelDrawing, VolumeSliderAndTransposeKnob) {
    TunedeckViewBase state;
    PanelPicture picture = draw(state);
    EXPECT_TRUE(picture.at(86, 176, kWhite));   // volume marker at 0.79
    EXPECT_TRUE(picture.at(75, 240, kSlider));  // volume body
    EXPECT_TRUE(picture.at(86, 95, kWhite));    // transpose pointer straight up at 0.5
    EXPECT_TRUE(picture.at(95, 114, kSlider));

    // Transpose 1 turns the pointer away from straight up, so the top point goes back to the
    // slider colour.
    state.valueTranspose = 1;
    PanelPicture turned = draw(state);
    EXPECT_TRUE(turned.at(86, 95, kSlider));
    EXPECT_TRUE(turned.at(95, 114, kWhite));  // turned 130 degrees clockwise
    EXPECT_TRUE(turned.at(59, 131.35, kWhite));  // end dots
    EXPECT_TRUE(turned.at(115, 131.35, kWhite));
}

// Strip 3 is at 160 + 3 × 24 = 232. Twelve units right of it is black normally and slider-coloured
// once the control is touched, so the touched control reaches further.
TEST_P(PanelDrawing, TouchedControlsAreDrawnLarger) {
    TunedeckViewBase state;
    PanelPicture normal = draw(state);
    EXPECT_TRUE(normal.at(232 + 12, 230, kBlack));
    state.isSliderLevelActive[3] = true;
    PanelPicture enlarged = draw(state);
    EXPECT_TRUE(enlarged.at(232 + 12, 230, kSlider));
}

TEST_P(PanelDrawing, TextsAreInkedInTheirBoxes) {
    // Steps 1/scale canvas units, one pixel at either scale. It counts pixels with red and green
    // both above 100, which leaves out the black background, the slider colour and the focus
    // colour.
    const auto inkIn = [](PanelPicture& p, ui::Rect box) {
        int inked = 0;
        for (double y = box.y; y < box.maxY(); y += 1 / p.scale) {
            for (double x = box.x; x < box.maxX(); x += 1 / p.scale) {
                const ui::Pixel px = p.image.pixel(int(p.origin.x + x * p.scale), int(p.origin.y + y * p.scale));
                if (px.red > 100 && px.green > 100) ++inked;
            }
        }
        return inked;
    };
    TunedeckViewBase state;
    PanelPicture picture = draw(state);
    EXPECT_GT(inkIn(picture, {160, 49, 369, 30}), 20);   // display line
    // The box starts just past the display line's right edge at 160 + 369 = 529.
    EXPECT_EQ(inkIn(picture, {529.5, 49, 10, 30}), 0);   // right-aligned: nothing past its box
    EXPECT_GT(inkIn(picture, {149, 165, 22, 12}), 5);    // "01"
    EXPECT_GT(inkIn(picture, {128, 442, 100, 10}), 5);   // file name
    EXPECT_GT(inkIn(picture, {87, 330, 120, 20}), 20);   // "MIDI Collection"

    // Hiding the display removes all ink from the display line's box.
    state.isDisplayVisible = false;
    PanelPicture hidden = draw(state);
    EXPECT_EQ(inkIn(hidden, {160, 49, 369, 30}), 0);
}

// The values 1 and 2 reach the fixture through GetParam.
INSTANTIATE_TEST_SUITE_P(Scales, PanelDrawing, ::testing::Values(1, 2));

// Small symbols at four times the canvas size.
TEST(PanelSymbolsLarge, PlayTriangleOrPauseBarsAndPanPointers) {
    TunedeckViewBase stopped;
    stopped.valuePan[5] = 0;
    // At 2400x2000 each canvas unit is four pixels, so (2084, 1702) is canvas (521, 425.5) and the
    // pan pointers at 640 + 96i are strips 160 + 24i.
    PanelPicture play(stopped, 2400, 2000);
    EXPECT_TRUE(pixelNear(play.image, 2084, 1702, kWhite));
    for (int i : {0, 1, 15}) EXPECT_TRUE(pixelNear(play.image, 640 + 96 * i, 1036, kWhite)) << i;
    EXPECT_TRUE(pixelNear(play.image, 640 + 96 * 5, 1036, kSlider));  // pan 0 turns the pointer away

    TunedeckViewBase playing;
    playing.isPlaying = true;
    PanelPicture pause(playing, 2400, 2000);
    EXPECT_TRUE(pixelNear(pause.image, 2084, 1702, kBlack));
    EXPECT_TRUE(pixelNear(pause.image, 2078, 1702, kWhite));  // left bar
    EXPECT_TRUE(pixelNear(pause.image, 2090, 1702, kWhite));  // right bar
    for (const PanelPicture* picture : {&play, &pause}) {
        // The ring around the play symbol is drawn whether the panel is stopped or playing.
        EXPECT_TRUE(pixelNear(picture->image, 2132, 1702, kWhite, 8));  // the ring, in both states
        EXPECT_TRUE(pixelNear(picture->image, 2122, 1702, kBlack));
    }
}

TEST(PanelPlacement, AWideViewCentresTheCanvas) {
    PanelPicture picture(TunedeckViewBase{}, 1200, 500);
    EXPECT_EQ(picture.base.TunedeckViewScale, (ui::Size{1, 1}));
    EXPECT_TRUE(pixelNear(picture.image, 300 + 300, 26, kWhite));
    EXPECT_TRUE(pixelNear(picture.image, 100, 26, kBlack));
}

// An empty frame leaves the recorded scale at {0, 0} but still draws at scale 1, as the frame
// pixel at (300, 26) shows.
TEST(PanelPlacement, AZeroFrameDrawsAtScaleOneWithoutRecording) {
    TunedeckViewBase state;
    ui::ImageSurface image(600, 500);
    image.clear(ui::Color::black());
    state.drawSymbolControls(image.context(), {}, ResizingBehavior::aspectFit);
    EXPECT_EQ(state.TunedeckViewScale, (ui::Size{0, 0}));
    EXPECT_TRUE(pixelNear(image, 300, 26, kWhite));
}

}  // namespace

namespace {

// Lets unique_ptr destroy the surface cairo returns, which is a surface even when the PNG load
// fails.
struct PngDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};

// The pixel (x, y) of a PNG file read back through cairo, as RGB (the panel is opaque).
ui::Pixel pngPixel(cairo_surface_t* png, int x, int y) {
    // Rows start at the stride, which can exceed four bytes per pixel. Copying into a 32-bit word
    // and shifting reads ARGB32 the same way on either byte order.
    const unsigned char* row = cairo_image_surface_get_data(png) + y * cairo_image_surface_get_stride(png);
    std::uint32_t argb;
    std::memcpy(&argb, row + 4 * x, sizeof argb);
    return {std::uint8_t(argb >> 16), std::uint8_t(argb >> 8), std::uint8_t(argb), std::uint8_t(argb >> 24)};
}

TEST(PanelPng, TheWrittenFileHoldsThePanelAtBothScales) {
    const auto folder = testsupport::scratchRoot() / "panel_png";
    std::filesystem::create_directories(folder);
    // Every probe is the 1x canvas point times s. (147 + 72) is the focus frame of strip 3, and
    // 168 and 192 are 24 × 7 and 24 × 8 for the muted strip 7 and its neighbour.
    for (const int s : {1, 2}) {
        TunedeckViewBase state;
        state.valueSelected = 3;
        state.isMuted[7] = true;
        PanelPicture picture(state, 600 * s, 500 * s);
        const auto file = folder / ("panel_" + std::to_string(s) + "x.png");
        ASSERT_TRUE(picture.image.writePng(file));
        std::unique_ptr<cairo_surface_t, PngDeleter> png(cairo_image_surface_create_from_png(file.c_str()));
        ASSERT_EQ(cairo_surface_status(png.get()), CAIRO_STATUS_SUCCESS);
        ASSERT_EQ(cairo_image_surface_get_width(png.get()), 600 * s);
        // cairo needs a flush before its pixel data is read directly.
        cairo_surface_flush(png.get());
        // Compares colour channels within 4 each and ignores alpha.
        const auto near = [](ui::Pixel a, ui::Pixel b) {
            return std::abs(a.red - b.red) <= 4 && std::abs(a.green - b.green) <= 4 && std::abs(a.blue - b.blue) <= 4;
        };
        EXPECT_TRUE(near(pngPixel(png.get(), 300 * s, 26 * s), kWhite)) << s;                 // upper frame
        EXPECT_TRUE(near(pngPixel(png.get(), (147 + 72) * s, 150 * s), kFocus)) << s;         // focus on strip 3
        EXPECT_TRUE(near(pngPixel(png.get(), (160 + 168) * s, 188 * s), kDimmed)) << s;       // strip 7 muted
        EXPECT_TRUE(near(pngPixel(png.get(), (160 + 192) * s, 188 * s), kWhite)) << s;        // strip 8 not
        EXPECT_TRUE(near(pngPixel(png.get(), 300 * s, 200 * s), kBlack)) << s;
    }
}

// The song's file name under the progress bar is drawn as the printable rule shows it, for every kind of character.
TEST(PanelLabel, TheFileNameIsDrawnAsItsPrintableForm) {
    // Records every drawing call and expects a text call whose quoted string starts with the
    // name's printable form followed by ".mid".
    for (const testsupport::ForeignName& name : testsupport::kForeignNames) {
        SCOPED_TRACE(name.kind);
        TunedeckViewBase state;
        state.valueLabelFile = name.given + ".mid";
        ui::ImageSurface image(600, 500);
        std::vector<std::string> calls;
        image.context().recordCallsInto(&calls);
        state.drawSymbolControls(image.context(), {0, 0, 600, 500}, ResizingBehavior::aspectFit);
        // Recording stops before calls goes out of scope, so the context keeps no pointer to the
        // vector.
        image.context().recordCallsInto(nullptr);
        EXPECT_TRUE(std::any_of(calls.begin(), calls.end(), [&name](const std::string& call) {
            return call.starts_with("text \"" + name.shown + ".mid\"");
        }));
    }
}

}  // namespace
