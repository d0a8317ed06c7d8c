#pragma once
// Records play in the window as a runner script that replays it headless, frame for frame.
//
// - The script starts with the saved state the run started from (`store` lines, none for a fresh
//   folder) and a `launch` line with the window size and seed; then every touch phase, back key and
//   trip to the background in design points, with the frames between them as waits.
// - Frames are the stage steps the window ran, not seconds: a window that drops frames under load
//   replays the frames it did run.
// - Input the window hands over between two steps is delivered, headless, at the start of the
//   next one: the same moment for the game.
// - Every line goes to the file as it is made, so a crash or a kill leaves a script that replays
//   up to its last event: the frame that delivers an event is written as soon as it has run (a wait
//   of its own); longer waits are written when the next event comes, or by `finish`.

#include <cstdint>
#include <string>

#include "engine/core/geometry.h"
#include "engine/platform/application.h"
#include "engine/platform/script_writer.h"

namespace eng {

class Recorder {
  public:
    Recorder() = default;
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // Opens (and empties) the file; false with the reason when it cannot be written.
    bool open(const std::string& file, std::string* error);
    bool isOpen() const { return fd_ >= 0; }
    // The starting conditions: the run's options and the saved state in the store as it is now,
    // before the application launches.
    void begin(const RunOptions& options);

    void stepped();
    uint64_t frame() const { return frame_; }
    // Touches in world points of the running scene, kept as design points.
    void down(Vec2 world);
    void move(Vec2 world);
    void up(Vec2 world);
    void back();
    void background();
    void foreground();
    // A dump and a screenshot the tester asked for at this frame (file names as the replay writes them).
    void mark(const std::string& dumpFile, const std::string& shotFile);
    // Writes the wait up to the last frame and closes the file.
    void finish();

  private:
    void catchUp();
    void flush();

    ScriptWriter scriptWriter_;
    std::string file_;
    int fd_ = -1;
    size_t flushed_ = 0;       // bytes of the script writer's text already in the file
    uint64_t frame_ = 0;       // stage steps since launch
    uint64_t noted_ = 0;       // the frame the script has reached
    bool delivering_ = false;  // an event waits for the frame that hands it to the game
};

}  // namespace eng
