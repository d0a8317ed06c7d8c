#pragma once
// Work handed to the main thread from any other thread (host callbacks, HTTP answers, capture
// completions). `post` may be called from any thread; `drain` runs on the main thread once per
// frame, in the order the tasks were posted.

#include <functional>
#include <mutex>
#include <vector>

namespace eng {

class TaskQueue {
  public:
    using Task = std::function<void()>;

    void post(Task task);
    // Runs every task posted before the call; tasks posted while draining wait for the next drain.
    void drain();
    size_t pending() const;

  private:
    mutable std::mutex mutex_;
    std::vector<Task> tasks_;
};

}  // namespace eng
