#pragma once
// A tap at the middle of a view, routed from the root as a window routes it: for tests of screens without a window.

#include "platform/ui/TouchRouter.h"
#include "platform/ui/View.h"

namespace testsupport {

inline void tapMiddle(ui::View& root, ui::View& target) {
    ui::Point point{target.frame().width / 2, target.frame().height / 2};
    for (const ui::View* view = &target; view != &root; view = view->superview()) {
        point.x += view->frame().x;
        point.y += view->frame().y;
    }
    ui::TouchRouter router;
    router.press(root, point);
    router.release(point);
}

}  // namespace testsupport
