#include "host/game_hosts.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/log.h"
#include "engine/core/stage.h"
#include "engine/platform/application.h"
#include "host/ad_network.h"
#include "host/comman_bridge.h"
#include "host/host_dialogs.h"
#include "host/stand_in_ads.h"

namespace fs = std::filesystem;

namespace {

// Runs `fn` on the main thread once the stage clock reaches `due` (simulated time).
void runAt(double due, std::function<void()> fn) {
    // The task checks the clock when it runs and posts itself again while it is too early, moving
    // fn along, hence the mutable lambda. The 1e-9 absorbs rounding in the clock: with due at 3.0,
    // a time of 2.9999999995 already counts.
    eng::Stage::shared().tasks().post([due, fn = std::move(fn)]() mutable {
        if (eng::Stage::shared().time() + 1e-9 >= due) {
            fn();
        } else {
            runAt(due, std::move(fn));
        }
    });
}

// The dialogs both hosts draw in the game's own window; false for any other method.
bool showDialogFor(const std::string& method) {
    if (method == host_method::showExitPop.name) {
        HostDialog::showLeave();
        return true;
    }
    if (method == host_method::showNetworkErrorMessage.name) {
        HostDialog::showNoConnection();
        return true;
    }
    return false;
}

// Missing or non-text arguments give an empty string, which the picture dialog and copyIntoFolder
// both take as no picture.
std::string firstString(const nlohmann::json& args) {
    if (args.is_array() && !args.empty() && args[0].is_string()) return args[0].get<std::string>();
    return {};
}

}  // namespace

nlohmann::json GameRecordingHost::call(const std::string& method, const nlohmann::json& args) {
    // Comes before the early returns, so that the calls answered below are recorded as well.
    eng::Host::call(method, args);
    if (showDialogFor(method)) return nullptr;
    if (method == "isConnected") return isConnected();
    if (method == "sharePhoto") {
        HostDialog::showPicture(firstString(args), true);
        // Waits on the stage clock, not on real time: a share at 2.0 is reported done at 3.0.
        // Until then the callback has not yet cleared isShareRunning.
        runAt(eng::Stage::shared().time() + kShareDoneDelay, [] { AppActivity::saveShareCallback(); });
        return nullptr;
    }
    if (auto answer = StandInAds::current().hostCall(method, args)) return *answer;
    return nullptr;
}

nlohmann::json GameDesktopHost::call(const std::string& method, const nlohmann::json& args) {
    eng::DesktopHost::call(method, args);
    if (showDialogFor(method)) return nullptr;
    if (method == "showLoadingBar") {
        eng::log::info("host: preparing the picture to share...");
        return nullptr;
    }
    if (method == "sharePhoto") {
        const std::string shared = firstString(args);
        // On success the picture has already been handed over, so no copy goes to the pictures
        // folder and the dialog shows it as saved.
        if (eng::sharePicture(shared)) {
            eng::log::info("host: the picture was handed to the browser");
            HostDialog::showPicture(shared, true);
            AppActivity::saveShareCallback();
            return nullptr;
        }
        const std::string copy = copyIntoFolder(shared, desktopPicturesFolder());
        if (copy.empty()) {
            eng::log::warn("host: the picture could not be saved");
        } else {
            eng::log::info("host: the picture was saved as %s", copy.c_str());
        }
        HostDialog::showPicture(shared, !copy.empty());
        // Reported after a failed copy too, because the callback clears isShareRunning; without it
        // the share would still count as running.
        AppActivity::saveShareCallback();
        return nullptr;
    }
    if (method == "isConnected") {
        // If the table cannot be read, the text stays empty, hasDefaultRoute finds nothing in it
        // and the answer is false.
        std::ifstream in("/proc/net/route");
        std::stringstream text;
        text << in.rdbuf();
        return hasDefaultRoute(text.str());
    }
    if (auto answer = StandInAds::current().hostCall(method, args)) return *answer;
    return nullptr;
}

void installGameHost() {
    const eng::RunOptions& options = eng::runOptions();
    std::unique_ptr<eng::Host> host;
    if (options.headless) {
        host = std::make_unique<GameRecordingHost>();
    } else {
        host = std::make_unique<GameDesktopHost>();
    }
    // Must come before install, which takes the host over and leaves this pointer empty.
    host->setOnline(options.online);
    eng::Host::install(std::move(host));
    // Looks the host up for each link instead of holding a pointer, so links go to whichever host
    // is installed at that moment.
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
        {"dialogs", [] { return OverlayDialog::toJson(); }},
    };
    return hosts;
}

std::string desktopPicturesFolder() {
    // A variable that is set but empty counts as unset, here and for HOME below.
    if (const char* xdg = std::getenv("XDG_PICTURES_DIR"); xdg && *xdg) return xdg;
    if (const char* home = std::getenv("HOME"); home && *home) {
        const fs::path pictures = fs::path(home) / "Pictures";
        std::error_code ec;
        // A folder that already exists is no error, so ec is set only when ~/Pictures cannot be
        // used; the writable folder then takes its place.
        fs::create_directories(pictures, ec);
        if (!ec) return pictures.string();
    }
    return eng::Stage::shared().writablePath();
}

std::string copyIntoFolder(const std::string& file, const std::string& folder) {
    std::error_code ec;
    if (file.empty() || folder.empty() || !fs::is_regular_file(file, ec)) return {};
    const fs::path source(file);
    const std::string stem = "Whirligo_" + source.stem().string();
    const std::string ext = source.extension().string();
    fs::path target = fs::path(folder) / (stem + ext);
    // For photo.png the names tried are Whirligo_photo.png, Whirligo_photo_2.png,
    // Whirligo_photo_3.png and so on, ending at _9999.
    for (int n = 2; fs::exists(target, ec) && n < 10000; ++n) {
        target = fs::path(folder) / (stem + "_" + std::to_string(n) + ext);
    }
    // With the none option an existing target is an error, not overwritten. That also covers the
    // case where the last name tried was taken: the result is then empty.
    fs::copy_file(source, target, fs::copy_options::none, ec);
    if (ec) {
        eng::log::warn("host: cannot copy %s to %s: %s", file.c_str(), target.string().c_str(),
                       ec.message().c_str());
        return {};
    }
    return target.string();
}

bool hasDefaultRoute(const std::string& routeTable) {
    std::istringstream lines(routeTable);
    std::string line;
    std::getline(lines, line);  // column titles
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string iface, destination;
        // Lines with fewer than two fields are skipped. "eth0 00000000" is a default route and
        // ends the search; "eth0 0000A8C0" leads to one network only and does not count.
        if (!(fields >> iface >> destination)) continue;
        if (iface != "lo" && destination == "00000000") return true;
    }
    return false;
}
