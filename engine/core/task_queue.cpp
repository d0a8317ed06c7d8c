/*
 * Collects tasks under a mutex and runs each batch after releasing it, so a running task can post
 * again without deadlocking.
 */
#include "engine/core/task_queue.h"

namespace eng {

void TaskQueue::post(Task task) {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
}

void TaskQueue::drain() {
    std::vector<Task> now;
    {
        std::lock_guard lock(mutex_);
        now.swap(tasks_);
    }
    for (auto& task : now) {
        if (task) task();
    }
}

size_t TaskQueue::pending() const {
    std::lock_guard lock(mutex_);
    return tasks_.size();
}

}  // namespace eng
