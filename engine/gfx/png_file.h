#pragma once
// Saving pictures as PNG files without ever leaving a half-written file behind: the pixels go to
// a temporary file beside the target, which is flushed to disk and then renamed over the target.
// Reading them back from bytes already in memory.

#include <cairo.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace eng {

// Decodes PNG bytes into an ARGB32 surface; null, with the reason in `why` ("too large (WxH
// pixels)", "damaged (...)" or "unreadable (truncated or corrupt)"), when they are not a picture the
// game can use. A header past the engine's largest picture (pack::kLargestSide, kMostPixels), or
// claiming more pixels than the bytes can hold, is refused before anything is decoded.
cairo_surface_t* decodePng(std::string_view bytes, std::string* why);
// The size a PNG's header gives, from the first bytes of a file of `fileBytes` bytes; false, with
// the same reasons as `decodePng`, when they are no PNG header or one that `decodePng` refuses.
bool readPngSize(std::string_view head, std::uint64_t fileBytes, int* width, int* height, std::string* why);

// Writes an ARGB32 surface (with its alpha) as `savePng` does, without a word: false with the
// reason. Safe on any thread for a surface no one else changes meanwhile.
bool writePng(cairo_surface_t* surface, const std::string& path, std::string* why);

// Writes an ARGB32 surface (with its alpha) to path. On failure the old file, if any, is untouched,
// no temporary file remains, one warning is logged and false is returned.
bool savePng(cairo_surface_t* surface, const std::string& path);
// The same at `name`, a relative path below `folder` that no link leads out of (see
// openBeneath); false with the reason, without a warning.
bool savePngBeneath(cairo_surface_t* surface, const std::string& folder, const std::string& name,
                    std::string* why);
// Removes what interrupted saves left in `folder` (the temporary files beside their targets).
void removeUnfinishedSaves(const std::string& folder);

}  // namespace eng
