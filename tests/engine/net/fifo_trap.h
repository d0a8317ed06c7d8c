// A FIFO for code that must never open it. Whoever opens it for reading waits for a writer; if a
// reader is still waiting after `patience`, the trap opens it for writing, which sets the reader
// free, and remembers that it had to: a fault then fails its test instead of hanging it.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

class FifoTrap {
  public:
    explicit FifoTrap(std::chrono::milliseconds patience = std::chrono::seconds(10)) {
        std::string pattern = (std::filesystem::temp_directory_path() / "whirligo-fifo-XXXXXX").string();
        if (mkdtemp(pattern.data())) {
            folder_ = pattern;
            path_ = folder_ + "/authorities.pem";
            if (mkfifo(path_.c_str(), 0600) != 0) path_.clear();
        }
        watcher_ = std::thread([this, patience] { watch(patience); });
    }
    ~FifoTrap() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        watcher_.join();
        std::error_code ec;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
    }
    FifoTrap(const FifoTrap&) = delete;
    FifoTrap& operator=(const FifoTrap&) = delete;

    // Empty when no FIFO could be made.
    const std::string& path() const { return path_; }
    // A reader was found waiting on the FIFO after the patience ran out.
    bool sprung() const { return sprung_; }

  private:
    void watch(std::chrono::milliseconds patience) {
        std::unique_lock lock(mutex_);
        if (wake_.wait_for(lock, patience, [this] { return stop_; })) return;
        while (!stop_) {
            // Opening for writing without blocking succeeds only while someone has it open to read.
            const int fd = path_.empty() ? -1 : ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                sprung_ = true;
                ::close(fd);
            }
            wake_.wait_for(lock, std::chrono::milliseconds(50), [this] { return stop_; });
        }
    }

    std::string folder_;
    std::string path_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::atomic<bool> sprung_{false};
    std::thread watcher_;
};
