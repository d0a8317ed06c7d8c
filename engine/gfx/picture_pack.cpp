/*
 * Crops PNG files to their visible pixels and reads back where those pixels belong. packFile asks
 * readInfo whether a file is packed already, decodes it with cairo if not, and has writePacked
 * crop it to visibleBox and splice in a chunk holding the full size and the box. The result goes
 * to a temporary file that then replaces the original. writePacked and readInfo share the chunk's
 * place and field order, so the two can only change together.
 */
#include "engine/gfx/picture_pack.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace eng::pack {
namespace {

constexpr char kChunk[] = "wgTR";
// The header chunk is 4 bytes of length, 4 of type, 13 of data and 4 of checksum, so it ends at
// byte 33, where the packing chunk starts.
constexpr std::size_t kSignature = 8, kIhdrEnd = kSignature + 8 + 13 + 4;
constexpr std::size_t kInfoBytes = 6 * 4;

std::uint32_t be32(const unsigned char* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

void putBe32(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(v >> shift);
}

// The checksum PNG wants at the end of a chunk, taken over type and data but not the length. The
// table holds the remainder of each byte value, worked out once, so the loop takes a byte per step
// instead of a bit.
std::uint32_t crc32(const std::string& bytes) {
    static const auto table = [] {
        std::uint32_t t[256];
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return std::to_array(t);
    }();
    std::uint32_t c = 0xffffffffu;
    for (unsigned char b : bytes) c = table[(c ^ b) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

const std::uint32_t* row(cairo_surface_t* s, int y) {
    return reinterpret_cast<const std::uint32_t*>(
        cairo_image_surface_get_data(s) + static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(s));
}

cairo_status_t toString(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

bool isPng(const unsigned char* data, std::size_t size) {
    static const unsigned char kMagic[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The size test comes first: it covers the compares here and the width and height readInfo
    // takes from bytes 16 to 23.
    return size >= kIhdrEnd && std::memcmp(data, kMagic, 8) == 0 && std::memcmp(data + 12, "IHDR", 4) == 0;
}

}  // namespace

cairo_surface_t* argbCopy(cairo_surface_t* image) {
    cairo_surface_t* argb = cairo_image_surface_create(
        CAIRO_FORMAT_ARGB32, cairo_image_surface_get_width(image), cairo_image_surface_get_height(image));
    cairo_t* cr = cairo_create(argb);
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(argb);
    return argb;
}

Box visibleBox(cairo_surface_t* s) {
    cairo_surface_flush(s);
    int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    // Starts inside out, so the first visible pixel sets all four edges and an image with none
    // still has right < left at the end.
    int left = w, right = -1, top = h, bottom = -1;
    for (int y = 0; y < h; ++y) {
        const std::uint32_t* r = row(s, y);
        int first = -1, last = -1;
        for (int x = 0; x < w; ++x) {
            if (r[x] >> 24) {
                first = x;
                break;
            }
        }
        if (first < 0) continue;
        for (int x = w - 1; x >= first; --x) {
            if (r[x] >> 24) {
                last = x;
                break;
            }
        }
        if (first < left) left = first;
        if (last > right) right = last;
        if (top == h) top = y;
        bottom = y;
    }
    if (right < left || bottom < top) return {};
    return {left, top, right - left + 1, bottom - top + 1};
}

std::optional<Info> readInfo(const unsigned char* data, std::size_t size, bool* damaged) {
    if (damaged) *damaged = false;
    if (!isPng(data, size)) return std::nullopt;
    const std::uint32_t fileW = be32(data + 16), fileH = be32(data + 20);
    // The chunk comes right after the header, where the packing put it.
    std::size_t at = kIhdrEnd;
    if (size < at + 8 || std::memcmp(data + at + 4, kChunk, 4) != 0) return std::nullopt;
    auto fail = [&] {
        if (damaged) *damaged = true;
        return std::nullopt;
    };
    if (be32(data + at) != kInfoBytes || size < at + 8 + kInfoBytes) return fail();
    const unsigned char* p = data + at + 8;
    const std::uint32_t w = be32(p), h = be32(p + 4), left = be32(p + 8), top = be32(p + 12),
                        kw = be32(p + 16), kh = be32(p + 20);
    // writePacked stores a single transparent pixel when nothing is visible, so a 0 x 0 box goes
    // with a 1 x 1 file; otherwise the box must match the file's size.
    bool empty = kw == 0 && kh == 0 && fileW == 1 && fileH == 1;
    // Packing may not claim a picture larger than the engine reads.
    if (w == 0 || h == 0 || w > kLargestSide || h > kLargestSide || std::uint64_t(w) * h > kMostPixels ||
        left > w || top > h || kw > w - left || kh > h - top || (!empty && (kw != fileW || kh != fileH)))
        return fail();
    // The casts lose nothing, as both sides are at most 4096. The box was tested against w - left,
    // after left > w was ruled out, because left + kw could wrap around: with w 100 and left 90, a
    // kw of 20 fails against 10.
    return Info{static_cast<int>(w),
                static_cast<int>(h),
                {static_cast<int>(left), static_cast<int>(top), static_cast<int>(kw), static_cast<int>(kh)}};
}

bool writePacked(cairo_surface_t* argb, const std::string& path, std::string* error) {
    Box box = visibleBox(argb);
    const int w = cairo_image_surface_get_width(argb), h = cairo_image_surface_get_height(argb);
    // A PNG holds at least one pixel: a picture with nothing visible keeps one transparent pixel.
    cairo_surface_t* kept = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, box.width > 0 ? box.width : 1,
                                                       box.height > 0 ? box.height : 1);
    if (box.width > 0) {
        cairo_t* cr = cairo_create(kept);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        // The negative offset brings the box's corner to (0, 0): with left 3, column 3 lands in
        // column 0.
        cairo_set_source_surface(cr, argb, -box.left, -box.top);
        cairo_paint(cr);
        cairo_destroy(cr);
    }
    std::string png;
    cairo_status_t st = cairo_surface_write_to_png_stream(kept, toString, &png);
    cairo_surface_destroy(kept);
    if (st != CAIRO_STATUS_SUCCESS ||
        !isPng(reinterpret_cast<const unsigned char*>(png.data()), png.size())) {
        if (error) *error = std::string("cannot write PNG: ") + cairo_status_to_string(st);
        return false;
    }
    std::string body = kChunk;
    for (int v : {w, h, box.left, box.top, box.width, box.height})
        putBe32(body, static_cast<std::uint32_t>(v));
    std::string chunk;
    // The length counts the 24 data bytes only, not the type that body starts with.
    putBe32(chunk, kInfoBytes);
    chunk += body;
    putBe32(chunk, crc32(body));
    png.insert(kIhdrEnd, chunk);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(png.data(), static_cast<std::streamsize>(png.size()));
    // Closing flushes, so a full disk shows in the test below; left to the destructor it would go
    // unnoticed.
    out.close();
    if (!out) {
        if (error) *error = "cannot write " + path;
        return false;
    }
    return true;
}

bool packFile(const std::string& path, bool* changed, std::string* error) {
    if (changed) *changed = false;
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            if (error) *error = "cannot read " + path;
            return false;
        }
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    bool damaged = false;
    if (readInfo(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &damaged)) return true;
    // Packing it again would record the cropped size as the full one and lose where the pixels
    // belong, so the file is left alone.
    if (damaged) {
        if (error) *error = path + " holds packing that does not add up";
        return false;
    }
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        if (error) *error = path + " is not a readable PNG";
        cairo_surface_destroy(s);
        return false;
    }
    // A PNG without alpha decodes to another format, while visibleBox reads the top byte as alpha.
    if (cairo_image_surface_get_format(s) != CAIRO_FORMAT_ARGB32) {
        cairo_surface_t* argb = argbCopy(s);
        cairo_surface_destroy(s);
        s = argb;
    }
    // Beside the original, so the rename stays on one file system and swaps the file in one step;
    // until then the original is whole.
    std::string temp = path + ".pack-tmp";
    bool ok = writePacked(s, temp, error);
    cairo_surface_destroy(s);
    if (ok && std::rename(temp.c_str(), path.c_str()) != 0) {
        if (error) *error = "cannot rename into " + path;
        ok = false;
    }
    // Also clears up after a failed rename.
    if (!ok) std::remove(temp.c_str());
    if (ok && changed) *changed = true;
    return ok;
}

}  // namespace eng::pack
