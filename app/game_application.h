// The application object: created once, told by the front-end when launching has finished and when
// the app goes to the background and comes back.
//
// Launch: fits the design space to the window (app/screen_fit.h), prepares the saved state, restores
// the music and sound switches and runs the splash screen. The switches act through the volumes:
// scenes always start their effects, a switched-off channel plays at volume 0.
//
// The host activity belongs to a layer above this one: the entry point hands it in (`Hosts`).
#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/platform/application.h"

class GameApplication : public eng::Application {
  public:
    // What launching needs from the hosts, given by the entry point.
    struct Hosts {
        // Installs the host activity that fits the run (and the way links are opened).
        std::function<void()> install;
        // The hosts' sections of the runner's dump, by name.
        std::vector<std::pair<std::string, std::function<nlohmann::json()>>> dumpSections;
    };

    // Without hosts the front-end's own host stays (a benchmark that needs no host answers).
    GameApplication() = default;
    explicit GameApplication(Hosts hosts);

    bool applicationDidFinishLaunching() override;
    // Stops the frame loop; both volumes to 0.
    void applicationDidEnterBackground() override;
    // Restarts the frame loop; the volumes the switches set come back.
    void applicationWillEnterForeground() override;
    // The design space fitted again to the new window, a banner keeping its share of the height.
    void applicationDidChangeFrameSize() override;

    // `isMusicOn` := on != 0, saved under "isMusicOn"; music volume 0.1 or 0.
    static void setMusicStatus(float on);
    // `isSoundOn` := on != 0, saved under "isSoundOn"; effects volume 0.5 or 0.
    static void setSoundStatus(float on);
    // Starts the background music "bg_sound.mp3" (looping) unless music is already playing: a
    // switch turned on must be heard even if the music was never started.
    static void playMusicIfSilent();

    // The volumes of a host "volume on" callback and of a return to the foreground: those the
    // switches set (music 0.1 and effects 0.5) while music is on; nothing otherwise.
    static void restoreVolumes();
    static void muteVolumes();
    // Something covers the whole game (a full-screen advertisement): both volumes stay 0, whatever
    // sets them meanwhile (a switch, a screen built behind it, the host, the foreground); uncovered,
    // the switches' volumes come back. Reset at launch.
    static void setCovered(bool covered);
    static bool isCovered();

  private:
    Hosts hosts_;
};
