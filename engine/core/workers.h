#pragma once
// A few background threads for work that would make a frame stutter (decoding pictures, encoding
// photos).
//
// - `post` is called on the main thread. The work runs on a worker; its `done` then runs on the main
//   thread through the stage's task queue, so `done` sees the game as the frame left it.
// - A job's work touches only what it was handed (copies, shared pointers): never a node or the
//   stage. Whoever needs a result now calls `Job::wait`: a job no worker has started yet runs on the
//   calling thread at once, one under way is waited for.
// - `waitIdle` waits until every job posted so far has run: the stage calls it at the end of every
//   frame unless it runs in real time, so that nothing a run shows depends on how fast a worker is.
// - In real time nothing waits for a job but what asks: a job posted `ForDrawing` (a picture's
//   pixels) is what a scene change holds for, and a picture still on its way is left out of the
//   frames drawn meanwhile; any other job (a file written, memory let go) is waited for by nobody.
// - The pool has one thread per processor the program may run on, less the main thread's, and at
//   least one; they run at a lower priority than the main thread, so that a frame never gives way
//   to them.
// - `stop` runs what is still queued, then joins the threads (the stage's reset, the program's end);
//   a later `post` starts them again.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace eng {

class TaskQueue;

class Workers {
  public:
    enum class Purpose { Background, ForDrawing };

    class Job {
      public:
        // Returns once the work has run, running it here if no worker has begun it.
        void wait();
        bool finished() const;

      private:
        friend class Workers;
        enum class State { Queued, Running, Finished };
        // True for the one caller that gets to run the work.
        bool claim();
        void run(bool onWorker);

        Workers* owner_ = nullptr;
        std::function<void()> work_;
        std::function<void()> done_;
        mutable std::mutex mutex_;
        std::condition_variable finished_;
        State state_ = State::Queued;
        Purpose purpose_ = Purpose::Background;
    };
    using JobPtr = std::shared_ptr<Job>;

    // What the background work cost, since the last `resetStats`.
    struct Stats {
        double mainWaitSeconds = 0;   // wall time the main thread spent waiting for jobs
        double workerCpuSeconds = 0;  // processor time of the jobs the workers ran
        double inlineCpuSeconds = 0;  // processor time of jobs the main thread ran while waiting
        std::uint64_t jobs = 0;
    };

    explicit Workers(TaskQueue& results);
    ~Workers();
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    JobPtr post(std::function<void()> work, std::function<void()> done = {},
                Purpose purpose = Purpose::Background);
    // Jobs posted and not yet run; of one purpose.
    std::size_t busy() const;
    std::size_t busy(Purpose purpose) const;
    void waitIdle();
    void stop();

    Stats stats() const;
    void resetStats();

    // Tests: while held, no worker starts a job (waiting for one runs it on the waiting thread), so
    // that work still in flight can be looked at.
    void hold(bool held);

    // Threads the pool runs: the processors this thread may run on less one, at least one; none where
    // the program cannot start threads, and whoever waits for a job then runs it.
    static int threadCount();

  private:
    void start();
    void loop();
    // Takes the job at the front of the queue (the lock held) and runs it unlocked.
    void runFront(std::unique_lock<std::mutex>& lock, bool onWorker);
    void finish(Job& job, double cpuSeconds, bool onWorker);

    TaskQueue& results_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<JobPtr> queue_;
    std::vector<std::thread> threads_;
    std::size_t unfinished_ = 0;
    std::size_t unfinishedForDrawing_ = 0;
    bool stopping_ = false;
    bool held_ = false;
    Stats stats_;
};

}  // namespace eng
