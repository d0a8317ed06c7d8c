#pragma once
// What a node draws with: a cairo context whose device space is the target's pixels, plus the
// transform and cumulative opacity of the node being drawn.
//
// Node space has y up and is measured in points; `applyNodeMatrix` makes cairo speak it directly,
// so a node's drawSelf can draw in its own content rectangle (0, 0)..(width, height).
// Pictures are drawn in their kept (trimmed) rectangle only.

#include <cairo.h>

#include <cstdint>
#include <functional>
#include <optional>

#include "engine/core/geometry.h"
#include "engine/gfx/blit.h"
#include "engine/gfx/picture.h"

namespace eng {

enum class BlendMode {
    Normal,    // source over destination
    Erase,     // the destination keeps 1 - source alpha
    Additive,  // colours add up (glowing particles)
};

// Pixels of a node's own for a drawing only cairo can do (a pie, a turned bar), kept between frames.
class DrawnApart {
  public:
    DrawnApart() = default;
    ~DrawnApart();
    DrawnApart(const DrawnApart&) = delete;
    DrawnApart& operator=(const DrawnApart&) = delete;

  private:
    friend class DrawContext;
    cairo_surface_t* pixels_ = nullptr;
    blit::Clip box_;
    std::uint64_t key_ = 0;
};

class DrawContext {
  public:
    DrawContext(cairo_t* cr, const Affine& worldToDevice);

    cairo_t* cairo() const { return cr_; }
    const Affine& worldToDevice() const { return worldToDevice_; }

    // The node about to draw: node space to world points and its opacity down the tree (0..1).
    void setNode(const Affine& nodeToWorld, float opacity);
    float opacity() const { return opacity_; }
    const Affine& nodeToDevice() const { return nodeToDevice_; }
    // Sets cairo's matrix to the current node's space.
    void applyNodeMatrix();

    // Where the engine's own compositor may draw: the pixels the renderer is painting now, or null
    // while something only cairo knows of (a clip of a scroll view, a pie) limits the drawing.
    const blit::Canvas* direct() const { return direct_; }
    void setDirect(const blit::Canvas* canvas) { direct_ = canvas; }

    // Preparing: the drawings ask for what they will need at the screen's scale (see
    // ScaledPictures), for the pictures on screen, and draw nothing.
    bool preparing() const { return preparing_; }
    void setPreparing(bool on) { preparing_ = on; }

    BlendMode blend() const { return blend_; }
    void setBlend(BlendMode mode) { blend_ = mode; }
    // Every draw below uses this operator unless the blend mode is Normal.
    cairo_operator_t blendOperator() const;
    blit::Op blitOp() const;

    // The picture over the rectangle (0, 0, width, height) of node space, at opacity x alpha.
    // `surface` replaces the picture's own pixels (a tinted copy with the same kept rectangle).
    void drawPicture(const Picture& picture, bool flipX = false, bool flipY = false, float alpha = 1,
                     cairo_surface_t* surface = nullptr);
    // Only the kept texels `part` of the picture (measured from the kept pixels' top-left), drawn as
    // drawPicture would draw the whole, edges into transparency where the part is cut.
    void drawPicturePart(const Picture& picture, const blit::Clip& part);
    // A picture whose pixels are still on their way, in real time: its node draws nothing this frame
    // rather than wait for a worker. On simulated time it is waited for, so that what a run draws
    // never depends on a worker's speed.
    static bool notInYet(const Picture& picture);
    // The rectangle of node space the picture's kept pixels cover, drawn as drawPicture would.
    static Rect keptRect(const Picture& picture, bool flipX = false, bool flipY = false);
    // Where in device pixels the picture, drawn now as drawPicture would, hides whatever is below
    // (an opaque picture at full opacity, straight and unscaled, blending normally); empty if nowhere.
    Rect opaqueCover(const Picture& picture, bool flipX = false, bool flipY = false) const;
    // A rectangle of node space in a colour (alpha multiplied by the node's opacity).
    void fillRect(const Rect& rect, Color4F color);
    // Draws `paint` (cairo, in node space, through the context it is given) over the rectangle
    // `bounds` of node space apart into `apart`, whole, then lays those pixels onto the frame: what
    // cairo gives then does not depend on which part of the frame is being drawn (as it may, by a
    // shade, when it draws there itself). Drawn again only when `key` (what the drawing depends on
    // besides the node's transform and opacity) changes. Without the engine's compositor, `paint`
    // draws straight into this context.
    void drawApart(DrawnApart& apart, const Rect& bounds, std::uint64_t key,
                   const std::function<void(DrawContext&)>& paint);
    // Pixels drawn into (a render target's, `width` x `height`, edges kept solid) over the rectangle
    // (0, 0, width, height) of node space at opacity x alpha, when the engine's compositor can draw
    // them at the screen's scale; false, having drawn nothing, otherwise.
    bool drawResampled(cairo_surface_t* pixels, int width, int height, float alpha = 1);

  private:
    // The picture's kept pixels to device pixels.
    Affine keptToDevice(const Picture& picture, bool flipX, bool flipY) const;
    // A picture drawn at the screen's scale, upright and unmirrored: its grid at that scale, and the
    // device pixel its top-left lands on (see ScaledPictures).
    struct ScreenScaled {
        blit::Resampled grid;
        int x, y;
    };
    std::optional<ScreenScaled> atScreenScale(const Picture& picture, bool flipX, bool flipY) const;
    // The same for kept pixels of a picture `height` tall whose kept rectangle is given.
    std::optional<ScreenScaled> atScreenScale(int height, int keptLeft, int keptTop, int keptWidth,
                                              int keptHeight, bool clamped) const;

    cairo_t* cr_;
    Affine worldToDevice_;
    Affine nodeToDevice_;
    float opacity_ = 1;
    BlendMode blend_ = BlendMode::Normal;
    const blit::Canvas* direct_ = nullptr;
    bool preparing_ = false;
};

// An opacity of 254 draws as opaque, as 255 does.
inline float drawnOpacity(float opacity) {
    return opacity * 255 >= 253.5f ? 1.0f : opacity;
}

// A copy of the picture's kept pixels multiplied by a colour (tinted sprites); the caller owns it.
cairo_surface_t* tintedSurface(const Picture& picture, Color3B tint);

// Cairo's matrix for an engine transform.
inline cairo_matrix_t toCairo(const Affine& m) {
    cairo_matrix_t c;
    cairo_matrix_init(&c, m.a, m.b, m.c, m.d, m.tx, m.ty);
    return c;
}

}  // namespace eng
