/*
 * Moves pictures between cairo surfaces and PNG data, with cairo's stream functions doing the
 * coding and two small callbacks joining them to a file descriptor or to bytes in memory. Decoding
 * looks at the size in the header before cairo sees anything. Saving runs create, write, fsync,
 * close and rename in that order, and a failed write, fsync or close keeps the rename from
 * happening. The shape of the temporary name is shared by the writer and by the sweep that deletes
 * leftovers.
 */
#include "engine/gfx/png_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "engine/core/log.h"

namespace eng {
namespace {

// write may take fewer bytes than it was offered, so the rest is offered again until none is left.
// A call interrupted by a signal is repeated; another error ends the encoding.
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

// Far beyond any picture of the game; a file claiming more (a few kilobytes can declare gigabytes
// of pixels) is refused before anything is decoded.
constexpr std::uint32_t kLargestSide = 8192;
// 16,777,216 pixels, or 64 MiB at four bytes each: 8192 x 2048 just passes, 8192 x 2049 does not.
constexpr std::uint64_t kMostPixels = 4096ull * 4096;

// The suffix mkstemp puts after the target's name.
constexpr const char* kTempSuffix = ".tmp-";
constexpr std::size_t kTempRandom = 6;

struct ByteReader {
    std::string_view bytes;
    std::size_t at = 0;
};

cairo_status_t readBytes(void* closure, unsigned char* data, unsigned int length) {
    auto* r = static_cast<ByteReader*>(closure);
    // `at` stays within the size, so the subtraction cannot wrap. A short file fails here instead
    // of being read past its end.
    if (r->bytes.size() - r->at < length) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, r->bytes.data() + r->at, length);
    r->at += length;
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

bool readPngSize(std::string_view head, int* width, int* height, std::string* why) {
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    const auto* p = reinterpret_cast<const unsigned char*>(head.data());
    // The 24 bytes are the signature (8), the chunk length (4), "IHDR" (4), then width and height,
    // four bytes each with the highest first: 00 00 02 80 is 640.
    if (head.size() < 24 || std::memcmp(p, kSignature, 8) != 0 || std::memcmp(p + 12, "IHDR", 4) != 0) {
        if (why) *why = "unreadable (truncated or corrupt)";
        return false;
    }
    auto be32 = [](const unsigned char* b) {
        return std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 | b[3];
    };
    std::uint32_t w = be32(p + 16), h = be32(p + 20);
    // The product is taken in 64 bits because two 32-bit sides could overflow. What passes also
    // fits an int.
    if (w > kLargestSide || h > kLargestSide || std::uint64_t(w) * h > kMostPixels) {
        if (why) *why = "too large (" + std::to_string(w) + "x" + std::to_string(h) + " pixels)";
        return false;
    }
    if (w == 0 || h == 0) {
        if (why) *why = "unreadable (truncated or corrupt)";
        return false;
    }
    if (width) *width = static_cast<int>(w);
    if (height) *height = static_cast<int>(h);
    return true;
}

cairo_surface_t* decodePng(std::string_view bytes, std::string* why) {
    std::string tooLarge;
    // Just the size refusal stops here; another header failure goes on to cairo.
    if (!readPngSize(bytes, nullptr, nullptr, &tooLarge) && tooLarge.rfind("too large", 0) == 0) {
        if (why) *why = tooLarge;
        return nullptr;
    }
    ByteReader reader{bytes};
    cairo_surface_t* s = cairo_image_surface_create_from_png_stream(readBytes, &reader);
    // cairo reports failure through an error surface, not null, so the failing path has to destroy
    // it too. A surface returned here belongs to the caller.
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS && cairo_image_surface_get_width(s) > 0 &&
        cairo_image_surface_get_height(s) > 0)
        return s;
    cairo_surface_destroy(s);
    if (why) *why = "unreadable (truncated or corrupt)";
    return nullptr;
}

void removeUnfinishedSaves(const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        auto at = name.rfind(kTempSuffix);
        // "a.png.tmp-Ab12Cd" matches: the suffix is at 5, and 5 + 5 + 6 is its length of 16.
        if (at == std::string::npos || name.size() != at + std::strlen(kTempSuffix) + kTempRandom) continue;
        if (!it->is_regular_file(ec)) continue;
        // An error code of its own: a file that cannot be removed must not end the walk, which
        // stops on `ec`.
        std::error_code rm;
        fs::remove(it->path(), rm);
    }
}

bool writePng(cairo_surface_t* surface, const std::string& path, std::string* why) {
    if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        if (why) *why = "there is no picture to save";
        return false;
    }
    // The temporary file shares the target's folder because rename cannot cross file systems.
    // mkstemp writes its random letters over the X's in this string.
    std::string temp = path + kTempSuffix + std::string(kTempRandom, 'X');
    int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        if (why) *why = std::strerror(errno);
        return false;
    }
    cairo_status_t status = cairo_surface_write_to_png_stream(surface, writeAll, &fd);
    bool ok = status == CAIRO_STATUS_SUCCESS;
    std::string reason = ok ? "" : cairo_status_to_string(status);
    // Without the fsync, a crash after the rename could leave the target's name on data that had
    // not reached the disk.
    if (ok && ::fsync(fd) != 0) ok = false, reason = std::strerror(errno);
    // The file is closed after a failure too, but the first reason is the one kept.
    if (::close(fd) != 0 && ok) ok = false, reason = std::strerror(errno);
    // mkstemp makes the file private; a saved photo is an ordinary file.
    if (ok) ::chmod(temp.c_str(), 0644);
    if (ok && std::rename(temp.c_str(), path.c_str()) != 0) ok = false, reason = std::strerror(errno);
    if (!ok) {
        ::unlink(temp.c_str());
        if (why) *why = reason;
    }
    return ok;
}

bool savePng(cairo_surface_t* surface, const std::string& path) {
    if (surface && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) cairo_surface_flush(surface);
    std::string why;
    if (writePng(surface, path, &why)) return true;
    log::warn("cannot save %s: %s", path.c_str(), why.c_str());
    return false;
}

}  // namespace eng
