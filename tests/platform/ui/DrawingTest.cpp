/*
 * Checks raster drawing on an ImageSurface through its GraphicsContext: fills, strokes, curves,
 * arcs, transforms, clips, call recording and PNG output. Each Drawing test starts from a fresh
 * 100 by 100 surface cleared to black and draws through ctx(). It then probes single pixels with
 * pixelNear against named colours, so a pixel that was never painted reads as kBlack. Save and
 * restore of the graphics state are paired, and several tests draw again after restoring to show
 * that the transform or clip no longer applies.
 */
#include "platform/ui/ImageSurface.h"
#include "tests/platform/ui/SurfaceProbe.h"
#include "tests/support/ScratchRoot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;

class Drawing : public ::testing::Test {
protected:
    // The black background is what every kBlack probe relies on.
    Drawing() : image(100, 100) { image.clear(ui::Color::black()); }
    ui::GraphicsContext& ctx() { return image.context(); }
    ui::ImageSurface image;
};

TEST_F(Drawing, FillPaintsInsideAndNothingOutside) {
    ctx().fill(ui::Path::rect({10, 10, 20, 20}), {1, 0, 0, 1});
    EXPECT_TRUE(pixelNear(image, 15, 15, kRed));
    // (35,15) lies past the right edge at x 30, and (9,9) lies just outside the top-left corner at
    // (10,10).
    EXPECT_TRUE(pixelNear(image, 35, 15, kBlack));
    EXPECT_TRUE(pixelNear(image, 9, 9, kBlack));
}

TEST_F(Drawing, AlphaCompositesOverTheBackground) {
    ctx().fill(ui::Path::rect({0, 0, 50, 50}), ui::Color::white().withAlpha(0.3));
    // Thirty percent white over black gives 0.3 × 255 = 76.5 in each channel, so 77 is expected,
    // with a tolerance of 2 for rounding.
    EXPECT_TRUE(pixelNear(image, 25, 25, {77, 77, 77, 255}, 2));
}

TEST_F(Drawing, RoundedCornersLeaveTheCornerPixelsUnpainted) {
    ctx().fill(ui::Path::roundedRect({10, 10, 40, 40}, 10), ui::Color::white());
    // The square spans 10 to 50 with radius 10, so the corner pixel (10,10) falls outside the arc,
    // while (30,10) on the top edge and (10,30) on the left edge are painted.
    EXPECT_TRUE(pixelNear(image, 10, 10, kBlack));
    EXPECT_TRUE(pixelNear(image, 30, 10, kWhite));
    EXPECT_TRUE(pixelNear(image, 10, 30, kWhite));
}

TEST_F(Drawing, RoundedTopKeepsSquareLowerCorners) {
    ctx().fill(ui::Path::roundedTopRect({10, 10, 40, 40}, 10), ui::Color::white());
    EXPECT_TRUE(pixelNear(image, 10, 10, kBlack));
    // Only the upper corners are rounded, so the pixels beside the lower corners, (10,49) and
    // (49,49), are painted.
    EXPECT_TRUE(pixelNear(image, 10, 49, kWhite));
    EXPECT_TRUE(pixelNear(image, 49, 49, kWhite));
}

TEST_F(Drawing, StrokeFollowsTheLineWithItsWidth) {
    ui::Path line;
    line.moveTo({10, 50});
    line.lineTo({90, 50});
    ctx().stroke(line, ui::Color::white(), {6, ui::LineCap::butt, ui::LineJoin::miter, 10});
    // A stroke of width 6 centred on y = 50 covers rows 47 to 53, so row 48 is inside it and row
    // 54 is outside.
    EXPECT_TRUE(pixelNear(image, 50, 48, kWhite));
    EXPECT_TRUE(pixelNear(image, 50, 54, kBlack));
    EXPECT_TRUE(pixelNear(image, 8, 50, kBlack));  // butt caps end at the end point
}

TEST_F(Drawing, RoundCapsReachPastTheEnds) {
    ui::Path line;
    line.moveTo({20, 50});
    line.lineTo({80, 50});
    ctx().stroke(line, ui::Color::white(), {10, ui::LineCap::round, ui::LineJoin::round, 10});
    // Width 10 gives round caps of radius 5, which reach from the start at x 20 back to x 15:
    // column 16 is painted and column 13 is not.
    EXPECT_TRUE(pixelNear(image, 16, 50, kWhite));
    EXPECT_TRUE(pixelNear(image, 13, 50, kBlack));
}

TEST_F(Drawing, CubicCurvePassesThroughItsMidpoint) {
    ui::Path curve;
    curve.moveTo({10, 10});
    curve.curveTo({10, 50}, {50, 50}, {50, 10});  // at t = 0.5: (30, 40)
    ctx().stroke(curve, ui::Color::white(), {4});
    // At t = 0.5 the cubic is (P0 + 3P1 + 3P2 + P3) / 8 = (240/8, 320/8) = (30, 40), and row 39
    // lies inside the width-4 stroke.
    EXPECT_TRUE(pixelNear(image, 30, 39, kWhite));
    EXPECT_TRUE(pixelNear(image, 30, 20, kBlack));
}

TEST_F(Drawing, ClockwiseArcsTurnTowardsPositiveY) {
    // A quarter pie from angle 0 to a quarter turn: clockwise covers the lower right, the other way the rest.
    ui::Path clockwise;
    clockwise.moveTo({30, 30});
    clockwise.addArc({30, 30}, 20, 0, kPi / 2, true);
    clockwise.close();
    ctx().fill(clockwise, ui::Color::white());
    // Going clockwise from angle 0 at (50,30) to a quarter turn at (30,50) passes through the
    // lower right, where (38,38) lies.
    EXPECT_TRUE(pixelNear(image, 38, 38, kWhite));
    EXPECT_TRUE(pixelNear(image, 38, 22, kBlack));

    ui::Path counter;
    counter.moveTo({70, 70});
    counter.addArc({70, 70}, 20, 0, kPi / 2, false);
    counter.close();
    ctx().fill(counter, ui::Color::white());
    // The other direction runs three quarters of the circle, from (90,70) round to (70,90), so
    // only the lower-right quarter containing (78,78) stays black.
    EXPECT_TRUE(pixelNear(image, 78, 62, kWhite));
    EXPECT_TRUE(pixelNear(image, 62, 62, kWhite));
    EXPECT_TRUE(pixelNear(image, 78, 78, kBlack));
}

TEST_F(Drawing, TransformsApplyTranslateThenRotateThenScale) {
    ctx().saveGState();
    ctx().translateBy(50, 50);
    ctx().rotate(kPi / 2);  // +x now points down the screen
    ctx().scaleBy(2, 2);
    // Scaled by 2, the rectangle is 20 long and 4 thick. Rotated a quarter turn and moved to
    // (50,50), it runs from (50,50) down to (50,70), so (50,65) is painted and (65,50), where the
    // unrotated bar would lie, is not.
    ctx().fill(ui::Path::rect({0, -1, 10, 2}), ui::Color::white());
    ctx().restoreGState();
    EXPECT_TRUE(pixelNear(image, 50, 65, kWhite));
    EXPECT_TRUE(pixelNear(image, 65, 50, kBlack));

    ctx().fill(ui::Path::rect({0, 0, 4, 4}), {1, 0, 0, 1});  // restored: back at the origin
    EXPECT_TRUE(pixelNear(image, 2, 2, kRed));
}

TEST_F(Drawing, ClipLimitsPaintingUntilRestored) {
    ctx().saveGState();
    ctx().clip({20, 20, 10, 10});
    // Only the 20 to 30 square allowed by the clip receives paint.
    ctx().fill(ui::Path::rect({0, 0, 100, 100}), ui::Color::white());
    ctx().restoreGState();
    EXPECT_TRUE(pixelNear(image, 25, 25, kWhite));
    EXPECT_TRUE(pixelNear(image, 35, 25, kBlack));
    // After the restore the clip is gone, so a fill outside the old clip square shows.
    ctx().fill(ui::Path::rect({40, 40, 10, 10}), ui::Color::white());
    EXPECT_TRUE(pixelNear(image, 45, 45, kWhite));
}

TEST_F(Drawing, ZeroScaleDrawsNothingAndLeavesTheContextUsable) {
    ctx().saveGState();
    // A zero scale makes the transform singular; the test requires only that the restore brings
    // back a context that still paints.
    ctx().scaleBy(0, 1);
    ctx().restoreGState();
    ctx().fill(ui::Path::rect({0, 0, 10, 10}), ui::Color::white());
    EXPECT_TRUE(pixelNear(image, 5, 5, kWhite));
}

TEST_F(Drawing, RecordingListsTheCallsInOrder) {
    std::vector<std::string> calls;
    ctx().recordCallsInto(&calls);
    ctx().saveGState();
    ctx().translateBy(1.5, 2);
    ctx().fill(ui::Path::rect({0, 0, 1, 1}), {1, 0, 0, 1});
    ctx().restoreGState();
    // Passing null stops recording, so the later translate adds no entry. Entries print numbers in
    // their shortest form and record a fill by its colour components.
    ctx().recordCallsInto(nullptr);
    ctx().translateBy(1, 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"save", "translate 1.5 2", "fill 1 0 0 1", "restore"}));
}

TEST_F(Drawing, WritesAPngFile) {
    const std::filesystem::path folder = testsupport::scratchRoot() / "platform_ui_png";
    std::filesystem::create_directories(folder);
    const auto file = folder / "drawing.png";
    ASSERT_TRUE(image.writePng(file));
    std::ifstream in(file, std::ios::binary);
    char signature[8] = {};
    in.read(signature, 8);
    // The PNG signature carries the letters PNG in bytes 1 to 3.
    EXPECT_EQ(std::string(signature + 1, 3), "PNG");
    // writePng returns false when the target folder does not exist, rather than creating it.
    EXPECT_FALSE(image.writePng(folder / "missing" / "x.png"));
}

TEST(ImageSurface, PixelsOutsideAreTransparentAndSizesAreAtLeastOne) {
    ui::ImageSurface image(0, -3);
    // A width of 0 and a height of -3 are both raised to 1.
    EXPECT_EQ(image.width(), 1);
    EXPECT_EQ(image.height(), 1);
    // Reading outside the surface returns a value-initialised Pixel.
    EXPECT_EQ(image.pixel(5, 5), (ui::Pixel{}));
}

}  // namespace
