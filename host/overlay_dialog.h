// A dialog of the game's own, drawn above every scene in the stage's overlay: it looks and works the
// same in the window, headless and in the browser, and scene changes pass under it.
//
// - While it is up it takes every touch (nothing below acts, the scene's own listeners included)
//   and the back key, which takes the dialog's way back (`onBack`: by default it closes).
// - Like the game's buttons, a dialog acts when a touch begins; one that follows a held finger gets
//   that touch's moves and end too.
// - Every dialog shown and how it ended is kept for the runner's dump ("dialogs").
#pragma once

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <string_view>

#include "engine/core/input.h"
#include "engine/core/node.h"

namespace eng {
class Sprite;
}

class OverlayDialog : public eng::Layer {
  public:
    // Puts the dialog in the overlay at z, under its class name; the pointer stays valid while it is up.
    template <class T>
    static T* show(std::unique_ptr<T> dialog, int z) {
        T* raw = dialog.get();
        putUp(std::move(dialog), z);
        return raw;
    }
    // The dialog of that class that is up, or null.
    static OverlayDialog* find(std::string_view className);
    // True while any dialog is up (a gate, the popup, a host dialog).
    static bool anyUp();
    template <class T>
    static T* find() {
        return static_cast<T*>(find(T::kClassName));
    }

    // Takes the dialog down; `how` is kept for the dump ("yes", "no", "back", "passed", ...).
    void close(const std::string& how);
    bool isUp() const { return isRunning() && !closed_; }

    // {"up": [class names, back to front], "log": [{"time", "dialog", "what"}]}: "what" is "shown",
    // then how it ended.
    static nlohmann::json toJson();

  protected:
    OverlayDialog();
    virtual void touchBegan(const eng::Touch&) {}
    virtual void touchMoved(const eng::Touch&) {}
    virtual void touchEnded(const eng::Touch&) {}
    virtual void onBack() { close("back"); }

    // The shared look: the visible area dimmed, and a panel picture in its middle.
    void addBackdrop();
    eng::Sprite* addPanel(const char* picture);
    // A picture on the panel at an offset from its centre; the yes button ("Dialog_Yes.png") wears
    // a big tick.
    static eng::Node* addToPanel(eng::Node* panel, const char* picture, eng::Vec2 offset, int z = 0);
    // A button's box holds the world point (a hidden or scaled-away button never does).
    static bool hits(const eng::Node* button, eng::Vec2 world);
    // The tap sound and a short squeeze of a button at rest scale 1: a pressed button answers at once.
    static void press(eng::Node* button);

  private:
    static void putUp(std::unique_ptr<OverlayDialog> dialog, int z);
    bool closed_ = false;
};
