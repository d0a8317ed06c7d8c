#include "engine/gfx/pictures.h"

#include <malloc.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <unordered_map>

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/gfx/picture_pack.h"
#include "engine/gfx/png_file.h"

namespace eng {
namespace {

struct Entry {
    PicturePtr picture;
    std::uint64_t lastUse = 0;
};

struct Cache {
    std::string folder;
    bool folderSet = false;
    std::unordered_map<std::string, Entry> pictures;
    bool trim = true;
    std::size_t budget = Pictures::kDefaultBudget;
    std::size_t bytes = 0;  // pixels of every cached picture
    std::uint64_t uses = 0;
};

Cache& cache() {
    static Cache c;
    return c;
}

std::string defaultFolder() {
    if (const char* env = std::getenv("WG_ASSETS"); env && *env) return env;
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "assets";
    buf[n] = '\0';
    return (std::filesystem::path(buf).parent_path() / "assets").string();
}

// Far beyond any picture file of the game: a bigger file is not read at all.
constexpr std::size_t kLargestFile = 64u << 20;

// What a packed file says of its full size and kept pixels; nothing for a file packed by no one.
// Packing that does not add up is warned of, and the file is read as an unpacked one.
std::optional<pack::Info> packInfo(const std::string& bytes, const std::string& path,
                                   const std::string& name) {
    bool damaged = false;
    auto info = pack::readInfo(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &damaged);
    if (damaged)
        log::warnOnce("picture-pack:" + name, "picture \"" + name + "\" at " + path +
                                                  " has packing that does not add up; reading it as it is");
    return info;
}

PicturePtr load(const std::string& name) {
    std::string path = Pictures::pathOf(name);
    std::string bytes, why;
    cairo_surface_t* s = nullptr;
    if (readRegularFile(path, kLargestFile, bytes, &why)) s = decodePng(bytes, &why);
    if (s) {
        if (auto info = packInfo(bytes, path, name)) return Picture::fromPacked(s, name, *info, cache().trim);
        return Picture::fromSurface(s, name, cache().trim);
    }
    log::warnOnce("picture:" + name,
                  "picture \"" + name + "\" is " + why + " at " + path + "; drawing a placeholder");
    return Picture::placeholder(name);
}

}  // namespace

void Pictures::setAssetFolder(std::string folder) {
    cache().folder = std::move(folder);
    cache().folderSet = true;
}

std::string Pictures::assetFolder() {
    Cache& c = cache();
    if (!c.folderSet) {
        c.folder = defaultFolder();
        c.folderSet = true;
    }
    return c.folder;
}

std::string Pictures::pathOf(const std::string& name) {
    if (!name.empty() && name.front() == '/') return name;
    return (std::filesystem::path(assetFolder()) / name).string();
}

namespace {

// Over the budget, the pictures that nothing shows any more go, the longest unused first; what the
// running scene and the one coming in show stays, however much it is.
void keepWithinBudget(Cache& c) {
    while (c.bytes > c.budget) {
        auto oldest = c.pictures.end();
        for (auto it = c.pictures.begin(); it != c.pictures.end(); ++it) {
            if (it->second.picture.use_count() > 1) continue;
            if (oldest == c.pictures.end() || it->second.lastUse < oldest->second.lastUse) oldest = it;
        }
        if (oldest == c.pictures.end()) return;
        c.bytes -= oldest->second.picture->bytes();
        c.pictures.erase(oldest);
    }
}

void forgetAll(Cache& c) {
    c.pictures.clear();
    c.bytes = 0;
}

}  // namespace

PicturePtr Pictures::get(const std::string& name) {
    Cache& c = cache();
    if (auto it = c.pictures.find(name); it != c.pictures.end()) {
        it->second.lastUse = ++c.uses;
        return it->second.picture;
    }
    static const bool releasesLargeBlocks = [] {
        // Pixels of pictures let go return to the system at once, so memory follows the cache;
        // without this the allocator keeps freed blocks of a size it has seen for later.
        mallopt(M_MMAP_THRESHOLD, 256 * 1024);
        return true;
    }();
    (void)releasesLargeBlocks;
    PicturePtr p = load(name);
    c.bytes += p->bytes();
    c.pictures.emplace(name, Entry{p, ++c.uses});
    keepWithinBudget(c);
    return p;
}

void Pictures::clear() {
    forgetAll(cache());
}

void Pictures::setTrimming(bool trim) {
    cache().trim = trim;
    forgetAll(cache());
}

void Pictures::setBudget(std::size_t bytes) {
    cache().budget = bytes;
    keepWithinBudget(cache());
}

std::size_t Pictures::budget() {
    return cache().budget;
}

std::size_t Pictures::cachedBytes() {
    return cache().bytes;
}

bool Pictures::trimming() {
    return cache().trim;
}

void Pictures::forget(const std::string& name) {
    Cache& c = cache();
    if (auto it = c.pictures.find(name); it != c.pictures.end()) {
        c.bytes -= it->second.picture->bytes();
        c.pictures.erase(it);
    }
}

}  // namespace eng
