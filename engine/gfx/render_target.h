#pragma once
// A render target: a node owning an off-screen RGBA picture that nodes are drawn into.
//
// - Drawing a node into it uses that node's own transform within its parent (position, scale,
//   rotation), as if the parent sat at the picture's bottom-left corner; the parents' transforms
//   (and the scene's scale) are not applied. Hidden nodes are not drawn.
// - The erase blend leaves the target with 1 - source alpha wherever the node covers it.
// - Shown in the scene like a sprite of the picture's size (anchor at the centre).
// - Saved as PNG with its alpha into the writable folder, through a temporary file and a rename,
//   so an older photo of that name is replaced whole or not at all.

#include <cairo.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/node.h"
#include "engine/gfx/draw_context.h"

namespace eng {

class RenderTarget : public Node {
  public:
    RenderTarget(int width, int height);
    ~RenderTarget() override;
    static std::unique_ptr<RenderTarget> create(int width, int height);

    const char* className() const override { return "RenderTarget"; }

    int pixelWidth() const { return width_; }
    int pixelHeight() const { return height_; }
    cairo_surface_t* surface() const { return surface_; }

    // Every pixel set to the colour (components 0..1; (0, 0, 0, 0) is fully transparent).
    void clear(float r, float g, float b, float a);
    void beginWithClear(float r, float g, float b, float a);
    // Drawing is allowed between begin and end (nodes drawn outside are drawn just the same).
    void begin();
    void end();
    bool isDrawing() const { return drawing_; }

    // Draws the node (and its children) into the picture.
    void visit(Node& node, BlendMode blend = BlendMode::Normal);
    // The same with the erase blend.
    void erase(Node& node) { visit(node, BlendMode::Erase); }

    // Straight (not premultiplied) colour at a pixel from the bottom-left.
    Color4B pixelAt(int x, int y) const;

    // Saves into the writable folder under `fileName` (a plain file name); false on failure, with a
    // warning. The full path is `savedPath(fileName)`.
    bool saveToFile(const std::string& fileName) const;
    // The same, with the encoding and writing done on a worker (see Pictures::saveInBackground):
    // the picture cache holds the photo under `savedPath(fileName)` at once. False at once for a
    // name that is not a plain file name; `done` runs on the main thread once the file is written.
    bool saveToFileInBackground(const std::string& fileName, std::function<void(bool ok)> done = {}) const;
    static std::string savedPath(const std::string& fileName);

    void drawSelf(DrawContext& ctx) const override;
    bool drawState(DrawState& state) const override;
    // Where (in node space) the picture changed since `version` was its version; false when that
    // is too long ago to tell.
    bool changedSince(std::uint64_t version, Rect& where) const override;

  private:
    // Pixels of the picture (from the top-left) were drawn over.
    void changed(const blit::Clip& box);
    // Before drawing: pixels handed to a save in the background are left to it, and copied.
    void ownPixels();

    int width_, height_;
    cairo_surface_t* surface_;
    bool drawing_ = false;
    mutable bool pixelsGiven_ = false;
    // Every drawing into the picture makes a new version, never used by any other target (an
    // address may be used again); the last few remember where they drew.
    struct Change {
        std::uint64_t version;
        blit::Clip box;
    };
    static std::uint64_t nextVersion();
    std::uint64_t version_ = nextVersion();
    std::uint64_t oldestKnown_ = version_;
    std::vector<Change> changes_;
};

// Draws the running scene as the window shows it, then writes it into `fileName` in the writable
// folder (PNG) on a worker, and calls back on the main thread once the file is written (with the
// next frame's tasks when the stage waits for its workers every frame) with the success flag and
// the full path.
void captureScreen(const std::string& fileName,
                   std::function<void(bool ok, const std::string& fullPath)> callback);

}  // namespace eng
