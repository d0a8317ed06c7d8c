/*
 * Sets up a decorating scene and leaves the play itself to a DecorationPanel. The constant tables
 * describe seven categories, their lists and timings; init builds the ground from them, gathers
 * the nodes the panel works on and hands both over. After that the scene forwards touches and a
 * few named calls to the panel, which reports back through the onComplete hook. The button column
 * and the item panel then slide in one after the other.
 */
#include "levels/stadium/stadium_decorate.h"

#include <iterator>

#include "app/scene_registry.h"
#include "app/screen_fit.h"
#include "common/decoration_panel.h"
#include "common/object_table.h"
#include "engine/core/actions.h"
#include "engine/core/log.h"
#include "engine/gfx/sprite.h"
#include "engine/ui/scroll_view.h"

namespace {

constexpr int kLevel = 5;
constexpr float kPanelOpenDelay = 0.5f;

// The ground's layers, all at the centre: six decorations under the pitch, the seventh above it.
constexpr const char* kTargetPattern = "GV_item_use_%d_%d.png";
constexpr eng::Vec2 kGroundCentre = {320, 568};
// Categories up to this number are added before the pitch, the rest after it.
constexpr int kUnderPitch = 6;
constexpr Piece kPitch = {.name = "pitch", .picture = "Gound_Pitch.png", .place = kGroundCentre};

// The item panel slides in from the right after the column has come in from the left.
constexpr int kPanelsZ = 2;
constexpr eng::Vec2 kItemPanelOut = {1050, 520};
constexpr eng::Vec2 kItemPanelIn = {562, 520};
// Equals kColumnWait + kColumnSlide (0.5 + 0.5), so the item panel sets off as the column arrives
// and stands at 1.5 s.
constexpr float kItemPanelWait = 1.0f;
constexpr float kItemPanelSlide = 0.5f;
constexpr eng::Vec2 kColumnOut = {-115, 100};  // used as it is, outside the screen on any device
constexpr eng::Vec2 kColumnIn = {5, 100};
constexpr float kColumnWait = 0.5f;
constexpr float kColumnSlide = 0.5f;

constexpr DecorationColumn kColumn = {
    .buttons = "GV_Btn_%d.png", .x = 58, .viewHeight = 845, .scrolls = false};

// Fills in what the categories share; the rows below differ only in how an item is applied and
// where it sparkles.
constexpr DecorationCategory groundItems(DecorationApply apply, eng::Vec2 sparklePoint) {
    return {.thumbnails = "GV_item_thumb_%d_%d.png",
            .targets = kTargetPattern,
            .count = 8,
            .apply = apply,
            .sparklePoint = sparklePoint};
}
// The order matters: row k describes category k, and init adds the ground targets in the same
// order, so moving a row means moving its target.
constexpr DecorationCategory kCategories[] = {
    groundItems(DecorationApply::Instant, {319, 984}), groundItems(DecorationApply::FlyIn, {343, 689}),
    groundItems(DecorationApply::Instant, {322, 568}), groundItems(DecorationApply::Instant, {322, 383}),
    groundItems(DecorationApply::FlyIn, {45, 975}),    groundItems(DecorationApply::FlyIn, {174, 346}),
    groundItems(DecorationApply::FlyIn, {332, 498}),
};

// Named because closeSeconds is their sum: 0.2 + 0.4 = 0.6 s, the moment the new list has arrived.
constexpr float kListInDelay = 0.2f;
constexpr float kListIn = 0.4f;
constexpr DecorationTable kDecoration = {
    .categories = kCategories,
    .lists = {.view = {150, 490},
              .direction = DecorationDirection::Vertical,
              .hidden = {300, 30},
              .shown = {0, 30}},
    // Only another category's button works; the whole game stays deaf until the new list stands.
    .change = {.reselectCurrent = false,
               .resetAllButtons = false,
               .outSeconds = 0.4f,
               .scrollToTopSeconds = 1.0f,
               .inDelay = kListInDelay,
               .inSeconds = kListIn,
               .closeSeconds = kListInDelay + kListIn},
    .flyIn = {.z = 1000, .globalZ = 10, .closeSeconds = 0.5f},
    .closing = DecorationClosing::Dispatcher,
    .sparkles = DecorationSparkles::SparkleSystem,
    .pulseAtStart = true,
};

}  // namespace

bool Stadium_Decorate::init() {
    if (!initFrame({.level = kLevel,
                    .background = "Gound_Bg.png",
                    .playLayerTag = false,
                    .keyListener = false,  // the settings panel's back key suffices
                    .startLockGatesTouches = false,
                    .useLastTouch = true}))
        return false;

    const ScreenFit& fit = layout();
    // Filled step by step: the targets by addTarget, listParent once the item panel exists. It
    // must be complete before it is moved into the panel below.
    DecorationNodes nodes{.sceneLayer = this, .playLayer = playLayer_, .hints = hint_, .marker = background_};
    // Adds category k's layer, starting with picture number 0. The play layer takes the sprite,
    // and the returned pointer goes into nodes.targets, so the order of calls sets the order of
    // targets.
    auto addTarget = [&](int k) {
        auto target = eng::Sprite::create(decorationPicture(kTargetPattern, k, 0));
        target->setPosition(kGroundCentre);
        target->setScale(fit.meanFactor());
        nodes.targets.push_back(playLayer_->addChild(std::move(target)));
    };
    for (int k = 1; k <= kUnderPitch; ++k) addTarget(k);
    pitch_ = addPiece(playLayer_, kPitch);
    // The pitch is stretched separately in width and height, while the decorations keep their
    // proportions through the mean factor.
    pitch_->setScale(fit.widthFactor(), fit.heightFactor());
    // With seven categories this runs once, for k = 7. A category added to the table would also
    // land above the pitch.
    for (int k = kUnderPitch + 1; k <= static_cast<int>(std::size(kCategories)); ++k) addTarget(k);

    auto panel = eng::Sprite::create("GV_Panel.png");
    panel->setPosition(visibleMap(kItemPanelOut.x, kItemPanelOut.y));
    panel->setScale(fit.widthFactor(), fit.heightFactor());
    itemPanel_ = addChild(std::move(panel), kPanelsZ);
    // The lists become part of the item panel and so slide in with it.
    nodes.listParent = itemPanel_;

    DecorationHooks hooks{.onComplete = [this] { runCompletionProtocol(kPanelOpenDelay); }};
    // nodes and hooks are moved from here and must not be used afterwards.
    decoration_ = addChild(DecorationPanel::create(kDecoration, std::move(nodes), std::move(hooks)));
    eng::ScrollView* column = decoration_->buildColumn(kColumn, this, kPanelsZ);
    column->setPosition(kColumnOut);

    using namespace eng::act;
    // The target is mapped to the visible area, unlike the starting point above.
    column->runAction(
        sequence(delay(kColumnWait), easeBackIn(moveTo(kColumnSlide, visibleMap(kColumnIn.x, kColumnIn.y)))));
    itemPanel_->runAction(
        sequence(delay(kItemPanelWait),
                 easeBackIn(moveTo(kItemPanelSlide, visibleMap(kItemPanelIn.x, kItemPanelIn.y)))));
    return finishFrame(0);  // touches are taken at once
}

// The shown list's items, then the button of the next ground decoration still missing.
IdleTarget Stadium_Decorate::idleTarget() const {
    return nextDecoration(*decoration_);
}

void Stadium_Decorate::touchBegan(const eng::Touch& t) {
    decoration_->beginTouch(t.location);
}

// A tap in the shown list's rectangle belongs to the list, even where it hits no thumbnail.
void Stadium_Decorate::touchEnded(const eng::Touch& t) {
    eng::Vec2 end = scenePoint(t);
    eng::log::debug("Vec2(POSX*%3.0f, POSY*%3.0f)", end.x, end.y);
    // Each test runs only if the one before lets it: endTouch must accept the touch, and the
    // column gets the tap only when the list has not claimed it.
    if (decoration_->endTouch(t.location) && !decoration_->tapList(t.location))
        decoration_->tapColumn(t.location);
}

// This and the calls below pass straight to the panel, so they need decoration_, which init sets.
void Stadium_Decorate::itemMoveEffect() {
    decoration_->itemMoveEffect();
}
void Stadium_Decorate::randomSound() {
    decoration_->randomSound();
}
void Stadium_Decorate::setSoundFlag() {
    decoration_->setSoundFlag();
}
void Stadium_Decorate::Parti_Pos(eng::Vec2 point) {
    decoration_->Parti_Pos(point);
}
void Stadium_Decorate::set_touch_on() {
    decoration_->set_touch_on();
}
void Stadium_Decorate::set_touch_off() {
    decoration_->set_touch_off();
}

WG_REGISTER_SCENE(Stadium_Decorate)
