#pragma once
// HTTPS requests on a worker thread, their answer handed to the main thread.
//
// - Only https addresses are used, and the server's certificate is always verified (against the
//   system's authorities, or against `caFile` when one is given). Redirects are not followed.
// - A connect timeout and a total timeout end a request that hangs; a body beyond `maxBody` bytes
//   ends it too and is refused (`tooLarge`), so no server can fill the memory.
// - The answer (`HttpAnswer`) runs on the main thread through the stage's task queue, once, unless
//   the request was dropped first. Dropping a request (destroying it) aborts the transfer and
//   waits for the worker; its answer never runs.
// - Nothing here throws, and nothing is logged but the address and the reason of a failure.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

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

class HttpRequest {
  public:
    using Handler = std::function<void(const HttpAnswer&)>;

    // Starts a POST of `formBody` (application/x-www-form-urlencoded) to `url`.
    static std::unique_ptr<HttpRequest> postForm(const std::string& url, const std::string& formBody,
                                                 const HttpOptions& options, Handler onAnswer);
    ~HttpRequest();
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    // True once the answer has run on the main thread.
    bool answered() const { return shared_->answered; }

  private:
    struct Shared {
        std::atomic<bool> dropped{false};
        bool answered = false;  // main thread only
        Handler onAnswer;       // main thread only
    };
    HttpRequest() = default;

    std::shared_ptr<Shared> shared_;
    std::thread worker_;
};

// The transfer itself, on the calling thread (the worker's body; also usable from tests).
HttpAnswer performPost(const std::string& url, const std::string& formBody, const HttpOptions& options,
                       const std::atomic<bool>* abort = nullptr);

}  // namespace eng::net
