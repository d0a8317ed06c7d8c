#include "engine/gfx/pictures.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <unordered_map>

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/gfx/png_file.h"

namespace eng {
namespace {

struct Cache {
    std::string folder;
    bool folderSet = false;
    std::unordered_map<std::string, PicturePtr> pictures;
    bool trim = true;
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

PicturePtr load(const std::string& name) {
    std::string path = Pictures::pathOf(name);
    std::string bytes, why;
    cairo_surface_t* s = nullptr;
    if (readRegularFile(path, kLargestFile, bytes, &why)) s = decodePng(bytes, &why);
    if (s) return Picture::fromSurface(s, name, cache().trim);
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

PicturePtr Pictures::get(const std::string& name) {
    auto& pictures = cache().pictures;
    if (auto it = pictures.find(name); it != pictures.end()) return it->second;
    PicturePtr p = load(name);
    pictures.emplace(name, p);
    return p;
}

void Pictures::clear() {
    cache().pictures.clear();
}

void Pictures::setTrimming(bool trim) {
    cache().trim = trim;
    cache().pictures.clear();
}

bool Pictures::trimming() {
    return cache().trim;
}

void Pictures::forget(const std::string& name) {
    cache().pictures.erase(name);
}

}  // namespace eng
