#include "engine/core/workers.h"

#include <sched.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "engine/core/task_queue.h"

namespace eng {
namespace {

// The clock belongs to the calling thread, so a difference means something only between two
// readings on one thread, as in run.
double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Niceness added to a worker's: sharing a core with the main thread, a worker gets a quarter of it.
constexpr int kWorkerNiceness = 5;

int usableProcessors() {
#if defined(__linux__)
    // A program pinned to some cores (taskset, a phone's little cores) sees only those.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
#endif
    return static_cast<int>(std::thread::hardware_concurrency());
}

void lowerThisThreadsPriority() {
#if defined(__linux__)
    // Niceness belongs to each thread on Linux: this changes the worker's alone.
    const id_t self = static_cast<id_t>(gettid());
    errno = 0;
    const int now = getpriority(PRIO_PROCESS, self);
    if (errno == 0) setpriority(PRIO_PROCESS, self, std::min(now + kWorkerNiceness, 19));
#endif
}

}  // namespace

// ---- Job ----

bool Workers::Job::claim() {
    std::lock_guard lock(mutex_);
    if (state_ != State::Queued) return false;
    state_ = State::Running;
    return true;
}

void Workers::Job::run(bool onWorker) {
    double t0 = threadCpuSeconds();
    if (work_) work_();
    work_ = nullptr;  // what it held goes with the worker's stack, not with the last handle
    double cpu = threadCpuSeconds() - t0;
    Workers* owner = owner_;
    {
        std::lock_guard lock(mutex_);
        state_ = State::Finished;
    }
    // Waiters are released before finish posts `done`, so a wait on a job under way can return
    // with `done` not yet in the task queue; waitIdle gives that stronger promise.
    finished_.notify_all();
    owner->finish(*this, cpu, onWorker);
}

void Workers::Job::wait() {
    // A job claimed here may still be in the pool's queue; whoever pops it later fails to claim it
    // and just drops it.
    if (claim()) {
        run(false);
        return;
    }
    auto t0 = std::chrono::steady_clock::now();
    {
        std::unique_lock lock(mutex_);
        finished_.wait(lock, [this] { return state_ == State::Finished; });
    }
    double waited = since(t0);
    std::lock_guard lock(owner_->mutex_);
    owner_->stats_.mainWaitSeconds += waited;
}

bool Workers::Job::finished() const {
    std::lock_guard lock(mutex_);
    return state_ == State::Finished;
}

// ---- Workers ----

Workers::Workers(TaskQueue& results) : results_(results) {}

Workers::~Workers() {
    stop();
}

int Workers::threadCount() {
    return std::max(1, usableProcessors() - 1);
}

void Workers::start() {
    // Called with the lock held.
    if (!threads_.empty()) return;
    int n = threadCount();
    for (int i = 0; i < n; ++i)
        threads_.emplace_back([this] {
            lowerThisThreadsPriority();
            loop();
        });
}

Workers::JobPtr Workers::post(std::function<void()> work, std::function<void()> done, Purpose purpose) {
    auto job = std::make_shared<Job>();
    job->owner_ = this;
    job->work_ = std::move(work);
    job->done_ = std::move(done);
    job->purpose_ = purpose;
    {
        std::lock_guard lock(mutex_);
        ++unfinished_;
        if (purpose == Purpose::ForDrawing) ++unfinishedForDrawing_;
        ++stats_.jobs;
        queue_.push_back(job);
        start();
    }
    wake_.notify_one();
    return job;
}

void Workers::loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || (!held_ && !queue_.empty()); });
        // Stopping ends a worker only when there is nothing it may take, so a queue that isn't
        // held is emptied first.
        if (queue_.empty() || held_) {
            if (stopping_) return;
            continue;
        }
        runFront(lock, true);
    }
}

void Workers::runFront(std::unique_lock<std::mutex>& lock, bool onWorker) {
    JobPtr job = std::move(queue_.front());
    queue_.pop_front();
    // Unlocked while the job runs, so other threads can post and take jobs; callers must look at
    // the shared state afresh afterwards.
    lock.unlock();
    if (job->claim()) job->run(onWorker);
    job.reset();
    lock.lock();
}

void Workers::finish(Job& job, double cpuSeconds, bool onWorker) {
    std::function<void()> done = std::move(job.done_);
    {
        std::lock_guard lock(mutex_);
        (onWorker ? stats_.workerCpuSeconds : stats_.inlineCpuSeconds) += cpuSeconds;
    }
    // The result is handed over before the job counts as finished: whoever waits for the pool to
    // be idle finds every `done` already in the task queue.
    if (done) results_.post(std::move(done));
    {
        std::lock_guard lock(mutex_);
        --unfinished_;
        if (job.purpose_ == Purpose::ForDrawing) --unfinishedForDrawing_;
    }
    idle_.notify_all();
}

std::size_t Workers::busy() const {
    std::lock_guard lock(mutex_);
    return unfinished_;
}

std::size_t Workers::busy(Purpose purpose) const {
    std::lock_guard lock(mutex_);
    return purpose == Purpose::ForDrawing ? unfinishedForDrawing_ : unfinished_ - unfinishedForDrawing_;
}

void Workers::waitIdle() {
    auto t0 = std::chrono::steady_clock::now();
    std::unique_lock lock(mutex_);
    if (unfinished_ == 0) return;
    while (unfinished_ > 0) {
        if ((held_ || threads_.empty()) && !queue_.empty()) {
            // No worker will take it: run it here.
            runFront(lock, false);
            continue;
        }
        idle_.wait(lock);
    }
    stats_.mainWaitSeconds += since(t0);
}

void Workers::stop() {
    {
        std::lock_guard lock(mutex_);
        held_ = false;
    }
    wake_.notify_all();
    // Nothing posted is dropped: a photo on its way is still written.
    waitIdle();
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        threads.swap(threads_);
    }
    wake_.notify_all();
    // Joined without the lock, because a worker needs it to leave its wait. The swap has left
    // threads_ empty, so a later post starts new threads.
    for (auto& t : threads) t.join();
    std::lock_guard lock(mutex_);
    // Cleared only after the joins, or a worker could miss it and go on sleeping.
    stopping_ = false;
}

Workers::Stats Workers::stats() const {
    std::lock_guard lock(mutex_);
    return stats_;
}

void Workers::resetStats() {
    std::lock_guard lock(mutex_);
    stats_ = {};
}

void Workers::hold(bool held) {
    {
        std::lock_guard lock(mutex_);
        held_ = held;
    }
    wake_.notify_all();
}

}  // namespace eng
