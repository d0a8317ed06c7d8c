/*
 * Shows one picture, mirrored and tinted as set, and reports what that drawing depends on. Setting
 * a picture also sets the node's name and content size. A colour other than white is drawn from a
 * tinted surface kept between draws, and the draw state carries the picture's serial, the flips
 * and the colour, so that a change in any of them shows.
 */
#include "engine/gfx/sprite.h"

#include "engine/gfx/draw_context.h"
#include "engine/gfx/draw_state.h"
#include "engine/gfx/pictures.h"

namespace eng {

Sprite::Sprite() {
    setAnchorPoint({0.5f, 0.5f});
}

Sprite::~Sprite() {
    if (tinted_) cairo_surface_destroy(tinted_);
}

std::unique_ptr<Sprite> Sprite::create(const std::string& pictureName) {
    auto s = std::make_unique<Sprite>();
    if (!pictureName.empty()) s->setPictureName(pictureName);
    return s;
}

std::unique_ptr<Sprite> Sprite::createWithPicture(PicturePtr picture) {
    auto s = std::make_unique<Sprite>();
    s->setPicture(std::move(picture));
    return s;
}

void Sprite::setPictureName(const std::string& name) {
    if (name.empty()) {
        name_.clear();
        picture_.reset();
        setContentSize({});
        return;
    }
    setPicture(Pictures::get(name));
    // setPicture has just put the picture's own name here, or none without a picture, so the name
    // asked for has to be stored after it.
    name_ = name;
}

void Sprite::setPicture(PicturePtr picture) {
    picture_ = std::move(picture);
    name_ = picture_ ? picture_->name() : std::string();
    setContentSize(picture_
                       ? Size(static_cast<float>(picture_->width()), static_cast<float>(picture_->height()))
                       : Size());
}

void Sprite::drawSelf(DrawContext& ctx) const {
    if (!picture_) return;
    Color3B c = color();
    cairo_surface_t* surface = nullptr;
    if (!(c == Color3B{255, 255, 255})) {
        // The tinted surface is made again only when the colour or the picture's serial differs
        // from what it was made for; setting a new picture leaves the old surface until the next
        // tinted draw.
        if (!tinted_ || !(tintedFor_ == c) || tintedPicture_ != picture_->serial()) {
            if (tinted_) cairo_surface_destroy(tinted_);
            tinted_ = tintedSurface(*picture_, c);
            tintedFor_ = c;
            tintedPicture_ = picture_->serial();
        }
        surface = tinted_;
    }
    ctx.drawPicture(*picture_, flipX_, flipY_, 1, surface);
}

bool Sprite::drawState(DrawState& state) const {
    if (!picture_ || DrawContext::notInYet(*picture_) || picture_->trimWidth() == 0) return false;
    Color3B c = color();
    state.add(picture_->serial());
    state.add(flipX_);
    state.add(flipY_);
    // The three components share one number: red 255, green 128 and blue 0 give 0xFF8000.
    state.add((c.r << 16) | (c.g << 8) | c.b);
    state.bounds = DrawContext::keptRect(*picture_, flipX_, flipY_);
    return true;
}

}  // namespace eng

namespace eng {

Rect Sprite::opaqueCover(const DrawContext& ctx) const {
    // A tint keeps the alpha: a tinted opaque picture hides as much.
    return picture_ ? ctx.opaqueCover(*picture_, flipX_, flipY_) : Rect();
}

}  // namespace eng
