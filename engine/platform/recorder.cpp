/*
 * Builds a script in memory from the window's input and copies each new stretch of it to the file
 * straight away. frame_ counts the steps taken and noted_ the steps the script already accounts
 * for; catchUp writes their difference as a wait before the next line. The order of calls is open,
 * begin, then inputs and steps as they happen, then finish. Once a write has failed, play goes on
 * and the script still grows in memory, but no more of it reaches the file.
 */
#include "engine/platform/recorder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/core/log.h"
#include "engine/store/store.h"

namespace eng {

Recorder::~Recorder() {
    if (fd_ >= 0) ::close(fd_);
}

bool Recorder::open(const std::string& file, std::string* error) {
    // Non-blocking: a FIFO nobody reads fails at once instead of hanging the window.
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (error) *error = "cannot write the recording " + file + " (" + std::strerror(errno) + ")";
        return false;
    }
    struct stat st {};
    // With O_NONBLOCK a FIFO that has a reader still opens, and so does a device. The type is
    // checked on the open descriptor, so the file tested is the one that will be written.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        if (error) *error = "cannot write the recording " + file + " (not a regular file)";
        return false;
    }
    fd_ = fd;
    file_ = file;
    return true;
}

void Recorder::begin(const RunOptions& options) {
    std::string extra;
    for (const auto& [name, value] : options.extra) extra += " --" + name + " " + value;
    const auto& saved = Store::shared().entries();
    scriptWriter_.comment("whirligo: play recorded in the window, " +
                          std::to_string(static_cast<int>(options.windowSize.width)) + "x" +
                          std::to_string(static_cast<int>(options.windowSize.height)) + ", seed " +
                          std::to_string(options.seed));
    if (saved.empty()) {
        scriptWriter_.comment("started from a fresh data folder (" + options.dataDir +
                              "); replay it on an empty one:");
    } else {
        scriptWriter_.comment(
            "started from the saved state in " + options.dataDir + " (" + std::to_string(saved.size()) +
            " keys, put in place below); replay it on an empty folder or a copy of that one:");
    }
    scriptWriter_.comment("  whirligo --headless --online " + std::string(options.online ? "yes" : "no") +
                          extra + " --data FOLDER --script THIS_FILE");
    // The keys go ahead of the launch line, so that the replayed application finds them when it
    // starts.
    for (const auto& [key, value] : saved) scriptWriter_.store(key, value);
    scriptWriter_.launch(options.windowSize, options.seed);
    frame_ = noted_ = 0;
    flush();
}

void Recorder::stepped() {
    ++frame_;
    if (!delivering_) return;
    delivering_ = false;
    catchUp();
    scriptWriter_.text();
    flush();
}

// With noted_ at 100 and frame_ at 130 this writes a wait of 30. After back, noted_ can be ahead
// of frame_: the test then keeps the unsigned difference from wrapping, and max keeps noted_ from
// falling back.
void Recorder::catchUp() {
    if (frame_ > noted_) scriptWriter_.frames(static_cast<int>(frame_ - noted_));
    noted_ = std::max(noted_, frame_);
}

void Recorder::down(Vec2 world) {
    catchUp();
    scriptWriter_.down(worldToDesignPoint(world));
    delivering_ = true;
    flush();
}

void Recorder::move(Vec2 world) {
    catchUp();
    scriptWriter_.move(worldToDesignPoint(world));
    delivering_ = true;
    flush();
}

void Recorder::up(Vec2 world) {
    catchUp();
    scriptWriter_.up(worldToDesignPoint(world));
    delivering_ = true;
    flush();
}

// Leaves delivering_ alone, unlike a touch: at frame 100 noted_ becomes 101, so the window's next
// step adds no wait.
void Recorder::back() {
    catchUp();
    scriptWriter_.back();
    // The replay's `back` runs a frame of its own.
    ++noted_;
    flush();
}

void Recorder::background() {
    catchUp();
    scriptWriter_.background();
    flush();
}

void Recorder::foreground() {
    catchUp();
    scriptWriter_.foreground();
    flush();
}

void Recorder::mark(const std::string& dumpFile, const std::string& shotFile) {
    catchUp();
    scriptWriter_.dump(dumpFile);
    scriptWriter_.shot(shotFile);
    flush();
}

void Recorder::finish() {
    if (fd_ < 0) return;
    catchUp();
    scriptWriter_.text();
    flush();
    // flush closes the file itself when a write fails, so fd_ is tested again here.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void Recorder::flush() {
    if (fd_ < 0) return;
    const std::string& text = scriptWriter_.written();
    while (flushed_ < text.size()) {
        ssize_t n = ::write(fd_, text.data() + flushed_, text.size() - flushed_);
        if (n < 0 && errno == EINTR) continue;
        // Zero bytes written counts as a failure too, or the loop might never end; errno has a
        // meaning only when n is negative.
        if (n <= 0) {
            log::warn("recording: cannot write %s (%s); recording stops here", file_.c_str(),
                      n < 0 ? std::strerror(errno) : "nothing written");
            ::close(fd_);
            fd_ = -1;
            return;
        }
        flushed_ += static_cast<size_t>(n);
    }
}

}  // namespace eng
