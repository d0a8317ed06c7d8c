#pragma once
// Pictures packed at build time: a PNG that holds only a picture's visible pixels, with a small
// private chunk ("wgTR", before the pixels) giving the full size and where the kept pixels sit in
// it. Loading such a file decodes only what is kept and gives the same picture as trimming the
// original would. The asset step packs every picture of the pack, generated or dropped in.
//
// Uses only cairo and the standard library, so that the asset tools build it too.

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace eng::pack {

// The largest picture the engine reads: room for twice the largest picture of the pack (a
// backdrop of 1088 x 1712) and for a photo of any screen the game fits. A file whose header
// claims more is refused before anything is allocated for it.
constexpr std::uint32_t kLargestSide = 4096;
constexpr std::uint64_t kMostPixels = 2048ull * 2048;

// A rectangle of pixels measured from the top-left corner.
struct Box {
    int left = 0, top = 0, width = 0, height = 0;
};

// What a packed file says: the full size of the picture and where the kept pixels sit in it.
struct Info {
    int width = 0, height = 0;
    Box kept;
};

// A new ARGB32 surface holding the pixels of any image surface; the caller owns both.
cairo_surface_t* argbCopy(cairo_surface_t* image);

// The smallest box that holds every pixel of an ARGB32 surface that is not fully transparent;
// empty (0 x 0) when there is none.
Box visibleBox(cairo_surface_t* argb);

// The packing chunk of a PNG held in memory: nothing when the file is not packed. A chunk that is
// there but does not add up (kept pixels outside the picture, a size other than the file's) sets
// `damaged` and gives nothing.
std::optional<Info> readInfo(const unsigned char* data, std::size_t size, bool* damaged = nullptr);

// Writes the visible pixels of an ARGB32 surface to `path` as a packed PNG; false with the reason.
bool writePacked(cairo_surface_t* argb, const std::string& path, std::string* error);

// Packs a PNG file in place (through a temporary file beside it) unless it is packed already;
// `changed` says whether it was rewritten. False with the reason when it cannot be read or written.
bool packFile(const std::string& path, bool* changed, std::string* error);

}  // namespace eng::pack
