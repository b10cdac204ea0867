/*
 * Checks the View tree: drawing through HeadlessRenderer and drawHierarchy, redraw requests and
 * the dirty area they add up to, touch routing through TouchRouter, hit testing and reparenting.
 * Tree nests three Swatch views, root, panel and badge, each inside the one before. The badge
 * reaches past the panel's lower right, so a test can tell a drawn pixel from a clipped one.
 * Swatch counts its draw calls and logs each touch phase with the first touch's location, and the
 * tests compare these against expected lists.
 */
#include "platform/ui/HeadlessRenderer.h"
#include "platform/ui/TouchRouter.h"
#include "platform/ui/View.h"
#include "tests/platform/ui/SurfaceProbe.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Fills its bounds in one colour and logs the touches it receives.
class Swatch : public ui::View {
public:
    Swatch(ui::Rect frame, ui::Color color) : View(frame), color_(color) {}
    // Only the dirty rectangle it is given is filled, so a draw under a narrow clip paints just
    // that part.
    void draw(ui::GraphicsContext& ctx, ui::Rect dirty) override {
        ++draws;
        ctx.fill(ui::Path::rect(dirty), color_);
    }
    void touchesBegan(const std::vector<ui::Touch>& t) override { log("began", t); }
    void touchesMoved(const std::vector<ui::Touch>& t) override { log("moved", t); }
    void touchesEnded(const std::vector<ui::Touch>& t) override { log("ended", t); }
    void touchesCancelled(const std::vector<ui::Touch>& t) override { log("cancelled", t); }

    int draws = 0;
    std::vector<std::string> touches;

private:
    void log(const char* what, const std::vector<ui::Touch>& t) {
        // Only the first touch is logged, with its location truncated to whole pixels.
        touches.push_back(std::string(what) + " " + std::to_string(int(t.front().location.x)) + "," +
                          std::to_string(int(t.front().location.y)));
    }
    ui::Color color_;
};

struct Tree {
    // Frames are in the parent's coordinates: the panel covers (10,10)-(70,50) of the root, and
    // the badge covers (50,30)-(80,60) of the panel, reaching 20 past its right and bottom edges.
    std::shared_ptr<Swatch> root = std::make_shared<Swatch>(ui::Rect{0, 0, 100, 80}, ui::Color::black());
    std::shared_ptr<Swatch> panel = std::make_shared<Swatch>(ui::Rect{10, 10, 60, 40}, ui::Color::white());
    std::shared_ptr<Swatch> badge = std::make_shared<Swatch>(ui::Rect{50, 30, 30, 30}, ui::Color{1, 0, 0, 1});
    Tree() {
        root->addSubview(panel);
        panel->addSubview(badge);
    }
};

TEST(View, SubviewsDrawOnTopInTheirFramesAndClippedToThem) {
    Tree tree;
    ui::HeadlessRenderer renderer;
    renderer.render(*tree.root);
    const ui::ImageSurface& image = renderer.image();
    EXPECT_EQ(image.width(), 100);
    EXPECT_TRUE(pixelNear(image, 5, 5, kBlack));
    EXPECT_TRUE(pixelNear(image, 20, 20, kWhite));
    // The badge's origin in the root is (10+50, 10+30) = (60,40).
    EXPECT_TRUE(pixelNear(image, 65, 45, kRed));   // badge at (60, 40) in the root
    // Row 55 is below the panel's bottom edge at 50, so the badge is clipped there and the root's
    // black shows.
    EXPECT_TRUE(pixelNear(image, 65, 55, kBlack));  // badge beyond the panel is clipped
    EXPECT_FALSE(tree.badge->needsDisplay());
}

TEST(View, HiddenViewsDrawNothingAndHideTheirSubviews) {
    Tree tree;
    tree.panel->setHidden(true);
    ui::HeadlessRenderer renderer;
    renderer.render(*tree.root);
    EXPECT_TRUE(pixelNear(renderer.image(), 20, 20, kBlack));
    // Hiding the panel also skips the badge's draw call.
    EXPECT_EQ(tree.badge->draws, 0);
}

TEST(View, RedrawRequestsStayUntilTheNextRender) {
    Tree tree;
    ui::HeadlessRenderer renderer;
    renderer.render(*tree.root);
    EXPECT_FALSE(tree.panel->needsDisplay());
    EXPECT_FALSE(tree.root->needsDisplayInTree());
    tree.badge->setNeedsDisplay();
    tree.panel->setNeedsDisplay();
    EXPECT_TRUE(tree.panel->needsDisplay());
    EXPECT_TRUE(tree.root->needsDisplayInTree());
    renderer.render(*tree.root);
    EXPECT_FALSE(tree.panel->needsDisplay());
    // Two draws: one from the first render and one answering the later request.
    EXPECT_EQ(tree.panel->draws, 2);
}

TEST(View, AHiddenViewAsksForARedrawOnlyWhenItIsHiddenOrShown) {
    // The badge under the hidden panel is never drawn, so its request stays; it is not one the window can answer.
    Tree tree;
    tree.panel->setHidden(true);
    ui::HeadlessRenderer renderer;
    renderer.render(*tree.root);
    // The badge's initial request stays because the hidden panel keeps it from being drawn, and
    // needsDisplayInTree does not count requests below a hidden view.
    EXPECT_TRUE(tree.badge->needsDisplay());
    EXPECT_FALSE(tree.root->needsDisplayInTree());
    tree.badge->setNeedsDisplay();
    EXPECT_FALSE(tree.root->needsDisplayInTree());
    // Showing the panel again is itself a change to draw, so the tree reports a request.
    tree.panel->setHidden(false);
    EXPECT_TRUE(tree.root->needsDisplayInTree());
    renderer.render(*tree.root);
    EXPECT_EQ(tree.badge->draws, 1);
    EXPECT_FALSE(tree.root->needsDisplayInTree());
    tree.panel->setHidden(true);
    EXPECT_TRUE(tree.root->needsDisplayInTree()) << "the hiding itself is drawn";
}

TEST(View, ViewsOutsideTheClipAreNotDrawnYetTheirRequestsAreAnswered) {
    // The panel covers (10, 10)-(70, 50) of the root; the badge (60, 40)-(90, 70), shown only within the panel.
    const struct {
        const char* what;
        ui::Rect clip;  // in the root's coordinates
        int panelDraws;
        int badgeDraws;
    } cases[] = {
        {"a corner of the root alone", {0, 0, 5, 5}, 0, 0},
        {"the panel beside the badge", {12, 12, 5, 5}, 1, 0},
        {"the badge in the panel", {62, 42, 3, 3}, 1, 1},
        {"where the badge would be beyond its panel", {75, 55, 5, 5}, 0, 0},
        {"everything", {0, 0, 100, 80}, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Tree tree;
        ui::ImageSurface image(100, 80);
        // The clip comes before drawHierarchy. In the fourth case it covers (75,55)-(80,60), which
        // is inside the badge's frame but below the panel, so neither view is drawn.
        image.context().clip(c.clip);
        tree.root->drawHierarchy(image.context());
        EXPECT_EQ(tree.root->draws, 1);
        EXPECT_EQ(tree.panel->draws, c.panelDraws);
        EXPECT_EQ(tree.badge->draws, c.badgeDraws);
        EXPECT_FALSE(tree.root->needsDisplayInTree()) << "a view passed over asks no more";
    }
}

TEST(View, TheDirtyAreaCoversTheRequestsInTheRootsCoordinatesWithinTheirFrames) {
    // The panel sits at (10, 10) in the root, the badge at (50, 30) in the panel, clipped to it beyond (60, 40).
    const struct {
        const char* what;
        void (*request)(Tree&);
        ui::Rect area;
    } cases[] = {
        {"nothing", [](Tree&) {}, {}},
        {"the badge", [](Tree& t) { t.badge->setNeedsDisplay(); }, {60, 40, 10, 10}},
        {"a part of the panel", [](Tree& t) { t.panel->setNeedsDisplayInRect({5, 5, 10, 2}); }, {15, 15, 10, 2}},
        {"two parts",
         [](Tree& t) {
             t.panel->setNeedsDisplayInRect({5, 5, 10, 2});
             t.badge->setNeedsDisplayInRect({0, 0, 4, 4});
         },
         {15, 15, 49, 29}},
        {"a scaled panel's part",
         [](Tree& t) {
             t.panel->setScale(2);
             ui::HeadlessRenderer().render(*t.root);
             t.panel->setNeedsDisplayInRect({1, 2, 3, 4});
         },
         {12, 14, 6, 8}},
        {"a move: where the badge was and where it is",
         [](Tree& t) { t.badge->setFrame({20, 10, 5, 5}); }, {30, 20, 40, 30}},
        {"the badge under a hidden panel", [](Tree& t) {
             t.panel->setHidden(true);
             ui::HeadlessRenderer().render(*t.root);
             t.badge->setNeedsDisplay();
         }, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Tree tree;
        // Each case renders first, so only the requests the case makes count toward the dirty
        // area.
        ui::HeadlessRenderer().render(*tree.root);
        c.request(tree);
        // The badge alone gives its frame (60,40)-(90,70) cut to the panel, {60,40,10,10}. Two
        // parts join (15,15)-(25,17) and (60,40)-(64,44) into {15,15,49,29}. A panel scaled by 2
        // maps {1,2,3,4} to {2,4,6,8}, then shifts by 10 to {12,14,6,8}. A move joins the old
        // {60,40,10,10} with the new (30,20)-(35,25), giving {30,20,40,30}.
        EXPECT_EQ(tree.root->dirtyAreaInTree(), c.area);
    }
}

TEST(View, TouchesGoToTheFrontmostViewInItsOwnCoordinates) {
    Tree tree;
    ui::TouchRouter pointer;
    // The press at (65,45) lands in the badge, whose origin in the root is (60,40), so it logs
    // 5,5. Later events keep going to the badge in its own coordinates, even outside its visible
    // area.
    pointer.press(*tree.root, {65, 45});
    pointer.move({90, 70});  // leaving the view keeps the grab
    pointer.release({91, 71});
    EXPECT_EQ(tree.badge->touches, (std::vector<std::string>{"began 5,5", "moved 30,30", "ended 31,31"}));
    EXPECT_TRUE(tree.panel->touches.empty());

    pointer.press(*tree.root, {20, 20});
    pointer.move({25, 22});
    // Cancel ends the grab: the panel logs the cancellation at the last moved location, and the
    // release and move after it deliver nothing.
    pointer.cancel();
    pointer.release({20, 20});
    pointer.move({20, 20});
    EXPECT_EQ(tree.panel->touches, (std::vector<std::string>{"began 10,10", "moved 15,12", "cancelled 15,12"}));

    pointer.press(*tree.root, {150, 150});  // outside everything
    // A press outside the root grabs no view.
    EXPECT_EQ(pointer.grabbedView(), nullptr);
}

TEST(View, HitTestSkipsHiddenAndNonInteractiveViews) {
    Tree tree;
    EXPECT_EQ(tree.root->hitTest({65, 45}), tree.badge.get());
    tree.badge->userInteractionEnabled = false;
    // With interaction off, the badge is skipped and the panel beneath it is hit. Hiding the panel
    // then skips the badge along with it, leaving the root.
    EXPECT_EQ(tree.root->hitTest({65, 45}), tree.panel.get());
    tree.panel->setHidden(true);
    EXPECT_EQ(tree.root->hitTest({65, 45}), tree.root.get());
    // (150,45) lies outside the root's 100-wide frame, so nothing is hit.
    EXPECT_EQ(tree.root->hitTest({150, 45}), nullptr);
}

TEST(View, RemovingAViewDetachesItWhileOthersStillHoldIt) {
    Tree tree;
    // Removal clears both sides of the link, the panel's list and the badge's superview, while
    // Tree's shared_ptr keeps the badge alive.
    tree.badge->removeFromSuperview();
    EXPECT_TRUE(tree.panel->subviews().empty());
    EXPECT_EQ(tree.badge->superview(), nullptr);
    tree.root->addSubview(tree.badge);
    EXPECT_EQ(tree.badge->superview(), tree.root.get());
    tree.root->addSubview(tree.badge);  // adding again moves it, never duplicates it
    // The root holds the panel and the badge once each.
    EXPECT_EQ(tree.root->subviews().size(), 2u);
}

TEST(View, RecordedCallsShowTheTreeWalk) {
    Tree tree;
    tree.badge->setHidden(true);
    ui::HeadlessRenderer renderer;
    renderer.startRecording();
    renderer.render(*tree.root);
    // Each visible view records save, a clip to its own bounds and a fill of its colour, and each
    // subview adds a translate to its origin first. The hidden badge still gets save, translate
    // and clip but no fill, and every save is matched by a restore.
    const std::vector<std::string> expected{
        "save",         "clip 0 0 100 80", "fill 0 0 0 1",  "save",    "translate 10 10", "clip 0 0 60 40",
        "fill 1 1 1 1", "save",            "translate 50 30", "clip 0 0 30 30", "restore",   "restore", "restore"};
    EXPECT_EQ(renderer.recordedCalls(), expected);
}

}  // namespace
