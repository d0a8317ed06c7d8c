#pragma once
// A layer filled with one colour: the colour is the node's colour, its alpha the node's opacity
// (so fading the layer fades its fill).

#include <memory>

#include "engine/core/node.h"

namespace eng {

class LayerColor : public Layer {
  public:
    LayerColor() = default;
    // The whole window unless a size is given.
    static std::unique_ptr<LayerColor> create(Color4B color = {0, 0, 0, 0});
    static std::unique_ptr<LayerColor> create(Color4B color, float width, float height);

    const char* className() const override { return "LayerColor"; }
    void drawSelf(DrawContext& ctx) const override;
    bool drawState(DrawState& state) const override;
};

}  // namespace eng
