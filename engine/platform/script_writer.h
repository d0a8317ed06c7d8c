#pragma once
// Runner scripts written by the engine itself (the monkey's failure scripts, recordings of play):
// one command per line in the language `Headless::runScript` reads, so that running the script
// with the same seed on a fresh data folder gives the same frames, touches and keys again.
//
// - Points are written with every digit a float needs, and waits as a number of frames.
// - Consecutive waits are written as one, unless the text is taken in between (a recording written
//   as it goes).

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/geometry.h"
#include "engine/store/store.h"

namespace eng {

class ScriptWriter {
  public:
    void comment(std::string_view text);
    // Appends a script as it is (a prelude the run started with).
    void script(std::string_view text);
    void frames(int n);
    void tap(Vec2 p);
    void drag(Vec2 from, Vec2 to, double seconds);
    void down(Vec2 p);
    void move(Vec2 p);
    void up(Vec2 p);
    void back();
    void background();
    void foreground();
    void start(std::string_view sceneClass);
    // The game starts again with this window size and seed, on the saved state as it then stands.
    void launch(Size window, uint64_t seed);
    void shot(std::string_view file);
    void dump(std::string_view file);
    void relaunch();
    // False (and a comment instead) for a key or value a script line cannot hold: a key with
    // spaces, a string that is empty, has a line break or spaces at its ends.
    bool store(std::string_view key, const StoreValue& value);

    const std::string& text();
    // What is written so far, without a wait still open (safe to read from a crash handler).
    const std::string& written() const { return text_; }
    // Writes the script; false with the reason when the file cannot be written.
    bool save(const std::string& file, std::string* error);

  private:
    void line(std::string text);
    void endWait();

    std::string text_;
    int waiting_ = 0;  // frames not yet written
};

}  // namespace eng
