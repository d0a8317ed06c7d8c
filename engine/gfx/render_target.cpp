#include "engine/gfx/render_target.h"

#include <algorithm>
#include <cstdint>

#include "engine/core/log.h"
#include "engine/core/stage.h"
#include "engine/gfx/draw_state.h"
#include "engine/gfx/picture_pack.h"
#include "engine/gfx/pictures.h"
#include "engine/gfx/png_file.h"
#include "engine/gfx/renderer.h"

namespace eng {
namespace {

constexpr int kLargest = 8192;  // pixels per side

// A plain file name inside the writable folder: no folders, no way out of it.
bool plainName(const std::string& name) {
    // With both separators refused, "." and ".." are the names left that would mean a folder.
    return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name != "." && name != "..";
}

}  // namespace

RenderTarget::RenderTarget(int width, int height)
    : width_(std::clamp(width, 1, kLargest)), height_(std::clamp(height, 1, kLargest)) {
    // A request for 0 x 9000 becomes 1 x 8192, with this warning.
    if (width != width_ || height != height_)
        log::warn("render target of %d x %d pixels held to %d x %d", width, height, width_, height_);
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width_, height_);
    setAnchorPoint({0.5f, 0.5f});
    setContentSize({static_cast<float>(width_), static_cast<float>(height_)});
}

RenderTarget::~RenderTarget() {
    // Drops this target's reference; a save under way holds another, so its pixels outlive the
    // node.
    cairo_surface_destroy(surface_);
}

std::unique_ptr<RenderTarget> RenderTarget::create(int width, int height) {
    return std::make_unique<RenderTarget>(width, height);
}

// One counter serves all targets. The renderer matches nodes by address, so a new target at a
// deleted one's address must not repeat its version and pass for unchanged.
std::uint64_t RenderTarget::nextVersion() {
    static std::uint64_t next = 1;  // drawn into on the main thread only
    return next++;
}

void RenderTarget::changed(const blit::Clip& box) {
    const blit::Clip within = meet(box, {0, 0, width_, height_});
    if (within.empty()) return;
    constexpr std::size_t kRemembered = 64;
    if (changes_.size() == kRemembered) {
        oldestKnown_ = changes_.front().version;
        changes_.erase(changes_.begin());
    }
    changes_.push_back({version_, within});
    version_ = nextVersion();
}

bool RenderTarget::changedSince(std::uint64_t version, Rect& where) const {
    // A version this target never had, or one it no longer remembers.
    if (version < oldestKnown_ || version > version_) return false;
    blit::Clip box;
    for (const Change& c : changes_)
        if (c.version >= version) box = join(box, c.box);
    // Node space has y up.
    where = box.empty() ? Rect()
                        : Rect(static_cast<float>(box.x0), static_cast<float>(height_ - box.y1),
                               static_cast<float>(box.x1 - box.x0), static_cast<float>(box.y1 - box.y0));
    return true;
}

// Drawing shows up in the version and not in the hash. The renderer can then ask changedSince for
// the touched part instead of repainting the whole node.
bool RenderTarget::drawState(DrawState& state) const {
    state.version = version_;
    state.bounds = Rect(0, 0, static_cast<float>(width_), static_cast<float>(height_));
    return true;
}

void RenderTarget::ownPixels() {
    // This has to run before a cairo context is made, since surface_ may be a different surface
    // afterwards. The flag outlasts the save, so the first drawing after a background save copies
    // even if the file is already written.
    if (!pixelsGiven_) return;
    // The pixels went to a save still under way: drawing goes on in a copy of them.
    cairo_surface_t* mine = pack::argbCopy(surface_);
    cairo_surface_destroy(surface_);
    surface_ = mine;
    pixelsGiven_ = false;
}

void RenderTarget::clear(float r, float g, float b, float a) {
    ownPixels();
    changed({0, 0, width_, height_});
    cairo_t* cr = cairo_create(surface_);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, r, g, b, a);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface_);
}

void RenderTarget::beginWithClear(float r, float g, float b, float a) {
    clear(r, g, b, a);
    begin();
}

void RenderTarget::begin() {
    drawing_ = true;
}

void RenderTarget::end() {
    drawing_ = false;
    cairo_surface_flush(surface_);
}

void RenderTarget::visit(Node& node, BlendMode blend) {
    if (!node.isVisible()) return;
    ownPixels();
    cairo_t* cr = cairo_create(surface_);
    // The picture's own space: y up from its bottom-left corner.
    Affine toPixels{1, 0, 0, -1, 0, static_cast<float>(height_)};
    // The node's parent stands at the picture's origin: only the node's own transform applies.
    blit::Clip drew = Renderer::shared().drawTree(cr, node, Affine::identity(), toPixels, blend);
    changed(drew);
    cairo_destroy(cr);
    cairo_surface_flush(surface_);
}

Color4B RenderTarget::pixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {0, 0, 0, 0};
    cairo_surface_flush(surface_);
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    int stride = cairo_image_surface_get_stride(surface_);
    std::uint32_t p = reinterpret_cast<const std::uint32_t*>(
        data + static_cast<std::ptrdiff_t>(height_ - 1 - y) * stride)[x];
    // Stored colours are multiplied by alpha, so they are divided back with rounding: alpha 128
    // and stored red 64 give (64 * 255 + 64) / 128 = 128. Alpha 0 gives 0 instead of a division by
    // zero.
    int a = static_cast<int>(p >> 24);
    auto un = [a](std::uint32_t v) { return static_cast<uint8_t>(a ? (v * 255 + a / 2) / a : 0); };
    return {un((p >> 16) & 0xff), un((p >> 8) & 0xff), un(p & 0xff), static_cast<uint8_t>(a)};
}

std::string RenderTarget::savedPath(const std::string& fileName) {
    return Stage::shared().writablePath() + fileName;
}

bool RenderTarget::saveToFile(const std::string& fileName) const {
    if (!plainName(fileName)) {
        log::warn("cannot save a picture as \"%s\": not a plain file name", fileName.c_str());
        return false;
    }
    std::string path = savedPath(fileName);
    // When saving fails the old file remains, so the cached picture of it is left alone.
    bool ok = savePng(surface_, path);
    // A sprite asking for the photo next reads the new file.
    if (ok) Pictures::forget(path);
    return ok;
}

bool RenderTarget::saveToFileInBackground(const std::string& fileName,
                                          std::function<void(bool ok)> done) const {
    if (!plainName(fileName)) {
        log::warn("cannot save a picture as \"%s\": not a plain file name", fileName.c_str());
        return false;
    }
    // Handed over, not copied: the target copies them itself if it is drawn on again.
    cairo_surface_flush(surface_);
    // The extra reference taken here belongs to the shared pointer, which drops it when the last
    // holder lets go.
    Pictures::saveInBackground(
        std::shared_ptr<cairo_surface_t>(cairo_surface_reference(surface_), cairo_surface_destroy),
        savedPath(fileName), std::move(done));
    pixelsGiven_ = true;
    return true;
}

void RenderTarget::drawSelf(DrawContext& ctx) const {
    float a = ctx.opacity();
    if (a <= 0) return;
    // At the screen's scale the engine's compositor lays it on whole pixels: its pixels do not depend
    // on which part of the frame is being drawn, as cairo's scaling would.
    if (ctx.drawResampled(surface_, width_, height_)) return;
    cairo_t* cr = ctx.cairo();
    cairo_save(cr);
    ctx.applyNodeMatrix();
    cairo_translate(cr, 0, height_);
    cairo_scale(cr, 1, -1);
    cairo_set_source_surface(cr, surface_, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    // Edges stay solid under scaling, as a clamped texture would.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_set_operator(cr, ctx.blendOperator());
    cairo_rectangle(cr, 0, 0, width_, height_);
    cairo_clip(cr);
    cairo_paint_with_alpha(cr, a);
    cairo_restore(cr);
}

void captureScreen(const std::string& fileName, std::function<void(bool, const std::string&)> callback) {
    std::string path = RenderTarget::savedPath(fileName);
    if (!plainName(fileName)) {
        log::warn("cannot capture the screen as \"%s\": not a plain file name", fileName.c_str());
    } else if (!Stage::shared().sceneToDraw()) {
        log::warn("cannot capture the screen: no scene is running");
    } else {
        // A frame of its own, handed over whole.
        std::shared_ptr<cairo_surface_t> frame(Renderer::shared().renderFrame(), cairo_surface_destroy);
        Pictures::saveInBackground(std::move(frame), path, [callback, path](bool ok) {
            if (callback) callback(ok, path);
        });
        return;
    }
    if (callback) Stage::shared().tasks().post([callback, path] { callback(false, path); });
}

}  // namespace eng
