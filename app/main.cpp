// The game's entry point: the engine's front-ends (window or headless) run GameApplication.
#include "app/game_application.h"
#include "engine/platform/main_loop.h"

int main(int argc, char** argv) {
    return eng::runMain(argc, argv, [] { return std::make_unique<GameApplication>(); });
}
