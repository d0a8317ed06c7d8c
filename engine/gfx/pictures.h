#pragma once
// The picture cache: PNG files by name from the asset folder, each loaded once and trimmed.
//
// The cache keeps pictures within a memory budget: once its pictures hold more pixels than that,
// those that no node shows any more go, the longest unused first (a later request reads the file
// again). Pictures in use always stay.
//
// A name is a file name inside the asset folder ("Ball_1_Stove_Main.png"); an absolute path is
// read as it is (photos in the writable folder). A file that is missing, truncated or corrupt gives
// the placeholder picture and one warning per name, never a crash. Emptying the cache releases the
// cache's hold on every picture; sprites keep what they show, and the next request reads the file
// again.

#include <cstddef>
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
    // Releases every cached picture.
    static void clear();
    // Trimming on (the default) or off (every picture kept whole, to measure what trimming saves).
    // Changing it empties the cache.
    static void setTrimming(bool trim);
    static bool trimming();
    // Releases one picture, for a file that was just rewritten.
    static void forget(const std::string& name);

    // Bytes of pixels the cache holds before it lets pictures no longer in use go.
    static constexpr std::size_t kDefaultBudget = 48u << 20;
    static void setBudget(std::size_t bytes);
    static std::size_t budget();
    // Bytes of pixels of every cached picture, in use or not.
    static std::size_t cachedBytes();
};

}  // namespace eng
