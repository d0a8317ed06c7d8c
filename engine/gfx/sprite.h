#pragma once
// A node showing one picture. Its content size is the picture's full (untrimmed) size and its
// anchor is the centre, so a sprite placed at p shows its picture centred on p.

#include <memory>
#include <string>

#include "engine/core/actions.h"
#include "engine/core/node.h"
#include "engine/gfx/blit.h"
#include "engine/gfx/picture.h"

namespace eng {

class Sprite : public Node, public PictureTarget {
  public:
    Sprite();
    ~Sprite() override;

    // A sprite showing the picture of that file name ("" gives an empty sprite).
    static std::unique_ptr<Sprite> create(const std::string& pictureName = {});
    // A sprite showing a picture made in memory.
    static std::unique_ptr<Sprite> createWithPicture(PicturePtr picture);

    const char* className() const override { return "Sprite"; }

    // Changes the picture; the content size follows it.
    void setPictureName(const std::string& name) override;
    void setPicture(PicturePtr picture);
    const PicturePtr& picture() const { return picture_; }
    std::string pictureName() const override { return name_; }

    // Mirrors the picture inside the content rectangle (the box does not move).
    void setFlippedX(bool flipped) { flipX_ = flipped; }
    void setFlippedY(bool flipped) { flipY_ = flipped; }
    bool isFlippedX() const { return flipX_; }
    bool isFlippedY() const { return flipY_; }

    void drawSelf(DrawContext& ctx) const override;
    bool drawState(DrawState& state) const override;
    Rect opaqueCover(const DrawContext& ctx) const override;

  private:
    PicturePtr picture_;
    std::string name_;
    bool flipX_ = false, flipY_ = false;
    // The picture multiplied by the node's colour, made when the colour is not white.
    mutable cairo_surface_t* tinted_ = nullptr;
    mutable Color3B tintedFor_;
    mutable std::uint64_t tintedPicture_ = 0;
};

}  // namespace eng
