#include "engine/net/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/files.h"
#include "engine/core/stage.h"

namespace eng::net {

struct RequestState {
    std::atomic<bool> abort{false};
    bool dropped = false;           // written on the main thread under the flights' lock; no answer after it
    bool answered = false;          // main thread only
    HttpRequest::Handler onAnswer;  // main thread only
    TaskQueue* tasks = nullptr;
    TaskQueue::Ticket ticket = 0;  // an answer arriving after the stage's reset is dropped
};

namespace {

// The requests whose worker has not finished its transfer. Never destroyed: a worker still running
// when the program ends reaches it last.
struct Flights {
    std::mutex mutex;
    std::condition_variable ended;
    std::vector<std::shared_ptr<RequestState>> underWay;
};

Flights& flights() {
    static Flights* f = new Flights;
    return *f;
}

void initCurlOnce() {
    // libcurl's global set-up is not thread-safe: done once, before any worker starts.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void endTransfersAtExit() {
    endTransfers(kExitWait);
}

void prepareWorkers() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Registered after the TLS library's own clean-up, so that it runs before it.
        initCurlOnce();
        std::atexit(endTransfersAtExit);
    });
}

void runWorker(std::shared_ptr<RequestState> state, HttpRequest::Transfer transfer) {
    HttpAnswer answer = transfer(state->abort);
    transfer = nullptr;  // what it holds goes here, not with whoever lets go of the request last
    Flights& f = flights();
    std::lock_guard lock(f.mutex);
    // Handed over under the lock: once a request is dropped, its worker no longer reaches the stage.
    if (!state->dropped) {
        state->tasks->post(state->ticket, [state, answer = std::move(answer)] {
            // The request may have been dropped since the answer was posted.
            if (state->dropped || state->answered) return;
            state->answered = true;
            if (state->onAnswer) state->onAnswer(answer);
        });
    }
    f.underWay.erase(std::find(f.underWay.begin(), f.underWay.end(), state));
    f.ended.notify_all();
}

struct BodySink {
    std::string* body;
    size_t maxBody;
    bool tooLarge = false;
    const std::atomic<bool>* abort;
};

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<BodySink*>(user);
    const size_t n = size * count;
    if (t->body->size() + n > t->maxBody) {
        t->tooLarge = true;
        return 0;  // ends the transfer
    }
    t->body->append(data, n);
    return n;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<BodySink*>(user);
    return t->abort && t->abort->load() ? 1 : 0;
}

long toMilliseconds(double seconds) {
    // Written as a negated test so that NaN lands here too. The result is 1 and not 0, because
    // libcurl reads a 0 timeout as "use the default", which for the total time means no limit.
    if (!(seconds > 0)) return 1;
    // Rounds up, so 0.0004 s becomes 1 ms and not 0. The cap of one hour, 3600000 ms, fits a
    // 32-bit long.
    return seconds > 3600 ? 3600L * 1000 : static_cast<long>(std::ceil(seconds * 1000));
}

}  // namespace

HttpAnswer performPost(const std::string& url, const std::string& formBody, const HttpOptions& options,
                       const std::atomic<bool>* abort) {
    initCurlOnce();
    HttpAnswer answer;
    if (url.rfind("https://", 0) != 0) {
        answer.error = "not an https address";
        return answer;
    }
    // Read here, never by the TLS library: it would open a FIFO and wait for a writer for ever.
    std::string authorities;
    if (!options.caFile.empty()) {
        std::string why;
        if (!readRegularFile(options.caFile, kMaxCaFile, authorities, &why)) {
            answer.error = "the authorities file \"" + options.caFile + "\" is " + why;
            return answer;
        }
    }
    CURL* curl = curl_easy_init();
    if (!curl) {
        answer.error = "cannot start a transfer";
        return answer;
    }
    BodySink sink{&answer.body, options.maxBody, false, abort};
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_blob caBlob{authorities.data(), authorities.size(), CURL_BLOB_COPY};
    if (!options.caFile.empty()) {
        curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &caBlob);
        curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);  // the system's folder would be trusted too
    }
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, formBody.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(formBody.size()));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, toMilliseconds(options.connectTimeout));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, toMilliseconds(options.totalTimeout));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // timeouts without signals: we are on a worker
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &sink);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);

    const CURLcode rc = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
    curl_easy_cleanup(curl);
    if (sink.tooLarge) {
        answer.tooLarge = true;
        answer.body.clear();
        answer.error = "the answer is larger than " + std::to_string(options.maxBody) + " bytes";
    } else if (rc != CURLE_OK) {
        answer.body.clear();
        answer.error = errorText[0] ? errorText : curl_easy_strerror(rc);
    } else {
        answer.completed = true;
    }
    return answer;
}

std::unique_ptr<HttpRequest> HttpRequest::start(Transfer transfer, Handler onAnswer) {
    auto state = std::make_shared<RequestState>();
    state->onAnswer = std::move(onAnswer);
    // The stage is made before the exit hook is registered, so it outlives the hook.
    state->tasks = &Stage::shared().tasks();
    state->ticket = state->tasks->ticket();
    prepareWorkers();
    std::unique_ptr<HttpRequest> request(new HttpRequest());
    request->state_ = state;
    Flights& f = flights();
    {
        std::lock_guard lock(f.mutex);
        f.underWay.push_back(state);
    }
    try {
        std::thread(runWorker, state, std::move(transfer)).detach();
    } catch (const std::system_error& e) {
        runWorker(state, [why = std::string(e.what())](const std::atomic<bool>&) {
            HttpAnswer answer;
            answer.error = "cannot start a worker (" + why + ")";
            return answer;
        });
    }
    return request;
}

HttpRequest::~HttpRequest() {
    {
        std::lock_guard lock(flights().mutex);
        state_->dropped = true;
        state_->abort = true;
    }
    // What the handler holds is let go of here, on the main thread, whatever the worker is doing.
    std::exchange(state_->onAnswer, nullptr);
}

bool HttpRequest::answered() const {
    return state_->answered;
}

bool endTransfers(double seconds) {
    Flights& f = flights();
    std::unique_lock lock(f.mutex);
    for (const auto& state : f.underWay) {
        state->dropped = true;
        state->abort = true;
    }
    return f.ended.wait_for(lock, std::chrono::duration<double>(std::max(seconds, 0.0)),
                            [&] { return f.underWay.empty(); });
}

size_t transfersUnderWay() {
    Flights& f = flights();
    std::lock_guard lock(f.mutex);
    return f.underWay.size();
}

}  // namespace eng::net
