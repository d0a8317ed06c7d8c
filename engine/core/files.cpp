#include "engine/core/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace eng {

namespace {

bool readFile(const std::string& path, std::size_t maxBytes, std::size_t headBytes, std::string& out,
              std::string* why, std::uint64_t* fileBytes) {
    auto fail = [&](std::string reason) {
        if (why) *why = std::move(reason);
        return false;
    };
    out.clear();
    // Non-blocking, so that opening a FIFO returns at once instead of waiting for a writer.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return fail(errno == ENOENT ? "missing" : std::string("unreadable (") + std::strerror(errno) + ")");
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail("not a regular file");
    }
    if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
        ::close(fd);
        return fail("larger than " + std::to_string(maxBytes) + " bytes");
    }
    if (fileBytes) *fileBytes = static_cast<std::uint64_t>(st.st_size);
    out.resize(std::min(static_cast<std::size_t>(st.st_size), headBytes));
    std::size_t got = 0;
    while (got < out.size()) {
        ssize_t n = ::read(fd, out.data() + got, out.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int err = errno;
            ::close(fd);
            out.clear();
            return fail(std::string("unreadable (") + std::strerror(err) + ")");
        }
        if (n == 0) break;  // cut short while we read
        got += static_cast<std::size_t>(n);
    }
    out.resize(got);
    ::close(fd);
    return true;
}

}  // namespace

bool readRegularFile(const std::string& path, std::size_t maxBytes, std::string& out, std::string* why) {
    return readFile(path, maxBytes, maxBytes, out, why, nullptr);
}

bool readRegularFileHead(const std::string& path, std::size_t maxBytes, std::size_t headBytes,
                         std::string& out, std::string* why, std::uint64_t* fileBytes) {
    return readFile(path, maxBytes, headBytes, out, why, fileBytes);
}

}  // namespace eng
