// The WebAssembly build's HTTP client: a stand-in with no network and no threads. Every request is
// answered at once, as failed, through the stage's task queue, so the game takes the same path as
// when a server cannot be reached.
#include <utility>

#include "engine/core/stage.h"
#include "engine/net/http_client.h"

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
