#pragma once
// What every front-end does around a run of the game, whatever shows it: the engine's services put
// in place before the application starts, the application started, the game's frames stepped, the
// run ended, and the dump of the running state. The window and the headless runner each build on
// it alone, never on each other.

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>

#include "engine/platform/application.h"

namespace eng {

class Audio;
class Host;

using ApplicationFactory = std::function<std::unique_ptr<Application>()>;

// Prepares the engine for a run, before the application starts: stage reset with the frame size
// of the window, the store in the data folder (in memory when it is empty), the sound engine on
// the stage's clock (the recording one if null), the host (a recording one if null) answering the
// online option, the links through the host, the random numbers seeded. False with the reason when
// the data folder cannot be made.
bool prepareRun(const RunOptions& options, std::unique_ptr<Audio> audio, std::unique_ptr<Host> host,
                std::string* error);
// Makes the application into `app` and has it finish launching. False with the reason when there is
// none or it declines; what it made stays in `app` until the run ends, so its scenes go first.
bool startApplication(const ApplicationFactory& factory, std::unique_ptr<Application>& app,
                      std::string* error);
// One frame of the game: the stage steps, then saves that could not be written are tried again.
void stepStage();
// Ends the run: the scenes, then the application that made them; then fresh services (store in
// memory, recording sound and host) go back in place.
void endRun(std::unique_ptr<Application> app = nullptr);

// The runner's dump of the running state: "scene", "time", "frame", "globals", "layout", "store",
// "audio", "host", "tree", plus any other section the game registered with the stage.
nlohmann::json dumpState();
// Writes a JSON document; false (with the reason in `error`) when the file cannot be written.
bool writeJsonFile(const std::string& file, const nlohmann::json& json, std::string* error);
// The same at `name`, a relative path below `folder` (the current folder when empty) that no link
// leads out of (see openBeneath).
bool writeJsonFileBeneath(const std::string& folder, const std::string& name, const nlohmann::json& json,
                          std::string* error);

}  // namespace eng
