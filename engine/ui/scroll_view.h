#pragma once
// A scroll view: a window (the view size, the node's own content size) onto a larger container.
//
// - The container is a child whose bottom-left corner sits at the content offset in the view's
//   space; items go into the container. An offset of (0, 0) shows the container's bottom-left
//   corner at the view's bottom-left; a vertical list shows its top with the offset
//   (0, view height - content height).
// - Dragging (touch on) moves the offset along the view's direction, clamped so that the content
//   never leaves the view (content smaller than the view does not move). A drag starts once the
//   finger has moved a few points, so a tap does not nudge the list.
// - The view watches touches without taking them: the scene's own listener still sees a tap on one
//   of its items. Only touches that begin inside the view, while it and its ancestors are
//   visible, scroll it.
// - The container's children are clipped to the view.

#include <memory>

#include "engine/core/node.h"

namespace eng {

class ScrollView : public Node {
  public:
    enum class Direction { Horizontal, Vertical, Both };

    explicit ScrollView(Size viewSize = {200, 200});
    static std::unique_ptr<ScrollView> create(Size viewSize = {200, 200});

    const char* className() const override { return "ScrollView"; }

    Node* container() const { return container_; }
    template <class T>
    T* addContent(std::unique_ptr<T> child, int localZ = 0, int tag = kNoTag) {
        return container_->addChild(std::move(child), localZ, tag);
    }

    void setViewSize(Size size) { Node::setContentSize(size); }
    Size viewSize() const { return Node::contentSize(); }
    // The size of what scrolls (the container's size), as scroll views of the engine always had it.
    void setContentSize(Size size) override;
    Size containerSize() const;

    void setDirection(Direction d) { direction_ = d; }
    Direction direction() const { return direction_; }

    // Where the container's bottom-left corner sits in the view. Set as given (not clamped).
    void setContentOffset(Vec2 offset, bool animated = false);
    // Scrolls to the offset in `seconds`.
    void setContentOffsetInDuration(Vec2 offset, float seconds);
    Vec2 contentOffset() const;
    // The range that dragging keeps the offset in.
    Vec2 minContainerOffset() const;
    Vec2 maxContainerOffset() const { return {0, 0}; }
    bool isDragging() const { return dragging_; }

    void setTouchEnabled(bool enabled) { touchEnabled_ = enabled; }
    bool isTouchEnabled() const { return touchEnabled_; }
    void setClippingToBounds(bool clip) { clipping_ = clip; }
    bool isClippingToBounds() const { return clipping_; }

    bool clipsChildren(Rect* localClip) const override;
    void dumpExtra(nlohmann::json& j) const override;

    static constexpr int kOffsetActionTag = 0x5c011;
    static constexpr float kDragThreshold = 5;  // points

  private:
    void dragTo(Vec2 worldLocation);

    Node* container_ = nullptr;
    Direction direction_ = Direction::Both;
    bool touchEnabled_ = true;
    bool clipping_ = true;
    bool tracking_ = false;
    bool dragging_ = false;
    int touchId_ = -1;
    Vec2 touchStart_;  // view space
    Vec2 offsetAtStart_;
};

}  // namespace eng
