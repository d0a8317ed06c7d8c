// The game's entry point: the engine's front-ends (window or headless) run GameApplication. The one
// place that wires the layers together: the application gets the hosts from here.
#include "app/game_application.h"
#include "engine/platform/run_modes.h"
#include "host/game_hosts.h"

int main(int argc, char** argv) {
    return eng::runMain(argc, argv, [] { return std::make_unique<GameApplication>(gameHosts()); });
}
