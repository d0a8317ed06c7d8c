#pragma once
// A progress display: shows part of a picture according to a percentage (0..100).
//
// Bar type: the shown part is a rectangle that grows from the midpoint (in 0..1 of the picture)
// along the axes whose bar-change rate is 1 (an axis with rate 0 is always shown whole). Midpoint
// (0, y) with rate (1, 0) fills from the left; midpoint (x, 0) with rate (0, 1) fills upward.
// Radial type: a pie around the midpoint, clockwise from the top (counter-clockwise if reversed).
// The progress from-to action drives it.

#include <memory>
#include <string>

#include "engine/core/actions.h"
#include "engine/core/node.h"
#include "engine/gfx/draw_context.h"
#include "engine/gfx/picture.h"

namespace eng {

class Sprite;

class ProgressTimer : public Node, public ProgressTarget {
  public:
    enum class Type { Radial, Bar };

    ProgressTimer();
    static std::unique_ptr<ProgressTimer> create(const std::string& pictureName);
    // Takes the sprite's picture and mirroring.
    static std::unique_ptr<ProgressTimer> create(std::unique_ptr<Sprite> sprite);

    const char* className() const override { return "ProgressTimer"; }

    void setType(Type type) { type_ = type; }
    Type type() const { return type_; }
    void setMidpoint(Vec2 midpoint) { midpoint_ = midpoint; }
    Vec2 midpoint() const { return midpoint_; }
    void setBarChangeRate(Vec2 rate) { rate_ = rate; }
    Vec2 barChangeRate() const { return rate_; }
    void setReverseDirection(bool reverse) { reverse_ = reverse; }
    bool isReverseDirection() const { return reverse_; }

    void setPercentage(float percent) override;
    float percentage() const override { return percent_; }

    void setPictureName(const std::string& name);
    std::string pictureName() const override { return name_; }

    // The shown rectangle of a bar in node space.
    Rect barRect() const;

    void dumpExtra(nlohmann::json& j) const override;
    void drawSelf(DrawContext& ctx) const override;
    bool drawState(DrawState& state) const override;

  private:
    // The picture within the bar or pie as cairo clips it.
    void drawClipped(DrawContext& ctx, Size size) const;

    PicturePtr picture_;
    std::string name_;
    bool flipX_ = false, flipY_ = false;
    Type type_ = Type::Radial;
    Vec2 midpoint_{0.5f, 0.5f};
    Vec2 rate_{1, 1};
    mutable DrawnApart drawn_;
    bool reverse_ = false;
    float percent_ = 0;
};

}  // namespace eng
