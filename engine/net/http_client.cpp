#include "engine/net/http_client.h"

#include <curl/curl.h>

#include <cmath>
#include <mutex>

#include "engine/core/stage.h"

namespace eng::net {

namespace {

void initCurlOnce() {
    // libcurl's global set-up is not thread-safe: done once, before any worker starts.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
    std::string* body;
    size_t maxBody;
    bool tooLarge = false;
    const std::atomic<bool>* abort;
};

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (t->body->size() + n > t->maxBody) {
        t->tooLarge = true;
        return 0;  // ends the transfer
    }
    t->body->append(data, n);
    return n;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    return t->abort && t->abort->load() ? 1 : 0;
}

long toMilliseconds(double seconds) {
    if (!(seconds > 0)) return 1;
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
    CURL* curl = curl_easy_init();
    if (!curl) {
        answer.error = "cannot start a transfer";
        return answer;
    }
    Transfer transfer{&answer.body, options.maxBody, false, abort};
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!options.caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, options.caFile.c_str());
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, formBody.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(formBody.size()));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, toMilliseconds(options.connectTimeout));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, toMilliseconds(options.totalTimeout));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // timeouts without signals: we are on a worker
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);

    const CURLcode rc = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
    curl_easy_cleanup(curl);
    if (transfer.tooLarge) {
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

std::unique_ptr<HttpRequest> HttpRequest::postForm(const std::string& url, const std::string& formBody,
                                                   const HttpOptions& options, Handler onAnswer) {
    initCurlOnce();
    std::unique_ptr<HttpRequest> request(new HttpRequest());
    request->shared_ = std::make_shared<Shared>();
    request->shared_->onAnswer = std::move(onAnswer);
    std::shared_ptr<Shared> shared = request->shared_;
    request->worker_ = std::thread([shared, url, formBody, options] {
        HttpAnswer answer = performPost(url, formBody, options, &shared->dropped);
        if (shared->dropped) return;
        Stage::shared().tasks().post([shared, answer = std::move(answer)] {
            // The request may have been dropped since the answer was posted.
            if (shared->dropped || shared->answered) return;
            shared->answered = true;
            if (shared->onAnswer) shared->onAnswer(answer);
        });
    });
    return request;
}

HttpRequest::~HttpRequest() {
    if (shared_) shared_->dropped = true;
    if (worker_.joinable()) worker_.join();
}

}  // namespace eng::net
