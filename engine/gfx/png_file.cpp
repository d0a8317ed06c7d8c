#include "engine/gfx/png_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/core/log.h"

namespace eng {
namespace {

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

}  // namespace

bool savePng(cairo_surface_t* surface, const std::string& path) {
    if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        log::warn("cannot save %s: there is no picture to save", path.c_str());
        return false;
    }
    std::string temp = path + ".tmp-XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        log::warn("cannot save %s: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    cairo_surface_flush(surface);
    cairo_status_t status = cairo_surface_write_to_png_stream(surface, writeAll, &fd);
    bool ok = status == CAIRO_STATUS_SUCCESS;
    std::string why = ok ? "" : cairo_status_to_string(status);
    if (ok && ::fsync(fd) != 0) ok = false, why = std::strerror(errno);
    if (::close(fd) != 0 && ok) ok = false, why = std::strerror(errno);
    // mkstemp makes the file private; a saved photo is an ordinary file.
    if (ok) ::chmod(temp.c_str(), 0644);
    if (ok && std::rename(temp.c_str(), path.c_str()) != 0) ok = false, why = std::strerror(errno);
    if (!ok) {
        ::unlink(temp.c_str());
        log::warn("cannot save %s: %s", path.c_str(), why.c_str());
    }
    return ok;
}

}  // namespace eng
