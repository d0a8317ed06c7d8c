// The hosts of the WebAssembly build, in place of game_hosts.cpp, whose desktop host shows its
// questions in the desktop's message boxes. Under Node only the headless runner runs, with the
// recording host; the browser page's host is to come.
#include "engine/core/stage.h"
#include "engine/platform/application.h"
#include "host/ad_network.h"
#include "host/comman_bridge.h"
#include "host/game_hosts.h"
#include "host/stand_in_ads.h"

namespace {

// Runs `fn` on the main thread once the stage clock reaches `due` (simulated time).
void runAt(double due, std::function<void()> fn) {
    eng::Stage::shared().tasks().post([due, fn = std::move(fn)]() mutable {
        if (eng::Stage::shared().time() + 1e-9 >= due) {
            fn();
        } else {
            runAt(due, std::move(fn));
        }
    });
}

}  // namespace

nlohmann::json GameRecordingHost::call(const std::string& method, const nlohmann::json& args) {
    eng::Host::call(method, args);
    if (method == "isConnected") return isConnected();
    if (method == "sharePhoto") {
        runAt(eng::Stage::shared().time() + kShareDoneDelay, [] { AppActivity::saveShareCallback(); });
        return nullptr;
    }
    if (auto answer = StandInAds::current().hostCall(method)) return *answer;
    return nullptr;
}

void installGameHost() {
    auto host = std::make_unique<GameRecordingHost>();
    host->setOnline(eng::runOptions().online);
    eng::Host::install(std::move(host));
    eng::Stage::shared().setURLOpener(
        [](const std::string& url) { return eng::Host::shared().openURL(url); });
}

nlohmann::json gameHostJson() {
    return eng::Host::shared().toJson();
}

GameApplication::Hosts gameHosts() {
    GameApplication::Hosts hosts;
    hosts.install = installGameHost;
    hosts.dumpSections = {
        {"host", gameHostJson},
        {"ads", [] { return AdNetwork::getInstance()->toJson(); }},
    };
    return hosts;
}
