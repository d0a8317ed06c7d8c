#include "engine/gfx/pictures.h"

#include <malloc.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <unordered_map>

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/stage.h"
#include "engine/gfx/picture_pack.h"
#include "engine/gfx/png_file.h"
#include "engine/gfx/scaled_pictures.h"

namespace eng {
namespace {

struct Entry {
    PicturePtr picture;
    std::uint64_t lastUse = 0;
    // What it is counted at: its kept pixels, or while they are decoded what the header promises.
    std::size_t bytes = 0;
};

struct Cache {
    std::string folder;
    bool folderSet = false;
    std::unordered_map<std::string, Entry> pictures;
    bool trim = true;
    std::size_t budget = Pictures::kDefaultBudget;
    std::size_t bytes = 0;  // pixels of every cached picture
    std::uint64_t uses = 0;
    // Photos still being written, by path, with their pixels: a request for one that is not cached
    // is given them again rather than wait for the file.
    struct Saving {
        Workers::JobPtr job;
        std::shared_ptr<cairo_surface_t> pixels;
    };
    std::unordered_map<std::string, Saving> saving;
    // Pictures that could not be read, as their placeholders: never read again until the file is
    // rewritten or the folder changes.
    std::unordered_map<std::string, PicturePtr> failed;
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

// Enough for the PNG signature, the header and the packing chunk right after it.
constexpr std::size_t kHeadBytes = 8 + 25 + 36;

// From now on the picture of that name is its placeholder, out of the budget's reach.
void rememberFailed(const std::string& name, PicturePtr placeholder) {
    Cache& c = cache();
    if (auto it = c.pictures.find(name); it != c.pictures.end() && it->second.picture == placeholder) {
        c.bytes -= it->second.bytes;
        c.pictures.erase(it);
    }
    c.failed[name] = std::move(placeholder);
}

// A photo's pixels as the picture its file reads back as, made by a worker.
PicturePtr photoOf(std::shared_ptr<cairo_surface_t> pixels, const std::string& path);

PicturePtr placeholderFor(const std::string& name, const std::string& path, const std::string& why) {
    log::warnOnce("picture:" + name,
                  "picture \"" + name + "\" is " + why + " at " + path + "; drawing a placeholder");
    return Picture::placeholder(name);
}

// What a worker makes of a file: the picture, or why there is none.
struct Decoded {
    std::shared_ptr<Picture> picture;
    std::string why;
};

void decodeFile(const std::string& path, const std::string& name, int width, int height, bool trim,
                const ScaledPictures::Screen& screen, Decoded& out) {
    std::string bytes;
    if (!readRegularFile(path, kLargestFile, bytes, &out.why)) return;
    cairo_surface_t* s = decodePng(bytes, &out.why);
    if (!s) return;
    auto info = pack::readInfo(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    out.picture = info ? Picture::fromPacked(s, name, *info, trim) : Picture::fromSurface(s, name, trim);
    if (out.picture->width() != width || out.picture->height() != height) {
        out.picture.reset();
        out.why = "changed while it was read";
        return;
    }
    // Its copy at the screen's scale comes with it, made here rather than in a frame.
    out.picture->setScaledCopy(ScaledPictures::madeWith(*out.picture, screen));
}

PicturePtr load(const std::string& name, std::size_t* counted) {
    std::string path = Pictures::pathOf(name);
    std::string head, why;
    std::uint64_t fileBytes = 0;
    int width = 0, height = 0;
    // What the file is and how big it is comes from its first bytes; its pixels from a worker.
    if (!readRegularFileHead(path, kLargestFile, kHeadBytes, head, &why, &fileBytes) ||
        !readPngSize(head, fileBytes, &width, &height, &why))
        return placeholderFor(name, path, why);
    const bool trim = cache().trim;
    const ScaledPictures::Screen screen = ScaledPictures::screen();
    std::size_t kept = static_cast<std::size_t>(width) * height * 4;
    if (auto info = packInfo(head, path, name)) {
        width = info->width;
        height = info->height;
        kept = static_cast<std::size_t>(trim ? info->kept.width * info->kept.height : width * height) * 4;
    }
    *counted = kept;

    auto decoded = std::make_shared<Decoded>();
    auto shown = std::make_shared<std::weak_ptr<const Picture>>();
    Workers::JobPtr job = Stage::shared().workers().post(
        [decoded, path, name, width, height, trim, screen] {
            decodeFile(path, name, width, height, trim, screen, *decoded);
        },
        [shown, name] {
            if (auto p = shown->lock()) Pictures::settled(name, p);
        },
        Workers::Purpose::ForDrawing);
    auto picture = Picture::pending(
        name, width, height,
        [job, decoded, name, path, shown]() -> std::shared_ptr<Picture> {
            job->wait();
            if (!decoded->picture) {
                log::warnOnce("picture:" + name, "picture \"" + name + "\" is " + decoded->why + " at " +
                                                     path + "; drawing a placeholder");
                if (auto self = shown->lock()) rememberFailed(name, std::move(self));
            }
            return std::move(decoded->picture);
        },
        true);
    *shown = picture;
    return picture;
}

}  // namespace

void Pictures::setAssetFolder(std::string folder) {
    cache().folder = std::move(folder);
    cache().folderSet = true;
    cache().failed.clear();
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

// Over the budget, the pictures that nothing shows any more go, the longest unused first, with their
// copies at the screen's scale; what the running scene and the one coming in show stays, however
// much it is. The copies count too, and the budget grows by what the screen allows them.
void keepWithinBudget(Cache& c) {
    while (c.bytes + ScaledPictures::bytes() > c.budget + ScaledPictures::allowance()) {
        auto oldest = c.pictures.end();
        for (auto it = c.pictures.begin(); it != c.pictures.end(); ++it) {
            if (it->second.picture.use_count() > 1) continue;
            if (oldest == c.pictures.end() || it->second.lastUse < oldest->second.lastUse) oldest = it;
        }
        if (oldest == c.pictures.end()) return;
        ScaledPictures::forget(oldest->second.picture->serial());
        c.bytes -= oldest->second.bytes;
        c.pictures.erase(oldest);
    }
}

void forgetAll(Cache& c) {
    // Letting go of many pictures at once gives much memory back, which takes a while: a worker
    // does it (whatever a node still shows stays, held by the node).
    auto gone = std::make_shared<std::vector<PicturePtr>>();
    gone->reserve(c.pictures.size());
    for (auto& [name, entry] : c.pictures) gone->push_back(std::move(entry.picture));
    c.pictures.clear();
    c.bytes = 0;
    if (!gone->empty()) Stage::shared().workers().post([gone] { gone->clear(); });
}

}  // namespace

PicturePtr Pictures::get(const std::string& name) {
    Cache& c = cache();
    if (auto it = c.pictures.find(name); it != c.pictures.end()) {
        it->second.lastUse = ++c.uses;
        return it->second.picture;
    }
    if (auto it = c.failed.find(name); it != c.failed.end()) return it->second;
    static const bool releasesLargeBlocks = [] {
        // Pixels of pictures let go return to the system at once, so memory follows the cache;
        // without this the allocator keeps freed blocks of a size it has seen for later.
        mallopt(M_MMAP_THRESHOLD, 16 * 1024);
        return true;
    }();
    (void)releasesLargeBlocks;
    if (auto saving = c.saving.find(name); saving != c.saving.end()) {
        // A photo let go while its file is written: the pixels being written are what the file will
        // hold, made a picture again by a worker, not read back once the file is whole.
        PicturePtr photo = photoOf(saving->second.pixels, name);
        put(name, photo);
        return photo;
    }
    std::size_t counted = 0;
    PicturePtr p = load(name, &counted);
    if (!p->isPending() && p->isPlaceholder()) {
        rememberFailed(name, p);
        return p;
    }
    if (!p->isPending()) counted = p->bytes();
    c.bytes += counted;
    c.pictures.emplace(name, Entry{p, ++c.uses, counted});
    keepWithinBudget(c);
    return p;
}

void Pictures::put(const std::string& name, PicturePtr picture) {
    if (!picture) return;
    forget(name);
    Cache& c = cache();
    std::size_t counted = static_cast<std::size_t>(picture->width()) * picture->height() * 4;
    if (!picture->isPending()) counted = picture->bytes();
    c.bytes += counted;
    c.pictures.emplace(name, Entry{std::move(picture), ++c.uses, counted});
    keepWithinBudget(c);
}

void Pictures::settled(const std::string& name, const PicturePtr& picture) {
    picture->settle();
    ScaledPictures::adopt(*picture);
    Cache& c = cache();
    auto it = c.pictures.find(name);
    if (it == c.pictures.end() || it->second.picture != picture) return;
    // Counted from now on at what it really keeps; the budget is looked at on the next request.
    c.bytes = c.bytes - it->second.bytes + picture->bytes();
    it->second.bytes = picture->bytes();
}

bool Pictures::isCached(const std::string& name) {
    return cache().pictures.count(name) > 0;
}

void Pictures::clear() {
    forgetAll(cache());
}

void Pictures::setTrimming(bool trim) {
    cache().trim = trim;
    forgetAll(cache());
}

namespace {

// The pixels as reading them back from a PNG gives them: cairo writes colour divided by alpha and
// multiplies it back when reading, which a half-transparent pixel does not always survive unchanged.
cairo_surface_t* asReadBack(cairo_surface_t* source) {
    const int w = cairo_image_surface_get_width(source), h = cairo_image_surface_get_height(source);
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    const unsigned char* from = cairo_image_surface_get_data(source);
    unsigned char* to = cairo_image_surface_get_data(out);
    const int fromStride = cairo_image_surface_get_stride(source),
              toStride = cairo_image_surface_get_stride(out);
    auto again = [](std::uint32_t c, std::uint32_t a) {
        std::uint32_t straight = ((c * 255 + a / 2) / a) & 0xff;
        std::uint32_t t = a * straight + 0x80;
        return ((t >> 8) + t) >> 8;
    };
    for (int y = 0; y < h; ++y) {
        auto* src =
            reinterpret_cast<const std::uint32_t*>(from + static_cast<std::ptrdiff_t>(y) * fromStride);
        auto* dst = reinterpret_cast<std::uint32_t*>(to + static_cast<std::ptrdiff_t>(y) * toStride);
        for (int x = 0; x < w; ++x) {
            std::uint32_t p = src[x], a = p >> 24;
            if (a == 0xff || a == 0) {
                dst[x] = a ? p : 0;
                continue;
            }
            dst[x] = a << 24 | again((p >> 16) & 0xff, a) << 16 | again((p >> 8) & 0xff, a) << 8 |
                     again(p & 0xff, a);
        }
    }
    cairo_surface_mark_dirty(out);
    return out;
}

struct Written {
    bool ok = false;
    std::string why;
};

PicturePtr photoOf(std::shared_ptr<cairo_surface_t> pixels, const std::string& path) {
    auto decoded = std::make_shared<Decoded>();
    auto shown = std::make_shared<std::weak_ptr<const Picture>>();
    const bool trim = cache().trim;
    const int w = cairo_image_surface_get_width(pixels.get()),
              h = cairo_image_surface_get_height(pixels.get());
    Workers::JobPtr picturing = Stage::shared().workers().post(
        [decoded, pixels, path, trim] {
            decoded->picture = Picture::fromSurface(asReadBack(pixels.get()), path, trim);
        },
        [shown, path] {
            if (auto p = shown->lock()) Pictures::settled(path, p);
        },
        Workers::Purpose::ForDrawing);
    auto picture = Picture::pending(
        path, w, h,
        [picturing, decoded]() -> std::shared_ptr<Picture> {
            picturing->wait();
            return std::move(decoded->picture);
        },
        false);
    *shown = picture;
    return picture;
}

}  // namespace

void Pictures::saveInBackground(cairo_surface_t* surface, const std::string& path,
                                std::function<void(bool ok)> done) {
    if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
        cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32) {
        log::warn("cannot save %s: there is no picture to save", path.c_str());
        if (done) Stage::shared().tasks().post([done] { done(false); });
        return;
    }
    cairo_surface_flush(surface);
    const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    // The workers get a copy of their own: the caller may draw on (or drop) the surface at once.
    std::shared_ptr<cairo_surface_t> copy(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h),
                                          cairo_surface_destroy);
    {
        const unsigned char* from = cairo_image_surface_get_data(surface);
        unsigned char* to = cairo_image_surface_get_data(copy.get());
        const int fromStride = cairo_image_surface_get_stride(surface);
        const int toStride = cairo_image_surface_get_stride(copy.get());
        for (int y = 0; y < h; ++y)
            std::memcpy(to + static_cast<std::ptrdiff_t>(y) * toStride,
                        from + static_cast<std::ptrdiff_t>(y) * fromStride, static_cast<std::size_t>(w) * 4);
        cairo_surface_mark_dirty(copy.get());
    }
    saveInBackground(std::move(copy), path, std::move(done));
}

void Pictures::saveInBackground(std::shared_ptr<cairo_surface_t> copy, const std::string& path,
                                std::function<void(bool ok)> done) {
    Workers& workers = Stage::shared().workers();
    if (!copy || cairo_surface_status(copy.get()) != CAIRO_STATUS_SUCCESS ||
        cairo_image_surface_get_format(copy.get()) != CAIRO_FORMAT_ARGB32) {
        log::warn("cannot save %s: there is no picture to save", path.c_str());
        if (done) Stage::shared().tasks().post([done] { done(false); });
        return;
    }
    cairo_surface_flush(copy.get());
    Cache& c = cache();

    // The picture first, so that whatever shows the photo next shows this one.
    put(path, photoOf(copy, path));

    // Then the file, after any earlier save to the same path, so that the last photo taken wins.
    Workers::JobPtr before;
    if (auto it = c.saving.find(path); it != c.saving.end()) before = it->second.job;
    auto written = std::make_shared<Written>();
    Workers::JobPtr writing = workers.post(
        [copy, path, written, before] {
            if (before) before->wait();
            written->ok = writePng(copy.get(), path, &written->why);
        },
        [written, path, done] {
            Cache& cc = cache();
            if (auto it = cc.saving.find(path); it != cc.saving.end() && it->second.job->finished())
                cc.saving.erase(it);
            if (!written->ok) log::warn("cannot save %s: %s", path.c_str(), written->why.c_str());
            if (done) done(written->ok);
        });
    c.saving[path] = {writing, std::move(copy)};
}

void Pictures::setBudget(std::size_t bytes) {
    cache().budget = bytes;
    keepWithinBudget(cache());
}

void Pictures::keepToBudget() {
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
    c.failed.erase(name);
    if (auto it = c.pictures.find(name); it != c.pictures.end()) {
        ScaledPictures::forget(it->second.picture->serial());
        c.bytes -= it->second.bytes;
        c.pictures.erase(it);
    }
}

}  // namespace eng
