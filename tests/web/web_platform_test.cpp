// What the WebAssembly build does in place of the desktop, run in that build under Node: its
// memcpy and memcmp, the worker pool without threads, the HTTP stand-in, and the front-ends and
// programs it does not have, the store without a thread to copy its journal.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/stage.h"
#include "engine/core/task_queue.h"
#include "engine/core/workers.h"
#include "engine/net/http_client.h"
#include "engine/platform/host.h"
#include "engine/platform/window.h"
#include "engine/store/store.h"

namespace eng {
namespace {

int referenceCompare(const unsigned char* a, const unsigned char* b, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return 0;
}

int sign(int v) {
    return (v > 0) - (v < 0);
}

// Every length around the 16- and 64-byte steps, every offset (alignment), a difference at every
// place and of either sign, bytes above 127 included (compared unsigned).
TEST(WebMemory, MemcmpOrdersAsBytesCompareWhateverTheLengthOffsetAndPlace) {
    std::vector<unsigned char> a(300), b(300);
    for (size_t i = 0; i < a.size(); ++i) a[i] = static_cast<unsigned char>(i * 37 + 11);
    for (size_t offset : {0u, 1u, 3u, 15u}) {
        for (size_t n = 0; n <= 200; ++n) {
            const unsigned char* pa = a.data() + offset;
            b = a;
            unsigned char* pb = b.data() + offset;
            ASSERT_EQ(std::memcmp(pa, pb, n), 0) << n;
            for (size_t at = 0; at < n; ++at) {
                for (int delta : {1, -1, 128}) {
                    b = a;
                    pb[at] = static_cast<unsigned char>(pb[at] + delta);
                    ASSERT_EQ(sign(std::memcmp(pa, pb, n)), referenceCompare(pa, pb, n))
                        << "length " << n << ", offset " << offset << ", at " << at << ", by " << delta;
                }
            }
            // A difference past the length is not looked at.
            b = a;
            pb[n] = static_cast<unsigned char>(pb[n] + 1);
            ASSERT_EQ(std::memcmp(pa, pb, n), 0) << n;
        }
    }
}

TEST(WebMemory, MemcpyCopiesExactlyTheBytesAskedFor) {
    std::vector<unsigned char> from(5000);
    for (size_t i = 0; i < from.size(); ++i) from[i] = static_cast<unsigned char>(i * 13 + 7);
    for (size_t n : {0u, 1u, 7u, 16u, 63u, 511u, 512u, 513u, 2560u, 4099u}) {
        for (size_t offset : {0u, 1u, 5u}) {
            std::vector<unsigned char> to(from.size() + 16, 0xEE);
            void* back = std::memcpy(to.data() + offset, from.data() + 3, n);
            EXPECT_EQ(back, to.data() + offset);
            EXPECT_EQ(referenceCompare(to.data() + offset, from.data() + 3, n), 0) << n;
            for (size_t i = 0; i < offset; ++i) EXPECT_EQ(to[i], 0xEE);
            for (size_t i = offset + n; i < to.size(); ++i) ASSERT_EQ(to[i], 0xEE) << "written past " << n;
        }
    }
}

TEST(WebWorkers, WithoutThreadsAJobRunsWhenWaitedForAndItsResultStillComesThroughTheQueue) {
    EXPECT_EQ(Workers::threadCount(), 0);
    TaskQueue tasks;
    Workers workers(tasks);
    std::vector<int> order;
    auto first = workers.post([&] { order.push_back(1); }, [&] { order.push_back(10); });
    workers.post([&] { order.push_back(2); }, [&] { order.push_back(20); });
    EXPECT_TRUE(order.empty()) << "nothing runs when posted";
    EXPECT_EQ(workers.busy(), 2u);
    first->wait();
    EXPECT_EQ(order, (std::vector<int>{1}));
    workers.waitIdle();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    tasks.drain();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 10, 20}));
}

TEST(WebWorkers, InRealTimeTheStageStillRunsThePoolsWorkEveryFrame) {
    Stage& stage = Stage::shared();
    stage.reset();
    stage.setRealTime(true);
    bool ran = false;
    stage.workers().post([&] { ran = true; });
    stage.step();
    EXPECT_TRUE(ran);
    stage.setRealTime(false);
    stage.reset();
}

TEST(WebHttp, ARequestIsAnsweredAsFailedOnTheNextFrameAndNotAtAllOnceDropped) {
    Stage& stage = Stage::shared();
    stage.reset();
    int answers = 0;
    net::HttpAnswer got;
    auto request =
        net::HttpRequest::postForm("https://127.0.0.1:9/config", "a=1", {}, [&](const net::HttpAnswer& a) {
            ++answers;
            got = a;
        });
    EXPECT_EQ(answers, 0) << "the answer waits for the main thread's next drain";
    stage.tasks().drain();
    EXPECT_EQ(answers, 1);
    EXPECT_TRUE(request->answered());
    EXPECT_FALSE(got.completed);
    EXPECT_EQ(got.status, 0);
    EXPECT_FALSE(got.error.empty());
    EXPECT_EQ(net::transfersUnderWay(), 0u);

    auto dropped = net::HttpRequest::postForm("https://127.0.0.1:9/config", "", {},
                                              [&](const net::HttpAnswer&) { ++answers; });
    dropped.reset();
    stage.tasks().drain();
    EXPECT_EQ(answers, 1);
    EXPECT_TRUE(net::endTransfers(0));
}

TEST(WebHttp, OnlyHttpsAddressesAreTaken) {
    EXPECT_EQ(net::performPost("http://127.0.0.1/", "", {}).error, "not an https address");
}

TEST(WebPlatform, NoProgramIsStartedAndNoWindowOpened) {
    EXPECT_FALSE(spawnDetached({"xdg-open", "https://example.org"}));
    EXPECT_FALSE(spawnDetached({}));
    WindowResult w = runWindow(RunOptions{}, [] { return std::unique_ptr<Application>(); });
    EXPECT_TRUE(w.noDisplay);
    EXPECT_FALSE(w.ok);
}

// A long session fills the store's journal many times over; without threads it is copied into the
// file as the save that fills it ends, and the saves go on.
TEST(WebStore, ALongSessionsSavesAllGoInAndTheJournalIsCopiedIntoTheFile) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / "whirligo-web-store-test";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path journal = dir / (std::string(Store::kDefaultFileName) + "-wal");
    constexpr int kSaves = 1000;
    {
        auto store = Store::open(dir);
        ASSERT_TRUE(store->persistent());
        for (int i = 0; i < kSaves; ++i) {
            // A few pages a save: the journal is full every hundred saves or so.
            store->setString("Progress_" + std::to_string(i % 40),
                             std::string(2000, static_cast<char>('a' + i % 26)));
            store->setInt("Saves", i + 1);
            ASSERT_TRUE(store->flush()) << "save " << i;
        }
        ASSERT_TRUE(fs::exists(journal));
        EXPECT_LT(fs::file_size(journal), 2u << 20) << "the journal was never copied into the file";
    }
    EXPECT_FALSE(fs::exists(journal)) << "closing copies the journal into the file";
    auto store = Store::open(dir);
    EXPECT_EQ(store->intFor("Saves"), kSaves);
    EXPECT_EQ(store->stringFor("Progress_39"), std::string(2000, static_cast<char>('a' + (kSaves - 1) % 26)));
    store.reset();
    fs::remove_all(dir);
}

}  // namespace
}  // namespace eng
