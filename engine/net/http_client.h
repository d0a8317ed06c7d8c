#pragma once
// HTTPS requests on a worker thread, their answer handed to the main thread.
//
// - Only https addresses are used, and the server's certificate is always verified (against the
//   system's authorities, or against `caFile` when one is given). Redirects are not followed.
// - `caFile` is read like every outside file (a regular file only, so a FIFO or a device named
//   there cannot block the worker) and handed to the TLS library from memory.
// - A connect timeout and a total timeout end a request that hangs; a body beyond `maxBody` bytes
//   ends it too and is refused (`tooLarge`), so no server can fill the memory.
// - The answer (`HttpAnswer`) runs on the main thread through the stage's task queue, once, unless
//   the request was dropped first. Dropping a request (destroying it) never waits for its worker:
//   the transfer is told to stop, its answer is thrown away, and the worker, which owns everything
//   it touches, ends by itself whenever the transfer lets it.
// - At exit every transfer still under way is stopped, and the program waits for their workers at
//   most `kExitWait` seconds, so that a worker that is quick to stop leaves the TLS library before it
//   is torn down, and one that is stuck cannot hold the program.
// - Nothing here throws, and nothing is logged but the address and the reason of a failure.

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace eng::net {

struct HttpOptions {
    double connectTimeout = 10;  // seconds
    double totalTimeout = 20;    // seconds
    size_t maxBody = 64 * 1024;  // bytes
    std::string caFile;          // authorities to trust instead of the system's (test servers)
};

struct HttpAnswer {
    bool completed = false;  // a status line arrived and the whole body was read
    long status = 0;         // the HTTP status, 0 when nothing came back
    std::string body;
    bool tooLarge = false;  // the body went past `maxBody` and was refused
    std::string error;      // why it did not complete
};

// The largest authorities file read: the system's whole bundle fits many times over.
inline constexpr size_t kMaxCaFile = 4 * 1024 * 1024;
inline constexpr double kExitWait = 1.0;  // seconds

struct RequestState;  // what a request shares with its worker (http_client.cpp)

class HttpRequest {
  public:
    using Handler = std::function<void(const HttpAnswer&)>;
    // The work of a request on its worker; it should end soon after `abort` turns true.
    using Transfer = std::function<HttpAnswer(const std::atomic<bool>& abort)>;

    // Starts a POST of `formBody` (application/x-www-form-urlencoded) to `url`.
    static std::unique_ptr<HttpRequest> postForm(const std::string& url, const std::string& formBody,
                                                 const HttpOptions& options, Handler onAnswer);
    // Runs `transfer` on a worker of its own, its answer handed over like a POST's (tests give
    // transfers that misbehave).
    static std::unique_ptr<HttpRequest> start(Transfer transfer, Handler onAnswer);
    ~HttpRequest();
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    // True once the answer has run on the main thread.
    bool answered() const;

  private:
    HttpRequest() = default;

    std::shared_ptr<RequestState> state_;
};

// Stops every transfer under way and drops its answer, then waits at most `seconds` for their
// workers to end. True when none is left. Runs by itself at exit, with `kExitWait`.
bool endTransfers(double seconds);
// Workers whose transfer has not ended yet.
size_t transfersUnderWay();

// The transfer itself, on the calling thread (the worker's body; also usable from tests).
HttpAnswer performPost(const std::string& url, const std::string& formBody, const HttpOptions& options,
                       const std::atomic<bool>* abort = nullptr);

}  // namespace eng::net
