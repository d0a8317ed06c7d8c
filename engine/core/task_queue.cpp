/*
 * Keeps tasks in a vector under one mutex, each stamped with a run number that `clear` raises to
 * void older work.
 */
#include "engine/core/task_queue.h"

namespace eng {

void TaskQueue::post(Task task) {
    std::lock_guard lock(mutex_);
    tasks_.push_back({current_, std::move(task)});
}

void TaskQueue::post(Ticket ticket, Task task) {
    std::lock_guard lock(mutex_);
    // Checked under the same lock as the push, so no `clear` can slip in between.
    if (ticket != current_) return;
    tasks_.push_back({ticket, std::move(task)});
}

TaskQueue::Ticket TaskQueue::ticket() const {
    std::lock_guard lock(mutex_);
    return current_;
}

void TaskQueue::clear() {
    std::vector<Entry> gone;
    {
        std::lock_guard lock(mutex_);
        ++current_;
        gone.swap(tasks_);
    }
    // The tasks go outside the lock: what they hold may post on its way out.
}

void TaskQueue::drain() {
    std::vector<Entry> now;
    {
        std::lock_guard lock(mutex_);
        now.swap(tasks_);
    }
    for (auto& entry : now) {
        // `clear` cannot reach entries already moved to `now`: if the first of two stamped 0
        // clears, the second meets 1 and is dropped.
        if (entry.ticket != ticket()) break;
        if (entry.task) entry.task();
    }
}

size_t TaskQueue::pending() const {
    std::lock_guard lock(mutex_);
    return tasks_.size();
}

}  // namespace eng
