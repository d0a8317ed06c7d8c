#pragma once
// Rubbing patches away: a set of pictures (dust, puddles, dirt on a trophy) that a dragged tool
// wears off. Every touch-moved event in which the tool's box meets a patch's box lowers that
// patch's opacity by one step (5: 51 events from 255 to 0), however far the finger went, and lowers
// every patch it meets in that event. A patch that reaches 0 bursts into particles and is parked in
// the same event, and the event that clears the last patch reports the set clean, so nothing waits
// for a rub on an invisible spot.
//
// Each patch has its own hint layer (patch k glows on layer k while the tool is held); several
// sets may share the same hint layers, patch k of each set on layer k. The scrubbing sound is gated
// by a node running a delay: a sound starts only while the gate node runs no action, and then the
// node runs the set's gap. Sets sharing a gate node (the scene layer) share the gap, so a long gap
// of one set (a boiling steamer) also keeps the others quiet.
//
//   // the level's tables
//   constexpr Piece kDust[] = {{.name = "dust_1", .picture = "Cleaning_Dust_1.png", .place = {73, 824}},
//                              ...};
//   constexpr RubPatches::Sound kBrushSound{.file = "cleaning_brush.mp3", .gap = 0.75f};
//
//   // set-up: the scene layer gates the sound, the main hint layer bursts, one hint layer a patch
//   dust_ = RubPatches(this, kBrushSound, hint_, patchHints_);
//   for (const Piece& row : kDust) dust_.add(playLayer_, row);
//
//   // touch began on the tool: dust_.showHints();
//   // touch moved:  if (dust_.rub(tool_->boundingBox()) == RubPatches::Rub::Cleared) nextPhase();
//   // touch ended:  dust_.hideHints();
//   // onExit:       dust_.stopSound();   // the back key leaves no scrubbing behind
//
// A scene with several tools keeps one set per tool, each with its own sound, all on the same gate
// node and hint layers. A tool that rubs with a contact point away from the picture passes that
// point's box to `rub`. A looping or long sound (`Sound::loop`, a long `gap`) is stopped with
// `stopSound` when the tool is let go or its set is clean.

#include <vector>

#include "common/object_table.h"
#include "engine/core/geometry.h"

class helper_class;
namespace eng {
class Node;
class Sprite;
}  // namespace eng

class RubPatches {
  public:
    struct Sound {
        const char* file = "";
        float gap = 0.75f;  // seconds the gate node stays busy after the sound starts
        bool loop = false;
    };
    // What one move event did to the set.
    enum class Rub { Missed, Rubbed, Cleared };

    static constexpr int kStep = 5;

    RubPatches() = default;
    // `soundGate` runs the sound's gap; `burst` shows the particles of a cleared patch; patch k
    // glows on `patchHints[k]` (patches beyond the list have no glow).
    RubPatches(eng::Node* soundGate, Sound sound, helper_class* burst, std::vector<helper_class*> patchHints);

    // Adds the row's picture to `parent` as the next patch and returns it.
    eng::Sprite* add(eng::Node* parent, const Piece& row);

    // One touch-moved event with the tool at `toolBox` (in the patches' parent's points).
    Rub rub(const eng::Rect& toolBox);

    // Every patch not yet clean glows at its place on its own hint layer.
    void showHints() const;
    // The hint layers of the set's patches hide their hints.
    void hideHints() const;
    // Stops the last sound the set started (a looping one, or one still playing as the scene ends).
    void stopSound();

    bool clean() const;
    int size() const { return static_cast<int>(patches_.size()); }
    eng::Sprite* patch(int k) const { return patches_.at(static_cast<size_t>(k)); }
    unsigned soundEffect() const { return effect_; }

  private:
    void playGated();
    void clear(int k);
    helper_class* hintFor(int k) const;

    eng::Node* gate_ = nullptr;
    Sound sound_;
    helper_class* burst_ = nullptr;
    std::vector<helper_class*> hints_;
    std::vector<eng::Sprite*> patches_;
    std::vector<eng::Vec2> places_;
    unsigned effect_ = 0;
};
