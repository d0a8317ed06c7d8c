/*
 * Draws one rectangle over the node's content size, and reports the fill colour so that a change
 * of it gets the layer painted again.
 */
#include "engine/gfx/layer_color.h"

#include "engine/gfx/draw_context.h"
#include "engine/gfx/draw_state.h"

namespace eng {

std::unique_ptr<LayerColor> LayerColor::create(Color4B color) {
    auto l = std::make_unique<LayerColor>();
    l->setColor({color.r, color.g, color.b});
    l->setOpacity(color.a);
    return l;
}

std::unique_ptr<LayerColor> LayerColor::create(Color4B color, float width, float height) {
    auto l = create(color);
    l->setContentSize({width, height});
    return l;
}

void LayerColor::drawSelf(DrawContext& ctx) const {
    Color3B c = color();
    Size s = contentSize();
    ctx.fillRect({0, 0, s.width, s.height}, {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1});
}

bool LayerColor::drawState(DrawState& state) const {
    Color3B c = color();
    // One number holds all three channels: (255, 128, 0) adds 0xff8000. Opacity is left out
    // because the survey adds it.
    state.add((c.r << 16) | (c.g << 8) | c.b);
    return true;
}

}  // namespace eng
