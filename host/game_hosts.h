// The host activity as the game sees it, on top of the engine's host interface.
//
// Both draw the host's dialogs in the game's own window (host/host_dialogs.h): the exit question
// (its tick ends the game), the shared picture and the network error.
// Headless (runner, tests): the recording host keeps every call for the dump's "host" section,
// answers "isConnected" with the runner's online setting and, like a real share sheet, reports the
// share done one simulated second after "sharePhoto", whose picture it shows as saved.
// In the window: the desktop host copies a shared picture into the user's pictures folder (the
// picture's dialog says whether that worked; the log says where), logs the busy indicator and
// answers "isConnected" from the desktop's routing table.
// Both answer the advertising methods of the host's networks with the stand-in networks
// (host/stand_in_ads.h).
#pragma once

#include <nlohmann/json.hpp>

#include <string>

#include "app/game_application.h"
#include "engine/platform/host.h"

class GameRecordingHost : public eng::Host {
  public:
    static constexpr double kShareDoneDelay = 1.0;  // simulated seconds
    nlohmann::json call(const std::string& method, const nlohmann::json& args) override;
};

class GameDesktopHost : public eng::DesktopHost {
  public:
    nlohmann::json call(const std::string& method, const nlohmann::json& args) override;
};

// Installs the host that fits the run (headless or window), keeping the online setting.
void installGameHost();
// What the application is given of the hosts: the host above, and the dump's "host", "ads" and
// "dialogs" sections. The entry point (and the tests that launch the game) hand it to GameApplication.
GameApplication::Hosts gameHosts();
// The dump's "host" section: every host call in order.
nlohmann::json gameHostJson();

// Where the desktop host puts shared pictures: $XDG_PICTURES_DIR, else ~/Pictures, else the
// writable folder.
std::string desktopPicturesFolder();
// Copies `file` into `folder` under a name not yet taken there; the new path, or "" on failure.
std::string copyIntoFolder(const std::string& file, const std::string& folder);
// Whether the routing table (/proc/net/route format) has a default route on a real interface.
bool hasDefaultRoute(const std::string& routeTable);
