/*
 * Reads regular files into strings under a size cap, and opens relative names below a folder
 * without following links. Both public readers go through one routine that checks the opened
 * descriptor before it reads. openBeneath first checks the name as text, then resolves it with
 * openat2 or, where that call is refused, with a walk over the parts already split. Failures come
 * back as short reasons in an optional string. The one piece of shared state is the atomic switch
 * that turns openat2 off.
 */
#include "engine/core/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if __has_include(<linux/openat2.h>)
#include <linux/openat2.h>
#include <sys/syscall.h>
#define WG_HAS_OPENAT2 1
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

namespace eng {

namespace {

std::string notRegular(mode_t mode) {
    const char* what = S_ISDIR(mode)                    ? "a folder"
                       : S_ISFIFO(mode)                 ? "a FIFO"
                       : S_ISSOCK(mode)                 ? "a socket"
                       : S_ISCHR(mode) || S_ISBLK(mode) ? "a device"
                                                        : "neither file nor folder";
    return std::string("not a regular file (") + what + ")";
}

// Type and size are asked of the open descriptor rather than the path, so the file checked is the
// file read even if the path is replaced meanwhile. With maxBytes 100 and headBytes 10, a 50-byte
// file gives 10 bytes, and a 101-byte file is refused although its head would fit.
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
        return fail(notRegular(st.st_mode));
    }
    if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
        ::close(fd);
        return fail("larger than " + std::to_string(maxBytes) + " bytes");
    }
    // Set before reading, so it holds the whole length even when only the head is read; the
    // refusals above leave it untouched.
    if (fileBytes) *fileBytes = static_cast<std::uint64_t>(st.st_size);
    // The length is fixed here, so bytes appended to the file later are not read.
    out.resize(std::min(static_cast<std::size_t>(st.st_size), headBytes));
    std::size_t got = 0;
    // A read may return fewer bytes than asked, so it is repeated until the buffer is full; one
    // interrupted by a signal is simply tried again.
    while (got < out.size()) {
        ssize_t n = ::read(fd, out.data() + got, out.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Saved first, since close may overwrite errno.
            int err = errno;
            ::close(fd);
            out.clear();
            return fail(std::string("unreadable (") + std::strerror(err) + ")");
        }
        if (n == 0) break;  // cut short while we read
        got += static_cast<std::size_t>(n);
    }
    // Drops the zero bytes that the first resize left beyond what was read.
    out.resize(got);
    ::close(fd);
    return true;
}

}  // namespace

std::string whyNotRegularFile(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return errno == ENOENT ? "missing" : std::string("unreadable (") + std::strerror(errno) + ")";
    return S_ISREG(st.st_mode) ? "" : notRegular(st.st_mode);
}

bool readRegularFile(const std::string& path, std::size_t maxBytes, std::string& out, std::string* why) {
    return readFile(path, maxBytes, maxBytes, out, why, nullptr);
}

bool readRegularFileHead(const std::string& path, std::size_t maxBytes, std::size_t headBytes,
                         std::string& out, std::string* why, std::uint64_t* fileBytes) {
    return readFile(path, maxBytes, headBytes, out, why, fileBytes);
}

namespace {

std::atomic<bool> gOpenat2{true};

// ELOOP and EXDEV are what openat2 gives for a refused link and for a path that leaves the folder;
// the walk sets ELOOP itself when it meets a link.
std::string reasonFor(int err) {
    switch (err) {
        case ENOENT:
            return "missing";
        case ELOOP:
            return "leads through a symbolic link";
        case EXDEV:
            return "not inside the folder";
        case ENOTDIR:
            return "leads through something that is not a folder";
        default:
            return std::strerror(err);
    }
}

// The components of a relative name, or nothing for a name that could leave its folder.
bool componentsOf(const std::string& name, std::vector<std::string_view>& parts) {
    // With an absolute name openat would ignore the folder's descriptor.
    if (name.empty() || name.front() == '/') return false;
    std::string_view rest(name);
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        // Refused even where it would stay inside, as in "a/../b".
        if (part == "..") return false;
        // Empty and "." parts are dropped, so "a//./b" gives a and b. The views point into `name`,
        // which must outlive them.
        if (!part.empty() && part != ".") parts.push_back(part);
    }
    return true;
}

// Why opening a component without following links failed: a link there says so, whatever the call.
int errorAt(int at, const std::string& part, int err) {
    struct stat st {};
    // Opening a link with O_DIRECTORY and O_NOFOLLOW can report ENOTDIR, so the entry itself is
    // looked at to name the real cause.
    if (err != ENOENT && ::fstatat(at, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
        return ELOOP;
    return err;
}

// Where openat2 is missing: one component at a time, refusing any link.
int walkBeneath(int root, const std::vector<std::string_view>& parts, int flags, unsigned mode) {
    // The folder reached so far. The root belongs to the caller, so only descriptors opened here
    // are closed.
    int at = root;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        const std::string part(parts[i]);
        const int next = ::openat(at, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int err = next < 0 ? errorAt(at, part, errno) : 0;
        if (at != root) ::close(at);
        if (next < 0) {
            errno = err;
            return -1;
        }
        at = next;
    }
    // A name such as "." leaves no parts and opens the folder itself.
    const std::string last = parts.empty() ? "." : std::string(parts.back());
    int fd = ::openat(at, last.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
    int err = fd < 0 ? errorAt(at, last, errno) : 0;
    // O_PATH opens a link itself rather than refusing it.
    struct stat st {};
    if (fd >= 0 && (flags & O_PATH) && ::fstat(fd, &st) == 0 && S_ISLNK(st.st_mode)) {
        ::close(fd);
        fd = -1;
        err = ELOOP;
    }
    if (at != root) ::close(at);
    // Set last, because the closes above may have changed it and the caller reads the reason from
    // errno.
    errno = err;
    return fd;
}

}  // namespace

void useOpenat2(bool use) {
    gOpenat2 = use;
}

int openBeneath(const std::string& folder, const std::string& name, int flags, std::string* why,
                unsigned mode) {
    auto fail = [why](std::string reason) {
        if (why) *why = std::move(reason);
        return -1;
    };
    std::vector<std::string_view> parts;
    if (!componentsOf(name, parts)) return fail("not inside the folder");
    const int root = ::open(folder.empty() ? "." : folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (root < 0) return fail("its folder cannot be opened (" + reasonFor(errno) + ")");
    int fd = -1;
    bool walk = true;
#ifdef WG_HAS_OPENAT2
    walk = !gOpenat2;
    if (!walk) {
        open_how how{};
        how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC);
        // openat2 rejects a mode when no file can be created. O_TMPFILE contains the bit of
        // O_DIRECTORY, so the whole mask is compared rather than tested for any bit.
        how.mode = (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? mode : 0;
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
        fd = static_cast<int>(::syscall(SYS_openat2, root, name.c_str(), &how, sizeof how));
        // An older kernel, or a sandbox that filters the call.
        walk = fd < 0 && (errno == ENOSYS || errno == EPERM || errno == E2BIG);
    }
#endif
    if (walk) fd = walkBeneath(root, parts, flags, mode);
    const int err = errno;
    ::close(root);
    if (fd < 0) return fail(reasonFor(err));
    return fd;
}

}  // namespace eng
