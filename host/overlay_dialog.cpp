/*
 * Gives modal dialogs their shared behaviour: input capture, a place in the stage's overlay, a
 * common look and a log of what happened. The constructor sets up the listeners, putUp hands the
 * dialog to the overlay and logs it, and touches then reach the virtual handlers until close logs
 * the outcome and removes the node. Which dialogs are up is not stored apart; find, anyUp and
 * toJson work it out from the overlay's children and isUp(). The log is shared by all dialogs and
 * belongs to one run.
 */
#include "host/overlay_dialog.h"

#include <vector>

#include "app/screen_fit.h"
#include "engine/audio/audio.h"
#include "engine/core/actions.h"
#include "engine/core/stage.h"
#include "engine/gfx/layer_color.h"
#include "engine/gfx/sprite.h"
#include "engine/platform/application.h"

namespace {
constexpr int kBackdropOpacity = 150;
constexpr float kPressStep = 0.1f;
constexpr float kPressScale = 0.9f;
constexpr const char* kYesPicture = "Dialog_Yes.png";

// The tick on the yes button: two white strokes from one corner, in the button's own points.
struct TickStroke {
    float length;    // of the stroke picture's height
    float rotation;  // clockwise from straight up
};
constexpr const char* kTickStroke = "Dialog_Tick_Stroke.png";
constexpr eng::Vec2 kTickCorner{-12, -25};  // from the button's centre
// Clockwise is positive, so the short stroke leans left and the long one right, both rising from
// kTickCorner.
constexpr TickStroke kTick[] = {{0.45f, -45}, {0.9f, 37}};

struct Entry {
    double time;
    std::string dialog;
    std::string what;
};

// The log of this run: a new launch starts afresh.
std::vector<Entry>& dialogLog() {
    static std::vector<Entry> log;
    static uint64_t run = 0;
    // The check happens on access: the first use in a new run drops the entries of the previous
    // one.
    if (run != eng::runNumber()) {
        log.clear();
        run = eng::runNumber();
    }
    return log;
}

void note(const OverlayDialog& dialog, const std::string& what) {
    dialogLog().push_back({eng::Stage::shared().time(), dialog.className(), what});
}
}  // namespace

OverlayDialog::OverlayDialog() {
    auto touches = eng::ClaimingTouchListener::create();
    touches->swallowTouches = true;
    // The isUp() guards cover a dialog that has been closed or is not running: it still claims the
    // touch but no longer acts on it.
    touches->onTouchBegan = [this](const eng::Touch& t) {
        if (isUp()) touchBegan(t);
        return true;  // claimed whatever it hit: nothing below may see it
    };
    touches->onTouchMoved = [this](const eng::Touch& t) {
        if (isUp()) touchMoved(t);
    };
    touches->onTouchEnded = [this](const eng::Touch& t) {
        if (isUp()) touchEnded(t);
    };
    // Copies the handler just assigned, so it has to follow it. A cancelled touch thus ends a hold
    // exactly as a lifted finger does.
    touches->onTouchCancelled = touches->onTouchEnded;
    addClaimingTouchListener(std::move(touches));

    auto keys = eng::KeyListener::create();
    // Keys other than back are swallowed too, although they do nothing here.
    keys->swallowKeys = true;
    keys->onKeyReleased = [this](int code) {
        if (code == eng::kKeyBack && isUp()) onBack();
    };
    addKeyListener(std::move(keys));
}

void OverlayDialog::putUp(std::unique_ptr<OverlayDialog> dialog, int z) {
    // The plain pointer is needed because dialog is moved away in the same call that asks for the
    // class name.
    OverlayDialog* raw = dialog.get();
    eng::Stage::shared().overlay().addChild(std::move(dialog), z, raw->className());
    note(*raw, "shown");
}

OverlayDialog* OverlayDialog::find(std::string_view className) {
    eng::Stage& stage = eng::Stage::shared();
    if (!stage.hasOverlayNodes()) return nullptr;
    for (const auto& child : stage.overlay().children()) {
        // The overlay can hold nodes that are not dialogs; the cast yields null for those and they
        // are passed over.
        auto* dialog = dynamic_cast<OverlayDialog*>(child.get());
        if (dialog && dialog->isUp() && child->name() == className) return dialog;
    }
    return nullptr;
}

bool OverlayDialog::anyUp() {
    eng::Stage& stage = eng::Stage::shared();
    if (!stage.hasOverlayNodes()) return false;
    for (const auto& child : stage.overlay().children()) {
        auto* dialog = dynamic_cast<OverlayDialog*>(child.get());
        if (dialog && dialog->isUp()) return true;
    }
    return false;
}

void OverlayDialog::close(const std::string& how) {
    // The first close wins; a second one neither logs nor removes anything.
    if (closed_) return;
    closed_ = true;
    note(*this, how);
    // Must stay last: the parent owns the dialog, so removal can destroy it, and no member may be
    // used afterwards.
    removeFromParent();
}

nlohmann::json OverlayDialog::toJson() {
    nlohmann::json up = nlohmann::json::array();
    eng::Stage& stage = eng::Stage::shared();
    if (stage.hasOverlayNodes()) {
        for (const auto& child : stage.overlay().children()) {
            auto* dialog = dynamic_cast<OverlayDialog*>(child.get());
            if (dialog && dialog->isUp()) up.push_back(dialog->className());
        }
    }
    nlohmann::json log = nlohmann::json::array();
    for (const Entry& e : dialogLog())
        log.push_back({{"time", e.time}, {"dialog", e.dialog}, {"what", e.what}});
    return {{"up", up}, {"log", log}};
}

void OverlayDialog::addBackdrop() {
    const FitSize visible = layout().ViewResolutionSize;
    // A z of -1 keeps the dimming behind the panel, which is added at the default order.
    addChild(eng::LayerColor::create({0, 0, 0, kBackdropOpacity}, visible.width, visible.height), -1);
}

eng::Sprite* OverlayDialog::addPanel(const char* picture) {
    auto panel = eng::Sprite::create(picture);
    panel->setPosition(visibleCentre());
    return addChild(std::move(panel));
}

eng::Node* OverlayDialog::addToPanel(eng::Node* panel, const char* picture, eng::Vec2 offset, int z) {
    auto button = eng::Sprite::create(picture);
    const eng::Size p = panel->contentSize();
    // Children are placed from the panel's lower left corner, so half its size turns a centre
    // offset into a position. On a 600 by 800 panel, {225, 285} lands at (525, 685).
    button->setPosition(p.width / 2 + offset.x, p.height / 2 + offset.y);
    if (std::string_view(picture) == kYesPicture) {
        const eng::Size b = button->contentSize();
        for (const TickStroke& t : kTick) {
            auto stroke = eng::Sprite::create(kTickStroke);
            // Anchored at the middle of its lower edge, so scaling and turning leave that end on
            // the tick's corner and the two strokes meet.
            stroke->setAnchorPoint({0.5f, 0});
            stroke->setPosition(b.width / 2 + kTickCorner.x, b.height / 2 + kTickCorner.y);
            stroke->setScaleY(t.length);
            stroke->setRotation(t.rotation);
            button->addChild(std::move(stroke));
        }
    }
    return panel->addChild(std::move(button), z);
}

bool OverlayDialog::hits(const eng::Node* button, eng::Vec2 world) {
    if (!button || !button->isVisible()) return false;
    const eng::Rect box = button->worldBoundingBox();
    // An empty box is refused before containsPoint is asked, so a button scaled to nothing cannot
    // be hit at its own position.
    return box.size.width > 0 && box.size.height > 0 && box.containsPoint(world);
}

void OverlayDialog::press(eng::Node* button) {
    using namespace eng::act;
    eng::Audio::shared().playEffect("tap button.mp3");
    // Ends a squeeze still under way, along with any other action on the button. The scales are
    // absolute, so quick taps do not add up and the button ends at 1.
    button->stopAllActions();
    button->runAction(sequence(scaleTo(kPressStep, kPressScale), scaleTo(kPressStep, 1.0f)));
}
