/*
 * Turns PNG bytes into cairo surfaces and cairo surfaces into PNG files. On the way in, the header
 * is checked against the engine's limits and the length of the file, and only then does cairo
 * decode from memory. On the way out, the public writers open the target's folder and pass the
 * handle to one shared routine, which does the temporary file, the flush and the rename inside it.
 * The clean-up of interrupted saves recognises their files by the same suffix and length that this
 * routine uses to name them.
 */
#include "engine/gfx/png_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <initializer_list>

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/gfx/picture_pack.h"

namespace eng {
namespace {

// Cairo's write callback, with `closure` pointing at the open descriptor. A write may take fewer
// bytes than asked, so it loops until the whole block is out; a signal arriving before anything
// was written just repeats the call.
cairo_status_t writeAll(void* closure, const unsigned char* data, unsigned int length) {
    int fd = *static_cast<int*>(closure);
    while (length > 0) {
        ssize_t n = ::write(fd, data, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            return CAIRO_STATUS_WRITE_ERROR;
        }
        data += n;
        length -= static_cast<unsigned int>(n);
    }
    return CAIRO_STATUS_SUCCESS;
}

// Deflate packs at most this many bytes into one: a file shorter than its pixels need at that rate
// cannot hold them, whatever its header says.
constexpr std::uint64_t kMostInflatedPerByte = 1032;

// Bits per pixel of a PNG colour type at a bit depth; 0 for a combination PNG does not have.
unsigned bitsPerPixel(unsigned colourType, unsigned depth) {
    auto depthIn = [depth](std::initializer_list<unsigned> allowed) {
        return std::find(allowed.begin(), allowed.end(), depth) != allowed.end();
    };
    switch (colourType) {
        case 0:
            return depthIn({1, 2, 4, 8, 16}) ? depth : 0;
        case 3:
            return depthIn({1, 2, 4, 8}) ? depth : 0;
        case 2:
            return depthIn({8, 16}) ? 3 * depth : 0;
        case 4:
            return depthIn({8, 16}) ? 2 * depth : 0;
        case 6:
            return depthIn({8, 16}) ? 4 * depth : 0;
        default:
            return 0;
    }
}

// The bytes the pixel stream of such a picture inflates to: each row, of each interlace pass,
// starts with its filter byte.
std::uint64_t pixelStreamBytes(std::uint64_t w, std::uint64_t h, unsigned bits, bool interlaced) {
    // Rows are padded to whole bytes: 10 pixels at 1 bit give (10 + 7) / 8 = 2 bytes, 3 with the
    // filter byte. A pass without columns or rows has no filter bytes either, hence the 0.
    auto rows = [bits](std::uint64_t width, std::uint64_t height) {
        return width && height ? height * (1 + (width * bits + 7) / 8) : 0;
    };
    if (!interlaced) return rows(w, h);
    struct Pass {
        std::uint64_t x, y, dx, dy;
    };
    // Start and step of each pass, across and down. An 8 x 8 picture at 8 bits comes to 2 + 2 + 3
    // + 6 + 10 + 20 + 36 = 79 bytes, against 72 when not interlaced.
    constexpr Pass kAdam7[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                               {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    std::uint64_t total = 0;
    for (const Pass& p : kAdam7)
        total += rows(w > p.x ? (w - p.x + p.dx - 1) / p.dx : 0, h > p.y ? (h - p.y + p.dy - 1) / p.dy : 0);
    return total;
}

// What follows a target's name in the name of its temporary file.
constexpr const char* kTempSuffix = ".tmp-";
// Both the naming of temporary files and their clean-up count on this length; after a change,
// leftovers with the old length are no longer recognised.
constexpr std::size_t kTempRandom = 6;

struct ByteReader {
    std::string_view bytes;
    std::size_t at = 0;
};

// Cairo's read callback. A request for more than what is left fails without copying anything, so
// `at` never passes the end and the subtraction cannot wrap.
cairo_status_t readBytes(void* closure, unsigned char* data, unsigned int length) {
    auto* r = static_cast<ByteReader*>(closure);
    if (r->bytes.size() - r->at < length) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, r->bytes.data() + r->at, length);
    r->at += length;
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

// `width`, `height` and `why` may each be null; the sizes are set only on success.
bool readPngSize(std::string_view head, std::uint64_t fileBytes, int* width, int* height, std::string* why) {
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    const auto* p = reinterpret_cast<const unsigned char*>(head.data());
    auto fail = [why](std::string reason) {
        if (why) *why = std::move(reason);
        return false;
    };
    constexpr const char* kUnreadable = "unreadable (truncated or corrupt)";
    // 29 bytes reach to the end of the IHDR data: 8 of signature, 4 of chunk length, 4 of chunk
    // type and 13 of data. This check has to come before the fixed offsets up to 28 are read
    // below.
    if (head.size() < 29 || std::memcmp(p, kSignature, 8) != 0 || std::memcmp(p + 12, "IHDR", 4) != 0)
        return fail(kUnreadable);
    auto be32 = [](const unsigned char* b) {
        return std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 | b[3];
    };
    const std::uint32_t w = be32(p + 16), h = be32(p + 20);
    const std::string size = std::to_string(w) + "x" + std::to_string(h) + " pixels";
    if (w > pack::kLargestSide || h > pack::kLargestSide || std::uint64_t(w) * h > pack::kMostPixels)
        return fail("too large (" + size + ")");
    const unsigned bits = bitsPerPixel(p[25], p[24]);
    if (w == 0 || h == 0 || bits == 0 || p[28] > 1) return fail(kUnreadable);
    // A few bytes can claim megabytes of pixels: nothing is made for them that the file cannot fill.
    if (pixelStreamBytes(w, h, bits, p[28] == 1) > fileBytes * kMostInflatedPerByte)
        return fail("damaged (its header claims " + size + ", more than its " + std::to_string(fileBytes) +
                    " bytes can hold)");
    if (width) *width = static_cast<int>(w);
    if (height) *height = static_cast<int>(h);
    return true;
}

cairo_surface_t* decodePng(std::string_view bytes, std::string* why) {
    // Here the bytes are the whole file, so their count serves as the file's length too. A refusal
    // has already filled in `why`.
    if (!readPngSize(bytes, bytes.size(), nullptr, nullptr, why)) return nullptr;
    ByteReader reader{bytes};
    cairo_surface_t* s = cairo_image_surface_create_from_png_stream(readBytes, &reader);
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS && cairo_image_surface_get_width(s) > 0 &&
        cairo_image_surface_get_height(s) > 0)
        return s;
    // On failure cairo returns a surface in an error state, not null, and that has to be released
    // as well.
    cairo_surface_destroy(s);
    if (why) *why = "unreadable (truncated or corrupt)";
    return nullptr;
}

// A save still under way looks just like an interrupted one, so this must not run while pictures
// are being saved into the folder. A folder that cannot be read is left alone without a word.
void removeUnfinishedSaves(const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        auto at = name.rfind(kTempSuffix);
        // The suffix must be followed by exactly the random letters: "a.png.tmp-aB3dE9" has it at
        // 5, and 5 + 5 + 6 = 16 is the length of the name.
        if (at == std::string::npos || name.size() != at + std::strlen(kTempSuffix) + kTempRandom) continue;
        if (!it->is_regular_file(ec)) continue;
        // An error code of its own, so that one file that cannot be removed does not end the loop.
        std::error_code rm;
        fs::remove(it->path(), rm);
    }
}

namespace {

// Writes the PNG beside `leaf` in the open folder `dir` under a temporary name, then renames it
// over `leaf`: a link of that name is replaced, never followed.
bool writePngIn(int dir, const std::string& leaf, cairo_surface_t* surface, std::string* why) {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static std::atomic<std::uint64_t> counter{0};
    std::string temp;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        // The counter separates threads, the process id separates processes and the clock
        // separates runs. Names may still collide; the exclusive open below settles that.
        std::uint64_t n =
            counter.fetch_add(1) ^ static_cast<std::uint64_t>(::getpid()) << 20 ^
            static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        temp = leaf + kTempSuffix;
        for (std::size_t i = 0; i < kTempRandom; ++i, n /= sizeof kLetters - 1)
            temp += kLetters[n % (sizeof kLetters - 1)];
        // O_EXCL refuses a name that exists, so no other save's file is written into. Only that
        // refusal is worth another name; any other error ends the attempts.
        fd = ::openat(dir, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        if (why) *why = std::strerror(errno);
        return false;
    }
    cairo_status_t status = cairo_surface_write_to_png_stream(surface, writeAll, &fd);
    bool ok = status == CAIRO_STATUS_SUCCESS;
    std::string reason = ok ? "" : cairo_status_to_string(status);
    // The data must be on disk before the rename, or a power cut could leave the target's name on
    // an incomplete file.
    if (ok && ::fsync(fd) != 0) ok = false, reason = std::strerror(errno);
    // A saved picture is an ordinary file, whatever the umask.
    if (ok) ::fchmod(fd, 0644);
    // The descriptor is closed on failure too, but an earlier reason is kept over one from
    // closing.
    if (::close(fd) != 0 && ok) ok = false, reason = std::strerror(errno);
    if (ok && ::renameat(dir, temp.c_str(), dir, leaf.c_str()) != 0)
        ok = false, reason = std::strerror(errno);
    if (!ok) {
        ::unlinkat(dir, temp.c_str(), 0);
        if (why) *why = reason;
    }
    return ok;
}

bool surfaceToSave(cairo_surface_t* surface, std::string* why) {
    if (surface && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) return true;
    if (why) *why = "there is no picture to save";
    return false;
}

}  // namespace

// Does not flush the surface: whoever has drawn on it does that first, as `savePng` does.
bool writePng(cairo_surface_t* surface, const std::string& path, std::string* why) {
    if (!surfaceToSave(surface, why)) return false;
    const std::filesystem::path p(path);
    const std::string folder = p.has_parent_path() ? p.parent_path().string() : ".";
    // O_PATH gives a handle that serves only to name files relative to it. Temporary file and
    // target thus stay in the same folder even if its path changes meanwhile.
    const int dir = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        if (why) *why = std::strerror(errno);
        return false;
    }
    const bool ok = writePngIn(dir, p.filename().string(), surface, why);
    ::close(dir);
    return ok;
}

bool savePng(cairo_surface_t* surface, const std::string& path) {
    if (surface && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) cairo_surface_flush(surface);
    std::string why;
    if (writePng(surface, path, &why)) return true;
    log::warn("cannot save %s: %s", path.c_str(), why.c_str());
    return false;
}

// Differs from `writePng` in how the folder is reached: `openBeneath` opens it and reports its own
// reason. A name without a folder part is saved in `folder` itself.
bool savePngBeneath(cairo_surface_t* surface, const std::string& folder, const std::string& name,
                    std::string* why) {
    if (!surfaceToSave(surface, why)) return false;
    cairo_surface_flush(surface);
    const std::filesystem::path p(name);
    const int dir =
        openBeneath(folder, p.has_parent_path() ? p.parent_path().string() : ".", O_PATH | O_DIRECTORY, why);
    if (dir < 0) return false;
    // Renaming would only replace a link of that name, but whoever placed it meant it to be followed.
    struct stat st {};
    const std::string leaf = p.filename().string();
    // Looks at the entry itself, not at what it points to. When nothing has that name yet the call
    // fails, and the save goes ahead.
    if (::fstatat(dir, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
        ::close(dir);
        if (why) *why = "leads through a symbolic link";
        return false;
    }
    const bool ok = writePngIn(dir, leaf, surface, why);
    ::close(dir);
    return ok;
}

}  // namespace eng
