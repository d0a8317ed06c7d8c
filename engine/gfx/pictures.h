#pragma once
// The picture cache: PNG files by name from the asset folder, each loaded once and trimmed.
//
// The cache keeps pictures within a memory budget: once its pictures hold more pixels than that,
// those that no node shows any more go, the longest unused first (a later request reads the file
// again). Pictures in use always stay.
//
// A name is a file name inside the asset folder ("Ball_1_Stove_Main.png"); an absolute path is
// read as it is (photos in the writable folder). A file that is missing, truncated or corrupt gives
// the placeholder picture and one warning per name, never a crash, and is not read again: its
// placeholder stays, whatever the budget, until the file is rewritten (`forget`, `put`) or the
// folder changes. Emptying the cache releases the cache's hold on every other picture; sprites
// keep what they show, and the next request reads the file again.
//
// A request reads only the head of the file (what it is, its full size and packing) and returns at
// once; a worker decodes the pixels, which the picture waits for when they are first needed (see
// Picture). A file that is missing, no PNG, or claims more pixels than its length can hold gives
// the placeholder at once; one whose body turns out damaged gives, when its pixels are first
// needed, a placeholder of the size its header gave.
// While they are decoded, pictures count towards the budget at the size their header promises.

#include <cstddef>
#include <functional>
#include <string>

#include "engine/gfx/picture.h"

namespace eng {

class Pictures {
  public:
    // The folder that names are read from: <directory of the executable>/assets unless the
    // environment variable WG_ASSETS or this setter says otherwise.
    static void setAssetFolder(std::string folder);
    static std::string assetFolder();
    // Where a name is read from.
    static std::string pathOf(const std::string& name);

    // The picture of that name, loaded on first use. Never null.
    static PicturePtr get(const std::string& name);
    // Whether the cache holds a picture of that name (without reading anything).
    static bool isCached(const std::string& name);
    // Releases every cached picture.
    static void clear();
    // Trimming on (the default) or off (every picture kept whole, to measure what trimming saves).
    // Changing it empties the cache.
    static void setTrimming(bool trim);
    static bool trimming();
    // Releases one picture, for a file that was just rewritten.
    static void forget(const std::string& name);
    // Caches a picture under a name, in place of whatever was cached under it.
    static void put(const std::string& name, PicturePtr picture);
    // Engine internals: a picture of the cache has its pixels and is counted at what it keeps.
    static void settled(const std::string& name, const PicturePtr& picture);

    // Saves a copy of an ARGB32 surface as PNG at an absolute path on a worker, through a temporary
    // file and a rename (a crash leaves the old file whole). The cache holds the picture under that
    // path at once, as reading the file will give it; a request for the path after the cache let
    // it go waits for the file. `done` runs on the main thread once the file is written, or could
    // not be (with a warning).
    static void saveInBackground(cairo_surface_t* surface, const std::string& path,
                                 std::function<void(bool ok)> done = {});
    // The same with pixels handed over, not copied: nobody draws on them again (the caller keeps
    // its reference only to read them, or drops it).
    static void saveInBackground(std::shared_ptr<cairo_surface_t> pixels, const std::string& path,
                                 std::function<void(bool ok)> done = {});

    // Bytes of pixels the cache holds before it lets pictures no longer in use go. The pictures'
    // copies at the screen's scale count too, and on a screen that keeps them the budget grows by a
    // frame's worth of the screen's pixels (ScaledPictures::allowance): 48 MiB at the design size,
    // 66 MiB at 1440 x 3200, 58 MiB at 1080 x 2400, 51 MiB at 768 x 1024.
    static constexpr std::size_t kDefaultBudget = 48u << 20;
    static void setBudget(std::size_t bytes);
    static std::size_t budget();
    // Lets pictures no node shows go, with their copies, while over the budget.
    static void keepToBudget();
    // Bytes of pixels of every cached picture, in use or not.
    static std::size_t cachedBytes();
};

}  // namespace eng
