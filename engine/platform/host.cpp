#include "engine/platform/host.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/stage.h"

extern char** environ;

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
    log::info("host: %s %s", method.c_str(),
              args.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
    return Host::call(method, args);
}

bool DesktopHost::openURL(const std::string& url) {
    Host::openURL(url);
    log::info("host: opening %s", url.c_str());
    // Only web and mail links reach the desktop's opener; anything else could start a local program.
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0 && url.rfind("mailto:", 0) != 0) {
        log::warn("host: not opening a link that is not a web or mail address: %s", url.c_str());
        return false;
    }
    return spawnDetached({"xdg-open", url});
}

bool spawnDetached(const std::vector<std::string>& argv) {
    if (argv.empty()) return false;
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
    if (rc != 0) {
        log::warn("could not start %s: %s", args[0], std::strerror(rc));
        return false;
    }
    // Collect openers that have finished without blocking the frame loop.
    static std::vector<pid_t> started;
    started.push_back(pid);
    std::erase_if(started, [](pid_t p) { return waitpid(p, nullptr, WNOHANG) != 0; });
    return true;
}

}  // namespace eng
