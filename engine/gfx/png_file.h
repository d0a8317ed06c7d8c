#pragma once
// Saving pictures as PNG files without ever leaving a half-written file behind: the pixels go to
// a temporary file beside the target, which is flushed to disk and then renamed over the target.

#include <cairo.h>

#include <string>

namespace eng {

// Writes an ARGB32 surface (with its alpha) to path. On failure the old file, if any, is untouched,
// no temporary file remains, one warning is logged and false is returned.
bool savePng(cairo_surface_t* surface, const std::string& path);

}  // namespace eng
