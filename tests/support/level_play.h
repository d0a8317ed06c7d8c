// What every level's play helper does with the finger and the clock, on a runner of the game:
// touches at design points (each phase delivered in a frame of its own), carries, waits, and the
// running scene's nodes. The level groups' helpers (workshop_play.h, trophy_play.h, ...) build on it.
#pragma once

#include <functional>
#include <string>

#include "engine/core/geometry.h"
#include "engine/core/node.h"
#include "engine/core/stage.h"

namespace eng {
class Headless;
}

class LevelPlay {
  public:
    // A carried object sits this far above the finger.
    static constexpr eng::Vec2 kCarry{0, 50};

    explicit LevelPlay(eng::Headless& runner) : runner_(runner) {}

    // The running scene's own layer, as its class (null if it is another class).
    template <class T>
    static T* running() {
        eng::Scene* scene = eng::Stage::shared().runningScene();
        if (!scene || scene->children().empty()) return nullptr;
        return dynamic_cast<T*>(scene->children().front().get());
    }
    // The class of the running scene's own layer ("" for none).
    static std::string runningClass();
    // The first node of the running scene (depth first) that matches, or null.
    static eng::Node* find(const std::function<bool(const eng::Node&)>& match);
    // The first node of the running scene (depth first) with that name; a failure if there is none.
    static eng::Node* named(const std::string& name);
    // The first node of the running scene (depth first) showing that picture, or null.
    static eng::Node* showing(const std::string& picture);
    // The design point at the centre of a node's box.
    eng::Vec2 centre(const eng::Node* node) const;

    void wait(double seconds);
    // Frames until `ready` holds, for at most `seconds`; false if it never did.
    bool waitUntil(const std::function<bool()>& ready, double seconds);
    void tapAt(eng::Vec2 design);
    // A tap on the centre of a node's box; a failure if there is no node.
    void tapNode(const eng::Node* node);
    void down(eng::Vec2 design);
    void move(eng::Vec2 design);
    void up(eng::Vec2 design);
    // Picks up what lies at `from` and brings it, in one move, over `target` (the glow's place),
    // where the drop happens on that move; `offset` is how far the object rides above the finger.
    void carry(eng::Vec2 from, eng::Vec2 target, eng::Vec2 offset = kCarry);

  protected:
    eng::Headless& runner_;
};
