/*
 * Implements the view tree. Subviews are owned through shared_ptr and point back through raw
 * superview pointers. Frame, scale and bounds conversions live here. Redraw requests are merged
 * per view into dirty_ and are cleared by drawHierarchy, or by forgetRequestsInTree for subtrees
 * the clip hides. A frame change asks for a redraw of the old and new area and refits pinned
 * children. hitTest and convert walk the same frame and scale steps in reverse.
 */
#include "platform/ui/View.h"

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Window.h"

#include <algorithm>

namespace ui {

View::View(Rect frame) : frame_(frame) {}

View::~View() {
    // Subviews and recognisers may outlive this view through other references, so their
    // back-pointers are cleared rather than left dangling.
    for (auto& child : subviews_) child->superview_ = nullptr;
    for (auto& recognizer : recognizers_) recognizer->view_ = nullptr;
}

void View::setFrame(Rect frame) {
    // What the view covered before is drawn again too.
    if (superview_ && frame != frame_) superview_->setNeedsDisplayInRect(frame_);
    frame_ = frame;
    setNeedsDisplay();
    for (const auto& child : subviews_) {
        // Pinned children take the new bounds.
        if (child->pinned_) child->followSuperview();
    }
}

void View::setScale(double scale) {
    // The negated test also rejects NaN. Re-setting the frame requests a redraw and refits pinned
    // children, because bounds change with the scale.
    if (!(scale > 0) || scale == scale_) return;
    scale_ = scale;
    setFrame(frame_);
}

void View::setPinnedToSuperviewEdges(bool pinned) {
    pinned_ = pinned;
    if (pinned_) followSuperview();
}

void View::followSuperview() {
    // Skipping an equal frame avoids a needless redraw request.
    if (superview_ && frame_ != superview_->bounds()) setFrame(superview_->bounds());
}

Window* View::window() const {
    const View* root = this;
    while (root->superview_) root = root->superview_;
    return root->window_;
}

void View::addGestureRecognizer(std::shared_ptr<GestureRecognizer> recognizer) {
    // A recogniser already attached to a view is refused.
    if (!recognizer || recognizer->view_) return;
    recognizer->view_ = this;
    recognizers_.push_back(std::move(recognizer));
}

void View::setHidden(bool hidden) {
    hidden_ = hidden;
    setNeedsDisplay();
}

void View::setNeedsDisplayInRect(Rect rect) {
    // The first request replaces any old dirty_; later ones widen it until the next draw.
    dirty_ = needsDisplay_ ? dirty_.united(rect) : rect.standardized();
    needsDisplay_ = true;
}

Rect View::toFrame(Rect rect) const {
    // Example: frame origin (10, 20), scale 2: the rectangle (5, 5, 10, 10) becomes (20, 30, 20,
    // 20).
    return {frame_.x + rect.x * scale_, frame_.y + rect.y * scale_, rect.width * scale_, rect.height * scale_};
}

Rect View::dirtyAreaInTree() const {
    Rect area = needsDisplay_ ? dirty_ : Rect{};
    if (!hidden_) {
        // Each child reports in its frame's coordinates, which are this view's bounds, so all
        // areas unite in one space.
        for (const auto& child : subviews_) area = area.united(child->dirtyAreaInTree());
    }
    return toFrame(area.intersected(bounds()));
}

bool View::needsDisplayInTree() const {
    if (needsDisplay_) return true;
    // A hidden view's content is not drawn, so it never stops wanting it; its hiding asked for drawing itself.
    if (hidden_) return false;
    return std::any_of(subviews_.begin(), subviews_.end(), [](const auto& v) { return v->needsDisplayInTree(); });
}

void View::draw(GraphicsContext&, Rect) {}
void View::touchesBegan(const std::vector<Touch>&) {}
void View::touchesMoved(const std::vector<Touch>&) {}
void View::touchesEnded(const std::vector<Touch>&) {}
void View::touchesCancelled(const std::vector<Touch>&) {}

void View::addSubview(std::shared_ptr<View> view) {
    if (!view || view.get() == this) return;
    // Detaching first keeps a view in one tree only; re-adding a current subview moves it to the
    // front.
    view->removeFromSuperview();
    view->superview_ = this;
    subviews_.push_back(view);
    setNeedsDisplay();
    if (view->pinned_) view->followSuperview();
}

void View::removeFromSuperview() {
    View* parent = superview_;
    if (!parent) return;
    superview_ = nullptr;
    auto& siblings = parent->subviews_;
    // Erasing may drop the last reference to this view, so nothing of this may be touched afterwards.
    auto it = std::find_if(siblings.begin(), siblings.end(), [this](const auto& v) { return v.get() == this; });
    if (it != siblings.end()) {
        std::shared_ptr<View> keep = std::move(*it);
        siblings.erase(it);
        parent->setNeedsDisplay();
    }
}

void View::drawHierarchy(GraphicsContext& ctx) {
    // Requests are cleared before the hidden check, so a hidden view stops asking.
    needsDisplay_ = false;
    dirty_ = {};
    if (hidden_) return;
    const bool scaled = scale_ != 1;
    if (scaled) {
        ctx.saveGState();
        ctx.scaleBy(scale_, scale_);
    }
    draw(ctx, bounds());
    for (const auto& child : subviews_) {
        // The clip bounds and the child's frame are both in this view's scaled coordinates.
        if (ctx.clipBounds().intersected(child->frame_).isEmpty()) {
            child->forgetRequestsInTree();
            continue;
        }
        ctx.saveGState();
        ctx.translateBy(child->frame_.x, child->frame_.y);
        // The clip is set after translating, so it is the child's frame at the new origin; the
        // child applies its own scale inside its call.
        ctx.clip({0, 0, child->frame_.width, child->frame_.height});
        child->drawHierarchy(ctx);
        ctx.restoreGState();
    }
    if (scaled) ctx.restoreGState();
}

void View::forgetRequestsInTree() {
    needsDisplay_ = false;
    dirty_ = {};
    if (hidden_) return;
    for (const auto& child : subviews_) child->forgetRequestsInTree();
}

bool View::scrollBy(double) { return false; }

View* View::hitTest(Point point) {
    if (hidden_ || !userInteractionEnabled || !bounds().contains(point)) return nullptr;
    // Later subviews are drawn on top, so they are tested first.
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        View* child = it->get();
        // This reverses toFrame: subtract the origin, divide by the scale.
        const Point inChild{(point.x - child->frame_.x) / child->scale_, (point.y - child->frame_.y) / child->scale_};
        if (View* hit = child->hitTest(inChild)) return hit;
    }
    return this;
}

Point View::convert(Point point, const View* descendant) const {
    std::vector<const View*> chain;
    for (const View* v = descendant; v && v != this; v = v->superview_) chain.push_back(v);
    // The chain runs from the descendant upwards, so it is applied in reverse, outermost step
    // first.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        point.x = (point.x - (*it)->frame_.x) / (*it)->scale_;
        point.y = (point.y - (*it)->frame_.y) / (*it)->scale_;
    }
    return point;
}

Rect View::convertRectFrom(Rect rect, const View* descendant) const {
    // Each toFrame step lifts the rectangle one level up, innermost first.
    for (const View* v = descendant; v && v != this; v = v->superview_) rect = v->toFrame(rect);
    return rect;
}

}  // namespace ui
