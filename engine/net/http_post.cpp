// The desktop's POST: a transfer like any other, run by `start`. The browser build has its own,
// through fetch.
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
