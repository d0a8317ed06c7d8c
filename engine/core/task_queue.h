#pragma once
// Work handed to the main thread from any other thread (host callbacks, HTTP answers, capture
// completions). `post` may be called from any thread; `drain` runs on the main thread once per
// frame, in the order the tasks were posted.
//
// `clear` (the stage's reset) drops every task waiting and voids the tickets handed out before it:
// work that began in a run and answers after it took a `ticket` when it began and posts with it,
// so that its answer is dropped instead of running in the next run.

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace eng {

class TaskQueue {
  public:
    using Task = std::function<void()>;
    using Ticket = std::uint64_t;

    // For the run under way when it is posted.
    void post(Task task);
    // For the run the ticket was taken in: dropped if the queue was cleared since.
    void post(Ticket ticket, Task task);
    Ticket ticket() const;
    void clear();
    // Runs every task posted before the call; tasks posted while draining wait for the next drain.
    // A task that clears the queue drops the rest of them too.
    void drain();
    size_t pending() const;

  private:
    struct Entry {
        Ticket ticket;
        Task task;
    };
    mutable std::mutex mutex_;
    std::vector<Entry> tasks_;
    Ticket current_ = 0;
};

}  // namespace eng
