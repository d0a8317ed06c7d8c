// The grown-ups' gate before anything that leaves the game: the store, mail, the maker's other
// apps, sharing a picture. In pictures, with no word to read: a grown-up beside a crossed-out
// child, and a locked button that opens only when held down for three seconds while a ring fills
// around it (a hand shows the press). Letting go or sliding off early empties the ring, with a low
// sound and a shake: taps and quick drags never get through, and a grown-up is through in seconds.
// The cross or the back key closes the gate and nothing happens.
//
// Drawn above every scene (OverlayDialog): while it is up it takes every touch and the back key.
#pragma once

#include <functional>
#include <memory>

#include "engine/core/node.h"
#include "host/overlay_dialog.h"

namespace eng {
class ProgressTimer;
}

class ParentalGate : public OverlayDialog {
  public:
    static constexpr const char* kClassName = "ParentalGate";
    static constexpr float kHoldSeconds = 3.0f;
    static constexpr int kZ = 7000;  // above every other dialog

    // Shows the gate; once a grown-up has held the button, the gate goes and `passed` runs. With an
    // owner, the gate closes unpassed if the owner leaves the stage first (its scene replaced),
    // and `passed` never runs. While a gate is up, another request is turned down (null).
    static ParentalGate* ask(std::function<void()> passed, const eng::Node* owner = nullptr);
    static ParentalGate* current();

    const char* className() const override { return kClassName; }
    eng::Node* holdButton() const { return hold_; }
    eng::Node* closeButton() const { return close_; }
    eng::ProgressTimer* ring() const { return ring_; }
    bool isHeld() const { return holdSerial_ != 0; }

    ParentalGate(std::function<void()> passed, const eng::Node* owner);

  protected:
    void touchBegan(const eng::Touch& touch) override;
    void touchMoved(const eng::Touch& touch) override;
    void touchEnded(const eng::Touch& touch) override;

  private:
    void build();
    void startHold(const eng::Touch& touch);
    void letGo();
    void pass();
    void watch();

    std::function<void()> passed_;
    eng::NodeHandle owner_;
    bool hasOwner_ = false;
    unsigned holdSerial_ = 0;  // the touch holding the button, 0 for none
    eng::Node* hold_ = nullptr;
    eng::Node* close_ = nullptr;
    eng::Node* hand_ = nullptr;
    eng::ProgressTimer* ring_ = nullptr;
};
