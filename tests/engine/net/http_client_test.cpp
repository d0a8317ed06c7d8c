// The HTTP client's outside file and its teardown: an authorities file that is not a regular file,
// requests dropped while their worker is stuck, and the end of the program with such a worker.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/stage.h"
#include "engine/net/http_client.h"
#include "tests/engine/net/fifo_trap.h"

// Drives the HTTP client against a local port that never answers and against transfer functions
// the tests write themselves, so no outcome depends on an outside network. A request's transfer
// runs on a worker thread, and its answer reaches the handler only when the main thread drains the
// stage's tasks, so the tests wait for the workers first, drain second and judge last. Gate holds
// a worker inside its transfer while the test drops or ends requests around it. The last test
// starts this same program again as a child process, because how a program ends can only be judged
// from outside it.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using eng::net::HttpAnswer;
using eng::net::HttpOptions;
using eng::net::HttpRequest;
using namespace std::chrono_literals;

// Connections are taken (by the system, into the backlog) and never answered.
struct SilentServer {
    int fd = -1;
    // Stays 0 when a call in the constructor fails, which is how a test can tell that there is no
    // server.
    int port = 0;
    SilentServer() {
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The port in the address is left at 0, so the system picks a free one and getsockname
        // reads back which.
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(fd, 16) == 0 &&
            getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port = ntohs(address.sin_port);
    }
    ~SilentServer() { close(fd); }
    // The scheme is https because an authorities file matters only to a TLS connection.
    std::string url() const { return "https://127.0.0.1:" + std::to_string(port) + "/list"; }
};

// A transfer that stays inside, whatever its abort flag says, until the test opens the gate. If the
// test never can (its thread waits for the worker), the gate opens by itself after a while and
// says so.
class Gate {
  public:
    // Answers with a completed 200 even when aborted, so a handler that stays silent does so
    // because its request was dropped and not because the transfer failed. The abort flag is read
    // after the wait, so it shows whatever was raised during the stay.
    HttpAnswer stayInside(const std::atomic<bool>& abort) {
        std::unique_lock lock(mutex_);
        entered_ = true;
        changed_.notify_all();
        if (!changed_.wait_for(lock, 10s, [this] { return open_; })) openedByItself_ = true;
        abortSeen_ = abort.load();
        HttpAnswer answer;
        answer.completed = true;
        answer.status = 200;
        return answer;
    }
    // Returns after 10 s even if no worker has come in.
    void waitUntilEntered() {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, 10s, [this] { return entered_; });
    }
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    bool openedByItself() const {
        std::lock_guard lock(mutex_);
        return openedByItself_;
    }
    bool abortSeen() const {
        std::lock_guard lock(mutex_);
        return abortSeen_;
    }

  private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    // All four are guarded by mutex_, since the worker and the test's thread both touch them.
    bool entered_ = false, open_ = false, openedByItself_ = false, abortSeen_ = false;
};

// Waits (bounded) until every worker has finished its transfer.
bool workersDone() {
    // Twice the 10 s after which a Gate opens by itself, so a worker held in one can still finish
    // within the bound.
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (eng::net::transfersUnderWay() > 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(2ms);
    return eng::net::transfersUnderWay() == 0;
}

// Runs the waiting answers on the calling thread, which in these tests is the main one.
void drainAnswers() {
    eng::Stage::shared().tasks().drain();
}

TEST(HttpCaFile, AnythingButARegularFileIsRefusedBeforeTheTlsLibrarySeesIt) {
    SilentServer server;
    ASSERT_GT(server.port, 0);
    FifoTrap fifo;
    ASSERT_FALSE(fifo.path().empty());
    std::string pattern = (fs::temp_directory_path() / "whirligo-ca-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::string folder = pattern;
    const std::string huge = folder + "/huge.pem";
    std::ofstream(huge).close();
    // One byte over the limit, the smallest size that must be refused.
    fs::resize_file(huge, eng::net::kMaxCaFile + 1);  // sparse: nothing is written
    struct Case {
        const char* name;
        std::string path;
        const char* why;
    } cases[] = {
        {"a FIFO", fifo.path(), "not a regular file"},
        {"a folder", folder, "not a regular file"},
        {"missing", folder + "/none.pem", "missing"},
        {"too large", huge, "larger than"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpOptions options;
        options.caFile = c.path;
        // Bounds the call if a file is accepted after all: the silent server would otherwise keep
        // it waiting.
        options.connectTimeout = options.totalTimeout = 5;
        const HttpAnswer answer = eng::net::performPost(server.url(), "platform=android", options);
        EXPECT_FALSE(answer.completed);
        // A timeout against the silent server would leave the answer uncompleted too, so only the
        // error's text proves that the file was the cause. It has to quote the path and give the
        // reason.
        EXPECT_NE(answer.error.find("\"" + c.path + "\""), std::string::npos) << answer.error;
        EXPECT_NE(answer.error.find(c.why), std::string::npos) << answer.error;
    }
    EXPECT_FALSE(fifo.sprung()) << "the FIFO was opened and waited on";
    std::error_code ec;
    fs::remove_all(folder, ec);
}

TEST(HttpRequestTeardown, AnAnswerRunsOnceOnTheMainThreadWhenTheTasksAreDrained) {
    std::thread::id worker, answeredOn;
    int answers = 0;
    auto request = HttpRequest::start(
        [&worker](const std::atomic<bool>&) {
            worker = std::this_thread::get_id();
            HttpAnswer answer;
            answer.completed = true;
            answer.status = 200;
            answer.body = "{}";
            return answer;
        },
        [&](const HttpAnswer& answer) {
            ++answers;
            answeredOn = std::this_thread::get_id();
            EXPECT_EQ(answer.body, "{}");
        });
    ASSERT_TRUE(workersDone());
    // The worker is done, yet the request counts as answered only once the handler's task has been
    // drained.
    EXPECT_FALSE(request->answered());
    drainAnswers();
    // The second drain shows that the answer does not run again.
    drainAnswers();
    EXPECT_EQ(answers, 1);
    EXPECT_TRUE(request->answered());
    EXPECT_EQ(answeredOn, std::this_thread::get_id());
    EXPECT_NE(worker, std::this_thread::get_id());
}

TEST(HttpRequestTeardown, DroppingARequestNeverWaitsForItsWorkerAndItsAnswerNeverRuns) {
    // Shared with the worker, which may still be inside the gate if the test returns early.
    auto gate = std::make_shared<Gate>();
    auto held = std::make_shared<int>(0);  // what the answer's handler holds
    const std::weak_ptr<int> heldByHandler = held;
    bool ran = false;
    auto request =
        HttpRequest::start([gate](const std::atomic<bool>& abort) { return gate->stayInside(abort); },
                           [&ran, held](const HttpAnswer&) { ran = true; });
    // Leaves the handler's copy as the only owner, so the weak pointer expires exactly when the
    // handler is destroyed.
    held.reset();
    // The request must be dropped while its transfer is running; before that, there would be no
    // stuck worker to wait for.
    gate->waitUntilEntered();
    request.reset();
    // Had the drop joined the worker, it would have lasted until the gate gave up after 10 s and
    // recorded it.
    EXPECT_FALSE(gate->openedByItself()) << "dropping the request waited for its worker";
    EXPECT_TRUE(heldByHandler.expired()) << "the handler outlived its request";
    gate->open();
    ASSERT_TRUE(workersDone());
    drainAnswers();
    EXPECT_FALSE(ran);
    EXPECT_TRUE(gate->abortSeen());
}

TEST(HttpRequestTeardown, EndingTheTransfersStopsThoseThatListenAndWaitsOnlySoLongForTheRest) {
    auto gate = std::make_shared<Gate>();
    std::atomic<bool> listening{false};
    int answers = 0;
    auto count = [&answers](const HttpAnswer&) { ++answers; };
    auto stuck =
        HttpRequest::start([gate](const std::atomic<bool>& abort) { return gate->stayInside(abort); }, count);
    auto stops = HttpRequest::start(
        [&listening](const std::atomic<bool>& abort) {
            listening = true;
            // Ends the loop even if the abort flag is never raised, so a failure cannot hang the
            // test.
            const auto until = std::chrono::steady_clock::now() + 20s;
            while (!abort && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
            return HttpAnswer{};
        },
        count);
    gate->waitUntilEntered();
    while (!listening) std::this_thread::sleep_for(1ms);
    // Both workers are inside by now. The listening one leaves when its flag is raised, the gated
    // one ignores it, so 0.2 s runs out with one transfer left.
    EXPECT_FALSE(eng::net::endTransfers(0.2));
    EXPECT_EQ(eng::net::transfersUnderWay(), 1u);
    EXPECT_FALSE(gate->openedByItself());
    gate->open();
    EXPECT_TRUE(eng::net::endTransfers(20));
    drainAnswers();
    EXPECT_EQ(answers, 0);  // both answers were dropped, though the requests are still held
    EXPECT_FALSE(stuck->answered());
    EXPECT_FALSE(stops->answered());
}

// The child's part of the next test: the program ends while one request's transfer never returns
// and another waits on the FIFO named as its authorities, both held by a static object, as the
// game's mediation holds its request.
[[noreturn]] void endWithStuckRequests(const std::string& fifo) {
    // Static objects are destroyed inside std::exit, so the requests are torn down while the first
    // worker is still stuck. The server, declared first, is closed last.
    static SilentServer server;
    static std::unique_ptr<HttpRequest> stuck, waiting;
    stuck = HttpRequest::start(
        [](const std::atomic<bool>&) -> HttpAnswer {
            for (;;) std::this_thread::sleep_for(1h);
        },
        {});
    HttpOptions options;
    options.caFile = fifo;
    waiting = HttpRequest::postForm(server.url(), "platform=android", options, {});
    // Its answer (a failure) is waited for: a worker that had not yet reached the file would not be
    // caught at it.
    const auto until = std::chrono::steady_clock::now() + 5s;
    // The drain belongs in the loop: answered() turns true only when the answer's task has run on
    // this thread.
    while (!waiting->answered() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(2ms);
        eng::Stage::shared().tasks().drain();
    }
    std::exit(0);
}

TEST(HttpExit, TheProgramEndsWhileAWorkerIsStuck) {
    // The test plays both parts: with the variable set it is the child and never returns from this
    // call, without it the parent that watches.
    if (const char* fifo = std::getenv("WG_HTTP_EXIT_CHILD")) endWithStuckRequests(fifo);
    FifoTrap fifo;
    ASSERT_FALSE(fifo.path().empty());
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.push_back("WG_HTTP_EXIT_CHILD=" + fifo.path());
    // The filter keeps the child to this one test.
    std::vector<std::string> argv = {"/proc/self/exe",
                                     "--gtest_filter=HttpExit.TheProgramEndsWhileAWorkerIsStuck"};
    // The pointers lead into the strings' own buffers, so the vectors must stay unchanged until
    // the spawn. The closing null marks the end of the list, as posix_spawn requires.
    auto pointers = [](std::vector<std::string>& strings) {
        std::vector<char*> out;
        for (auto& s : strings) out.push_back(s.data());
        out.push_back(nullptr);
        return out;
    };
    auto args = pointers(argv);
    auto envp = pointers(env);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Keeps the child's test report out of the parent's output.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, "/proc/self/exe", &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_EQ(spawned, 0);
    int status = 0;
    bool ended = false;
    // Far longer than the 5 s the child may spend waiting for its answer, so running out means
    // that the exit itself hangs.
    const auto until = std::chrono::steady_clock::now() + 60s;
    // With WNOHANG, waitpid gives 0 while the child runs and its pid once it has ended and been
    // reaped.
    while (!(ended = waitpid(child, &status, WNOHANG) == child) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(10ms);
    if (!ended) {
        kill(child, SIGKILL);
        // Reaps the killed child, so no zombie is left behind.
        waitpid(child, &status, 0);
    }
    ASSERT_TRUE(ended) << "the program did not end";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    // The trap watches from the parent, but a FIFO is shared through its path, so it notices a
    // reader in the child as well.
    EXPECT_FALSE(fifo.sprung()) << "the program waited on the FIFO";
}

}  // namespace
