// The WebAssembly build's HTTP client, without threads. In the page a POST goes through the
// browser's fetch, its answer handed over on a later frame like the desktop's; under Node (no
// fetch) every request is answered at once, as failed, through the stage's task queue, so the game
// takes the same path as when a server cannot be reached.
#include <emscripten.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <utility>

#include "engine/core/stage.h"
#include "engine/net/http_client.h"

extern "C" void wg_http_answered(int ticket, int status, const char* body, int tooLarge, const char* error);

// clang-format off
EM_JS(int, wg_http_can_fetch, (), { return typeof document !== "undefined" && typeof fetch === "function" ? 1 : 0; });

EM_JS(void, wg_http_post, (int ticket, const char* url, const char* body, double seconds, int maxBody), {
  var answer = function(status, text, tooLarge, error) {
    var t = allocateUTF8(text), e = allocateUTF8(error);
    Module["_wg_http_answered"](ticket, status, t, tooLarge, e);
    _free(t); _free(e);
  };
  var abort = new AbortController();
  var timer = setTimeout(function() { abort.abort(); }, seconds * 1000);
  fetch(UTF8ToString(url), {method: "POST", body: UTF8ToString(body), redirect: "manual", signal: abort.signal,
                            headers: {"Content-Type": "application/x-www-form-urlencoded"}})
    .then(function(r) { return r.text().then(function(text) {
      clearTimeout(timer);
      if (text.length > maxBody) answer(r.status, "", 1, "the answer is too large"); else answer(r.status, text, 0, "");
    }); })
    .catch(function(e) { clearTimeout(timer); answer(0, "", 0, String(e && e.message || e)); });
});
// clang-format on

namespace eng::net {

struct RequestState {
    bool dropped = false;
    bool answered = false;
    HttpRequest::Handler onAnswer;
};

HttpAnswer performPost(const std::string& url, const std::string&, const HttpOptions&,
                       const std::atomic<bool>*) {
    HttpAnswer answer;
    answer.error = url.rfind("https://", 0) != 0 ? "not an https address" : "this build has no network";
    return answer;
}

namespace {
// Requests waiting for the browser's answer, by ticket.
std::map<int, std::shared_ptr<RequestState>>& fetching() {
    static std::map<int, std::shared_ptr<RequestState>> requests;
    return requests;
}
}  // namespace

std::unique_ptr<HttpRequest> HttpRequest::postForm(const std::string& url, const std::string& formBody,
                                                   const HttpOptions& options, Handler onAnswer) {
    if (url.rfind("https://", 0) == 0 && wg_http_can_fetch()) {
        static int lastTicket = 0;
        auto state = std::make_shared<RequestState>();
        state->onAnswer = std::move(onAnswer);
        std::unique_ptr<HttpRequest> request(new HttpRequest());
        request->state_ = state;
        fetching()[++lastTicket] = state;
        wg_http_post(lastTicket, url.c_str(), formBody.c_str(), options.totalTimeout,
                     static_cast<int>(options.maxBody));
        return request;
    }
    return start([url, formBody, options](
                     const std::atomic<bool>& abort) { return performPost(url, formBody, options, &abort); },
                 std::move(onAnswer));
}

std::unique_ptr<HttpRequest> HttpRequest::start(Transfer transfer, Handler onAnswer) {
    auto state = std::make_shared<RequestState>();
    state->onAnswer = std::move(onAnswer);
    std::unique_ptr<HttpRequest> request(new HttpRequest());
    request->state_ = state;
    // No worker to run it on: the transfer runs here, and its answer still waits for the next frame.
    const std::atomic<bool> abort{false};
    HttpAnswer answer = transfer(abort);
    Stage::shared().tasks().post([state, answer = std::move(answer)] {
        if (state->dropped || state->answered) return;
        state->answered = true;
        if (state->onAnswer) state->onAnswer(answer);
    });
    return request;
}

HttpRequest::~HttpRequest() {
    state_->dropped = true;
    std::exchange(state_->onAnswer, nullptr);
}

bool HttpRequest::answered() const {
    return state_->answered;
}

bool endTransfers(double) {
    return true;
}

size_t transfersUnderWay() {
    return 0;
}

}  // namespace eng::net

extern "C" EMSCRIPTEN_KEEPALIVE void wg_http_answered(int ticket, int status, const char* body, int tooLarge,
                                                      const char* error) {
    auto found = eng::net::fetching().find(ticket);
    if (found == eng::net::fetching().end()) return;
    auto state = found->second;
    eng::net::fetching().erase(found);
    eng::net::HttpAnswer answer;
    answer.status = status;
    answer.completed = status != 0 && !tooLarge;
    answer.body = body;
    answer.tooLarge = tooLarge != 0;
    answer.error = error;
    eng::Stage::shared().tasks().post([state, answer = std::move(answer)] {
        if (state->dropped || state->answered) return;
        state->answered = true;
        if (state->onAnswer) state->onAnswer(answer);
    });
}
