#include "engine/gfx/pictures.h"

#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <unordered_map>

#include "engine/core/log.h"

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

// Far beyond any picture of the game; a file claiming more (a few kilobytes can declare gigabytes
// of pixels) is refused before anything is decoded.
constexpr std::uint32_t kLargestSide = 8192;
constexpr std::uint64_t kMostPixels = 4096ull * 4096;

// The width and height a PNG file's header declares; nothing if it does not start like a PNG
// (cairo then says what is wrong with it).
std::optional<std::pair<std::uint32_t, std::uint32_t>> declaredSize(const std::string& path) {
    unsigned char head[24];
    std::ifstream in(path, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return std::nullopt;
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (std::memcmp(head, kSignature, 8) != 0 || std::memcmp(head + 12, "IHDR", 4) != 0) return std::nullopt;
    auto be32 = [](const unsigned char* p) {
        return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
    };
    return std::make_pair(be32(head + 16), be32(head + 20));
}

PicturePtr load(const std::string& name) {
    std::string path = Pictures::pathOf(name);
    if (auto size = declaredSize(path); size && (size->first > kLargestSide || size->second > kLargestSide ||
                                                 std::uint64_t(size->first) * size->second > kMostPixels)) {
        log::warnOnce("picture:" + name,
                      "picture \"" + name + "\" is too large (" + std::to_string(size->first) + "x" +
                          std::to_string(size->second) + " pixels) at " + path + "; drawing a placeholder");
        return Picture::placeholder(name);
    }
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    cairo_status_t status = cairo_surface_status(s);
    if (status == CAIRO_STATUS_SUCCESS && cairo_image_surface_get_width(s) > 0 &&
        cairo_image_surface_get_height(s) > 0) {
        return Picture::fromSurface(s, name, cache().trim);
    }
    cairo_surface_destroy(s);
    const char* why = status == CAIRO_STATUS_FILE_NOT_FOUND ? "missing" : "unreadable (truncated or corrupt)";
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
