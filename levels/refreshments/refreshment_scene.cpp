/*
 * Builds the side panel and its item lists, tells which item a tap hits, and moves pictures and
 * sounds for the scenes that derive from it. A scene adds the panel first, then its lists, which
 * become children of the panel and slide with it. A drag runs from pickUp through follow to
 * putBack, or to letGo after a good drop, all sharing one carried node and its starting place.
 * Sounds go through a map from role to effect id, which startEffect fills, stopEffect empties
 * entry by entry and onExit clears.
 */
#include "levels/refreshments/refreshment_scene.h"

#include <nlohmann/json.hpp>

#include "app/screen_fit.h"
#include "common/helper_class.h"
#include "common/object_table.h"
#include "common/parking.h"
#include "engine/audio/audio.h"
#include "engine/core/actions.h"
#include "engine/fx/particle_system.h"
#include "engine/gfx/sprite.h"
#include "engine/ui/progress_timer.h"
#include "engine/ui/scroll_view.h"

namespace {

namespace act = eng::act;
using eng::Vec2;

constexpr const char* kPanelPicture = "Food_Panel.png";
// Named apart from the frame's settings-panel z, which a member's unqualified name would find first.
constexpr int kSidePanelZ = 2;
constexpr eng::Size kListView{150, 510};
constexpr float kItemX = 60;
constexpr float kItemGap = 40;
constexpr int kCopyZ = 100;
constexpr const char* kCopySparkles = "Sparkle_2.plist";
constexpr float kCopySparklesGlobalZ = 2000;
constexpr float kCopyFlight = 0.5f;

}  // namespace

void RefreshmentScene::addSidePanel() {
    auto panel = eng::Sprite::create(kPanelPicture);
    panel->setName("side_panel");
    panel->setPosition(visibleMap(kPanelHidden.x, kPanelHidden.y));
    panel->setScale(layout().widthFactor(), layout().heightFactor());
    sidePanel_ = addChild(std::move(panel), kSidePanelZ);
}

void RefreshmentScene::slidePanel(float wait, Vec2 to, float seconds) {
    sidePanel_->runAction(
        act::sequence(act::delay(wait), act::easeBackInOut(act::moveTo(seconds, visibleMap(to.x, to.y)))));
}

// Needs addSidePanel to have run, since the list is attached to that panel. Items are stacked
// upward from the bottom, each centred half its height above what is already stacked. With three
// items 100 high the centres lie at 50, 190 and 330 and the stack is 420 high, the gap above the
// last one included. The first item alone sets the content width.
PanelList RefreshmentScene::addPanelList(const char* pattern, int k, int count) {
    PanelList list;
    auto view = eng::ScrollView::create(kListView);
    float stacked = 0, width = 0;
    for (int n = 1; n <= count; ++n) {
        auto item = eng::Sprite::create(numbered(pattern, k, n));
        const eng::Size s = item->contentSize();
        if (n == 1) width = s.width;
        item->setPosition(kItemX, stacked + s.height / 2);
        stacked += s.height + kItemGap;
        list.items.push_back(view->addContent(std::move(item)));
    }
    view->setName(numbered("panel_list_%d", k));
    view->setContentSize({width, stacked});
    view->setDirection(eng::ScrollView::Direction::Vertical);
    view->setPosition(kListHidden);
    // Opens the list at its top end. Eight items 100 high stack to 1120, so the offset is -(1120 -
    // 510) = -610; a stack shorter than the view gives a positive offset, which lifts it to the
    // view's top edge.
    view->setContentOffset({0, -(stacked - kListView.height)}, false);
    view->setScale(layout().meanFactor());
    list.view = sidePanel_->addChild(std::move(view));
    return list;
}

// The list's rectangle is its place and view size in the panel, whatever scale it carries.
int RefreshmentScene::tappedItem(const eng::Touch& t, const PanelList& list, int chosen) const {
    if (!list.view || !sidePanel_) return 0;
    const Vec2 inPanel = sidePanel_->convertToNodeSpace(t.location);
    const eng::Size v = list.view->viewSize();
    if (!eng::Rect(list.view->position().x, list.view->position().y, v.width, v.height)
             .containsPoint(inPanel))
        return 0;
    // Taking off the scroll offset turns a point in the view into a point in the stack. With the
    // offset at -610, a tap at height 400 becomes 1010, which falls on the eighth of eight items
    // 100 high (980 to 1080).
    const Vec2 content = list.view->convertToNodeSpace(t.location) - list.view->contentOffset();
    for (int n = 1; n <= static_cast<int>(list.items.size()); ++n) {
        // Items count from 1, so passing 0 as the chosen item skips none.
        if (n == chosen) continue;
        if (list.items[n - 1]->boundingBox().containsPoint(content)) return n;
    }
    return 0;
}

bool RefreshmentScene::isTap(const eng::Touch& t) const {
    return scenePoint(t).distance(touchStart()) < kTapDistance;
}

// The copy starts at scale 0 under the finger, and its growth and flight run side by side, so both
// end after half a second. It then removes itself: the returned pointer is good only until that
// moment and must not be kept longer.
eng::Sprite* RefreshmentScene::flyInCopy(const std::string& picture, const eng::Touch& t, Vec2 to,
                                         float globalZ) {
    auto copy = eng::Sprite::create(picture);
    copy->setName("fly_in_copy");
    copy->setPosition(scenePoint(t));
    copy->setScale(0);
    if (globalZ != 0) copy->setGlobalZOrder(globalZ);
    auto sparkles = eng::ParticleSystem::create(kCopySparkles);
    const eng::Size s = copy->contentSize();
    // The sparkles sit at the middle of the copy as its child, so they travel with it and go when
    // it goes.
    sparkles->setPosition(s.width / 2, s.height / 2);
    sparkles->setGlobalZOrder(kCopySparklesGlobalZ);
    copy->addChild(std::move(sparkles));
    eng::Sprite* raw = playLayer_->addChild(std::move(copy), kCopyZ);
    raw->runAction(act::sequence(act::spawn(act::scaleTo(kCopyFlight, 1), act::moveTo(kCopyFlight, to)),
                                 act::place(parkedPoint()), act::removeSelf()));
    return raw;
}

eng::ProgressTimer* RefreshmentScene::addFill(eng::Sprite* parent, const char* picture, const char* name) {
    auto fill = eng::ProgressTimer::create(picture);
    fill->setName(name);
    fill->setType(eng::ProgressTimer::Type::Bar);
    // Midpoint and change rate together make the bar grow from the bottom edge, with its full
    // width shown from the start. At 50 percent the lower half of the picture is visible.
    fill->setMidpoint({0, 0});
    fill->setBarChangeRate({0, 1});
    fill->setPercentage(0);
    fill->setPosition(parent->contentSize().width / 2, parent->contentSize().height / 2);
    // The negative z puts the fill behind its parent's own picture, so it shows only where that
    // picture is transparent.
    return parent->addChild(std::move(fill), -1);
}

void RefreshmentScene::runStream(eng::Node* stream, std::vector<std::string> frames, float perFrame) {
    stream->runAction(act::repeatForever(act::animate(std::move(frames), perFrame)));
}

// ---- The carried object ----

void RefreshmentScene::pickUp(eng::Node* node, Vec2 glowAt) {
    helper_class::Tap_sound();
    // The old hint goes before the glow is lit at the drop target; the other way round, hiding
    // would put out the new glow that follow tests against.
    hint_->hide_hint();
    hint_->blink_hint(0, glowAt.x, glowAt.y);
    carried_ = node;
    carriedFrom_ = node->position();
}

// The node is moved before the test, so the answer is for its new place. With nothing carried the
// result is false, and a stray move does no harm.
bool RefreshmentScene::follow(Vec2 finger) {
    if (!carried_) return false;
    carryAt(carried_, finger);
    return meetsHintGlow(carried_);
}

void RefreshmentScene::putBack() {
    if (carried_) carried_->setPosition(carriedFrom_);
    hint_->hide_hint();
    carried_ = nullptr;
}

bool RefreshmentScene::isMoving(const eng::Node* node) {
    return node->numberOfRunningActions() > 0;
}

// ---- Sounds ----

void RefreshmentScene::startEffect(const std::string& role, const char* file, bool loop) {
    // Whatever still plays under the role is stopped first. Otherwise the new id would overwrite
    // the old one, and nothing could stop that sound any more.
    stopEffect(role);
    effects_[role] = eng::Audio::shared().playEffect(file, loop);
}

void RefreshmentScene::stopEffect(const std::string& role) {
    auto it = effects_.find(role);
    if (it == effects_.end()) return;
    // An id of 0 stands for no playing effect, so there is nothing to stop, but the entry is still
    // erased; the loop in onExit relies on that to end.
    if (it->second != 0) eng::Audio::shared().stopEffect(it->second);
    // When called from onExit, the role is a reference to this entry's own key, so it must not be
    // used after the erase.
    effects_.erase(it);
}

unsigned RefreshmentScene::effectId(const std::string& role) const {
    auto it = effects_.find(role);
    return it == effects_.end() ? 0 : it->second;
}

void RefreshmentScene::onExit() {
    while (!effects_.empty()) stopEffect(effects_.begin()->first);
    SceneFrame::onExit();
}

void RefreshmentScene::dumpExtra(nlohmann::json& out) const {
    SceneFrame::dumpExtra(out);
    for (const auto& [role, id] : effects_) out["effects"][role] = id;
}
