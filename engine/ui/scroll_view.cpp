/*
 * Scrolls by moving one child node, the container, whose position is the content offset. Dragging
 * and the offset setters all write that position, and each first stops the tagged scroll action so
 * that two movers never compete. A touch is first only tracked, and becomes a drag once it passes
 * the threshold. The node's own content size is the view, while the overridden `setContentSize`
 * resizes the container.
 */
#include "engine/ui/scroll_view.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "engine/core/actions.h"
#include "engine/core/input.h"
#include "engine/ui/menu.h"

namespace eng {

ScrollView::ScrollView(Size view) {
    // Qualified on purpose: the override in this class would pass the size to the container, which
    // does not exist yet.
    Node::setContentSize(view);
    auto c = Node::create();
    container_ = addChild(std::move(c));

    auto listener = ClaimingTouchListener::create();
    listener->swallowTouches = false;
    listener->onTouchBegan = [this](const Touch& t) {
        // One finger at a time: while a touch is tracked, a second one is refused.
        if (!touchEnabled_ || tracking_ || !isShownInTree(this)) return false;
        Vec2 local = convertToNodeSpace(t.location);
        Size v = viewSize();
        if (!Rect(0, 0, v.width, v.height).containsPoint(local)) return false;
        tracking_ = true;
        dragging_ = false;
        touchId_ = t.id;
        touchStart_ = local;
        offsetAtStart_ = contentOffset();
        return true;
    };
    listener->onTouchMoved = [this](const Touch& t) {
        // Turning touch off during a drag freezes the content, but the touch stays tracked until
        // it ends or is cancelled.
        if (tracking_ && t.id == touchId_ && touchEnabled_) dragTo(t.location);
    };
    auto finish = [this](const Touch& t) {
        if (t.id != touchId_) return;
        tracking_ = dragging_ = false;
        touchId_ = -1;
    };
    listener->onTouchEnded = finish;
    listener->onTouchCancelled = finish;
    addClaimingTouchListener(std::move(listener));
}

std::unique_ptr<ScrollView> ScrollView::create(Size viewSize) {
    return std::make_unique<ScrollView>(viewSize);
}

void ScrollView::setContentSize(Size size) {
    // The base constructor may call this before the container exists.
    if (container_) container_->setContentSize(size);
}

Size ScrollView::containerSize() const {
    return container_->contentSize();
}

Vec2 ScrollView::contentOffset() const {
    return container_->position();
}

void ScrollView::setContentOffset(Vec2 offset, bool animated) {
    if (animated) {
        setContentOffsetInDuration(offset, 0.15f);
        return;
    }
    container_->stopActionByTag(kOffsetActionTag);
    container_->setPosition(offset);
}

void ScrollView::setContentOffsetInDuration(Vec2 offset, float seconds) {
    container_->stopActionByTag(kOffsetActionTag);
    // A zero or negative duration jumps straight to the offset, with no action.
    if (seconds <= 0) {
        container_->setPosition(offset);
        return;
    }
    Action* a = container_->runAction(act::moveTo(seconds, offset));
    // The tag is how a later offset change or drag finds this action to stop it.
    if (a) a->setTag(kOffsetActionTag);
}

// A 200 by 200 view on an unscaled 200 by 500 container gives (0, -300), so y runs from -300 (top
// shown) to 0 (bottom shown). The container's scale counts towards its size.
Vec2 ScrollView::minContainerOffset() const {
    Size v = viewSize(), c = containerSize();
    return {v.width - c.width * container_->scaleX(), v.height - c.height * container_->scaleY()};
}

void ScrollView::dragTo(Vec2 worldLocation) {
    Vec2 local = convertToNodeSpace(worldLocation);
    // Measured in view space, so the content follows the finger even when the view itself is
    // scaled.
    Vec2 delta = local - touchStart_;
    if (!dragging_) {
        if (delta.length() < kDragThreshold) return;
        dragging_ = true;
        container_->stopActionByTag(kOffsetActionTag);
        // Read again because a scroll action may have moved the container since the touch began.
        // The finger's start point stays, so the first step includes the threshold distance.
        offsetAtStart_ = contentOffset();
    }
    Vec2 lo = minContainerOffset(), hi = maxContainerOffset();
    Vec2 off = contentOffset();
    // An axis scrolls only if the view goes that way and the content is larger than the view.
    auto axis = [](float start, float d, float lo, float hi, float current) {
        // Content that fits keeps its offset. The test also guards `std::clamp`, which needs `lo`
        // no greater than `hi`. Otherwise a start of -100 dragged by 150 stops at 0 rather than
        // 50.
        if (lo >= hi) return current;
        return std::clamp(start + d, lo, hi);
    };
    if (direction_ != Direction::Vertical) off.x = axis(offsetAtStart_.x, delta.x, lo.x, hi.x, off.x);
    if (direction_ != Direction::Horizontal) off.y = axis(offsetAtStart_.y, delta.y, lo.y, hi.y, off.y);
    container_->setPosition(off);
}

// `localClip` is written only when the result is true.
bool ScrollView::clipsChildren(Rect* localClip) const {
    if (!clipping_) return false;
    Size v = viewSize();
    *localClip = Rect(0, 0, v.width, v.height);
    return true;
}

void ScrollView::dumpExtra(nlohmann::json& j) const {
    Vec2 o = contentOffset();
    j["offset"] = {o.x, o.y};
    Size c = containerSize();
    // Reports the container's size, not the view's.
    j["contentSize"] = {c.width, c.height};
    j["touch"] = touchEnabled_;
}

}  // namespace eng
