/*
 * Keeps a timed list of what the game asks of its host and gives the stock answers. The game
 * reaches one shared host; a front-end may swap in the desktop one, which adds logging and link
 * opening around the base class's record, so both leave the same kind of list for the dump.
 */
#include "engine/platform/host.h"

#include <vector>

#include "engine/core/log.h"
#include "engine/core/stage.h"

namespace eng {

namespace {
std::unique_ptr<Host>& sharedHost() {
    static std::unique_ptr<Host> host = std::make_unique<Host>();
    return host;
}
}  // namespace

Host& Host::shared() {
    return *sharedHost();
}

void Host::install(std::unique_ptr<Host> host) {
    // The old host is destroyed here with its calls, so a reference from shared() must not be kept
    // across an install.
    sharedHost() = host ? std::move(host) : std::make_unique<Host>();
}

void Host::record(const std::string& method, const nlohmann::json& args) {
    calls_.push_back({Stage::shared().time(), method, args.is_null() ? nlohmann::json::array() : args});
}

nlohmann::json Host::call(const std::string& method, const nlohmann::json& args) {
    record(method, args);
    return nullptr;
}

bool Host::openURL(const std::string& url) {
    record("openURL", nlohmann::json::array({url}));
    return true;
}

nlohmann::json Host::toJson() const {
    auto out = nlohmann::json::array();
    for (auto& c : calls_) out.push_back({{"time", c.time}, {"call", c.call}, {"args", c.args}});
    return out;
}

nlohmann::json DesktopHost::call(const std::string& method, const nlohmann::json& args) {
    // The replace handler keeps bad UTF-8 in an argument from making dump throw.
    log::info("host: %s %s", method.c_str(),
              args.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
    return Host::call(method, args);
}

bool DesktopHost::openURL(const std::string& url) {
    // Kept before the check below, so a refused link is in the calls too.
    Host::openURL(url);
    log::info("host: opening %s", url.c_str());
    // Only web and mail links reach the desktop's opener; anything else could start a local program.
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0 && url.rfind("mailto:", 0) != 0) {
        log::warn("host: not opening a link that is not a web or mail address: %s", url.c_str());
        return false;
    }
    return spawnDetached({"xdg-open", url});
}

}  // namespace eng
