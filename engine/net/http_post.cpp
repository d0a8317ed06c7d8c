// What every build's HTTP client shares: a POST is a transfer like any other, run by `start`.
#include <utility>

#include "engine/net/http_client.h"

namespace eng::net {

std::unique_ptr<HttpRequest> HttpRequest::postForm(const std::string& url, const std::string& formBody,
                                                   const HttpOptions& options, Handler onAnswer) {
    return start([url, formBody, options](
                     const std::atomic<bool>& abort) { return performPost(url, formBody, options, &abort); },
                 std::move(onAnswer));
}

}  // namespace eng::net
