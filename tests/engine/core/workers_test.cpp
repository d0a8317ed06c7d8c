/*
 * Checks a pool that runs posted jobs on its own threads and hands their results to a task queue,
 * which the posting thread drains. The tests wait for the pool before reading what jobs wrote, and
 * hold it where they need jobs to stay queued. The queue is declared before the pool in each test,
 * so it is destroyed after it. The Linux tests also check how many threads the pool wants and at
 * what priority they run.
 */
#include "engine/core/workers.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <thread>
#include <vector>

#include "engine/core/task_queue.h"

namespace eng {
namespace {

TEST(WorkersTest, WorkRunsOffTheMainThreadAndItsResultArrivesThroughTheTaskQueue) {
    TaskQueue tasks;
    Workers workers(tasks);
    const auto main = std::this_thread::get_id();
    constexpr int kJobs = 16;
    // Sized before posting, and each job writes only its own element, so the jobs need no lock
    // between them.
    std::vector<std::thread::id> ranOn(kJobs), doneOn(kJobs);
    std::vector<int> results(kJobs, 0);
    for (int i = 0; i < kJobs; ++i) {
        // Shared by the job, which writes it, and the result callback, which reads it later on
        // another thread; it lives until both are gone.
        auto value = std::make_shared<int>(0);
        workers.post(
            [&ranOn, value, i] {
                ranOn[i] = std::this_thread::get_id();
                *value = i * i;
            },
            [&, value, i] {
                doneOn[i] = std::this_thread::get_id();
                results[i] = *value;
            });
    }
    // Waits for the jobs but not for their result callbacks, which stay queued until drain() runs
    // them on this thread.
    workers.waitIdle();
    EXPECT_EQ(workers.busy(), 0u);
    EXPECT_EQ(tasks.pending(), static_cast<size_t>(kJobs)) << "every result waits for the main thread";
    for (int i = 0; i < kJobs; ++i) EXPECT_EQ(results[i], 0) << "nothing delivered before the drain";
    tasks.drain();
    for (int i = 0; i < kJobs; ++i) {
        EXPECT_NE(ranOn[i], main);
        EXPECT_EQ(doneOn[i], main);
        EXPECT_EQ(results[i], i * i);
    }
    Workers::Stats stats = workers.stats();
    EXPECT_EQ(stats.jobs, static_cast<std::uint64_t>(kJobs));
    EXPECT_GE(stats.workerCpuSeconds, 0.0);
}

TEST(WorkersTest, WaitingForAJobNoWorkerBeganRunsItOnTheWaitingThread) {
    TaskQueue tasks;
    Workers workers(tasks);
    workers.hold(true);
    // A default id stands for no thread, so the comparison below cannot pass unless the job ran.
    std::thread::id ranOn;
    Workers::JobPtr job = workers.post([&] { ranOn = std::this_thread::get_id(); });
    EXPECT_FALSE(job->finished());
    EXPECT_EQ(workers.busy(), 1u);
    job->wait();
    EXPECT_TRUE(job->finished());
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_EQ(workers.busy(), 0u);
    job->wait();  // again: nothing runs twice
    // Held, the pool still empties when asked to.
    int ran = 0;
    for (int i = 0; i < 3; ++i) workers.post([&] { ++ran; });
    workers.waitIdle();
    EXPECT_EQ(ran, 3);
}

// A pool torn down with work queued and under way finishes all of it (a photo on its way is still
// written) and joins its threads; posting afterwards starts them again.
TEST(WorkersTest, StoppingWithJobsInFlightFinishesThemAndJoins) {
    TaskQueue tasks;
    // Declared outside the block, so it outlives the pool and can be read after the destructor has
    // finished the last job.
    std::atomic<int> ran{0};
    {
        Workers workers(tasks);
        // Each job owns its buffer, filled with i. No i is negative, so every job that runs adds
        // one, giving 64.
        for (int i = 0; i < 64; ++i)
            workers.post([&ran, buffer = std::make_shared<std::vector<int>>(4096, i)] {
                if ((*buffer)[0] >= 0) ++ran;
            });
        workers.stop();
        EXPECT_EQ(ran.load(), 64);
        EXPECT_EQ(workers.busy(), 0u);
        workers.post([&ran] { ++ran; });
        // Destroyed with that one still possibly in flight.
    }
    EXPECT_EQ(ran.load(), 65);
    EXPECT_EQ(tasks.pending(), 0u) << "jobs without a result hand nothing over";
}

TEST(WorkersTest, BusyCountsWhatFramesWaitForApartFromTheRest) {
    TaskQueue tasks;
    Workers workers(tasks);
    // Held, so no worker can finish a job between the posts and the counts: two for drawing plus
    // one with the default purpose, which is Background.
    workers.hold(true);
    Workers::JobPtr pixels = workers.post([] {}, {}, Workers::Purpose::ForDrawing);
    workers.post([] {}, {}, Workers::Purpose::ForDrawing);
    workers.post([] {});
    EXPECT_EQ(workers.busy(), 3u);
    EXPECT_EQ(workers.busy(Workers::Purpose::ForDrawing), 2u);
    EXPECT_EQ(workers.busy(Workers::Purpose::Background), 1u);
    pixels->wait();  // run here, by whoever needed it
    EXPECT_EQ(workers.busy(Workers::Purpose::ForDrawing), 1u);
    workers.hold(false);
    workers.waitIdle();
    EXPECT_EQ(workers.busy(), 0u);
    EXPECT_EQ(workers.busy(Workers::Purpose::ForDrawing), 0u);
    EXPECT_EQ(workers.busy(Workers::Purpose::Background), 0u);
}

#if defined(__linux__)
// On two cores (a pinned program, a phone's little cores) three workers took the main thread's core.
TEST(WorkersTest, OneThreadPerProcessorThisThreadMayUseLessTheMainThreadsAndAtLeastOne) {
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    std::vector<int> cpus;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &all)) cpus.push_back(c);
    // Allowing 1, 2, 3 and 4 processors should give 1, 1, 2 and 3 threads. The ids come from the
    // saved mask, since the permitted ones need not start at 0 or be consecutive.
    for (size_t allowed = 1; allowed <= std::min<size_t>(cpus.size(), 4); ++allowed) {
        cpu_set_t some;
        CPU_ZERO(&some);
        for (size_t i = 0; i < allowed; ++i) CPU_SET(cpus[i], &some);
        ASSERT_EQ(sched_setaffinity(0, sizeof some, &some), 0);
        EXPECT_EQ(Workers::threadCount(), std::max(1, static_cast<int>(allowed) - 1))
            << allowed << " processors";
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
}

TEST(WorkersTest, WorkersRunAtALowerPriorityThanTheThreadThatPosts) {
    // getpriority can return -1 as a valid value, so only errno, cleared beforehand, tells a
    // failure apart.
    errno = 0;
    const int mine = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    ASSERT_EQ(errno, 0);
    // 19 is the highest nice value, so no worker could be above it.
    if (mine >= 19) GTEST_SKIP() << "this thread already runs at the lowest priority";
    TaskQueue tasks;
    Workers workers(tasks);
    // Below the lowest nice value, -20, so a job that never ran cannot pass.
    std::atomic<int> theirs{-100};
    std::atomic<bool> elsewhere{false};
    const auto main = std::this_thread::get_id();
    workers.post([&] {
        elsewhere = std::this_thread::get_id() != main;
        theirs = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    });
    workers.waitIdle();
    // A waiting thread may run a job itself, which would compare this thread's priority with its
    // own. A larger nice value means a lower priority, hence the greater-than below.
    ASSERT_TRUE(elsewhere.load());
    EXPECT_GT(theirs.load(), mine);
}
#endif

}  // namespace
}  // namespace eng
