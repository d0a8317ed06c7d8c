#pragma once
// A picture in memory: the pixels of a PNG, trimmed of their transparent borders.
//
// A picture keeps its full (untrimmed) size and where the kept pixels sit inside it, so that a
// full-screen picture showing one small item is drawn, measured and hit-tested exactly like the
// original file but costs only the item's area to draw. Pixels are premultiplied ARGB32 (cairo's
// format). Pixel coordinates are those of node space: (0, 0) is the bottom-left pixel.
//
// A picture may be made before its pixels are there (a worker is still decoding them): its full
// size is known at once, and whatever needs the pixels (the kept rectangle, the surface, opacity,
// pixels, bytes, whether it is the placeholder) first waits for them, so nothing is ever drawn or
// measured half-loaded. Main thread only, like everything that draws.

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/gfx/picture_pack.h"

namespace eng {

class ScaledCopy;

class Picture : public std::enable_shared_from_this<Picture> {
  public:
    // Takes ownership of an image surface; converts it to ARGB32 and, if asked, trims it.
    static std::shared_ptr<Picture> fromSurface(cairo_surface_t* surface, std::string name, bool trim = true);
    // Takes ownership of the kept pixels of a packed file; the same picture as its original
    // trimmed, or the whole original when `trim` is off.
    static std::shared_ptr<Picture> fromPacked(cairo_surface_t* surface, std::string name,
                                               const pack::Info& info, bool trim = true);
    // The stand-in for a picture that could not be read: magenta with a cross, 64 x 64 unless the
    // picture's own size is known.
    static std::shared_ptr<Picture> placeholder(std::string name, int width = 64, int height = 64);
    // The pixels of a picture on their way: called once, on the main thread, when they are first
    // needed; waits as long as it takes. Null when there are none (it has warned): the picture then
    // looks like the placeholder at its full size.
    using PixelSource = std::function<std::shared_ptr<Picture>()>;
    // A picture of that full size whose pixels come from `pixels`; `mayFail` says whether they
    // may turn out not to be there (a file's body), which only waiting can tell.
    static std::shared_ptr<Picture> pending(std::string name, int width, int height, PixelSource pixels,
                                            bool mayFail);

    ~Picture();
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    const std::string& name() const { return name_; }
    bool isPlaceholder() const {
        if (mayFail_) settle();
        return placeholder_;
    }
    // Different for every picture ever made in this run (an address may be used again).
    std::uint64_t serial() const { return serial_; }
    // The pixels are not in yet.
    bool isPending() const { return static_cast<bool>(pixels_); }
    // Takes the pixels in, waiting for them if need be.
    void settle() const;

    // Full size in pixels, as in the file.
    int width() const { return width_; }
    int height() const { return height_; }

    // The kept pixels: their rectangle inside the full picture, measured from the top-left
    // corner as in the file. Empty (0 x 0, null surface) for a fully transparent picture.
    int trimLeft() const { return settled().trimLeft_; }
    int trimTop() const { return settled().trimTop_; }
    int trimWidth() const { return settled().trimWidth_; }
    int trimHeight() const { return settled().trimHeight_; }
    cairo_surface_t* surface() const { return settled().surface_; }
    // Every kept pixel is fully opaque: drawn at full opacity it hides what is below, so it may
    // be copied rather than blended.
    bool opaque() const { return settled().opaque_; }
    // Bytes of pixels kept in memory.
    std::size_t bytes() const { return static_cast<std::size_t>(trimWidth()) * trimHeight() * 4; }

    // A copy of the kept pixels at the screen's scale made with them (by the worker that decoded
    // them), until the screen's pictures take it (see ScaledPictures).
    void setScaledCopy(std::shared_ptr<const ScaledCopy> copy) { scaled_ = std::move(copy); }
    std::shared_ptr<const ScaledCopy> takeScaledCopy() const { return std::move(settled().scaled_); }

    // Premultiplied 0xAARRGGBB at (x, y) from the bottom-left; 0 outside the picture.
    std::uint32_t pixel(int x, int y) const;
    std::uint8_t alphaAt(int x, int y) const { return static_cast<std::uint8_t>(pixel(x, y) >> 24); }

  private:
    Picture() = default;
    const Picture& settled() const {
        if (pixels_) settle();
        return *this;
    }
    // Keeps the box of the ARGB32 surface (the whole surface if it is all of it).
    static std::shared_ptr<Picture> keep(std::shared_ptr<Picture> p, cairo_surface_t* surface,
                                         const pack::Box& box);

    static std::uint64_t nextSerial();

    std::uint64_t serial_ = nextSerial();
    std::string name_;
    int width_ = 0, height_ = 0;
    // What the pixels decide: filled in when they arrive.
    mutable bool placeholder_ = false;
    mutable int trimLeft_ = 0, trimTop_ = 0, trimWidth_ = 0, trimHeight_ = 0;
    mutable bool opaque_ = false;
    mutable cairo_surface_t* surface_ = nullptr;
    mutable std::shared_ptr<const ScaledCopy> scaled_;
    mutable PixelSource pixels_;
    mutable bool mayFail_ = false;
};

using PicturePtr = std::shared_ptr<const Picture>;

}  // namespace eng
