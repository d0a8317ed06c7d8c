#include "levels/player/dreess_up.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <iterator>
#include <utility>

#include "app/scene_registry.h"
#include "app/screen_fit.h"
#include "common/decoration_panel.h"
#include "common/done_mark.h"
#include "common/helper_class.h"
#include "common/object_table.h"
#include "engine/core/actions.h"
#include "engine/core/log.h"
#include "engine/fx/particle_system.h"
#include "engine/gfx/render_target.h"
#include "engine/gfx/sprite.h"
#include "engine/ui/scroll_view.h"

namespace {

using eng::Vec2;

constexpr int kLevel = 10;
constexpr float kPanelOpenDelay = 0.5f;

// The figure's layers, all full-size pictures at the centre, in drawing order: the backdrop
// (category 1), the body and face, then the clothes by category number.
constexpr Vec2 kFigureCentre = {320, 568};
constexpr const char* kTargetPattern = "DV_item_use_%d_%d.png";
constexpr Piece kBody = {.name = "body", .picture = "DV_Body.png", .place = kFigureCentre};
constexpr Piece kFace = {.name = "face", .picture = "DV_Face.png", .place = kFigureCentre};
constexpr int kBackdrop = 1;
constexpr int kClothesOrder[] = {4, 2, 5, 3, 6, 9, 7, 8, 10};
// An empty place's dashed outline lies under every worn item, which keep the order above.
constexpr int kEmptyZ = 0;
constexpr int kWornZ = 1;
// Cap, helmet and hat, by category number: one on the head at a time; cap and hat wait hidden.
constexpr int kHeadwear[] = {3, 5, 6};
constexpr int kHiddenAtStart[] = {3, 6};

// Two panels of the same picture swap places on the left: the category panel slides in at the
// start, a category's button sends it out and brings the item panel in, the close button undoes it.
constexpr const char* kPanelPicture = "DV_Panle.png";
constexpr int kPanelsZ = 2;
constexpr Vec2 kItemPanelStart = {-200, 520};
constexpr Vec2 kItemPanelIn = {78, 520};
constexpr Vec2 kItemPanelOut = {-150, 520};
constexpr Vec2 kCategoryPanelStart = {-178, 540};
constexpr Vec2 kCategoryPanelIn = {78, 540};
constexpr Vec2 kCategoryPanelOut = {-150, 540};
constexpr float kCategoryPanelWait = 0.5f;
constexpr float kCategoryPanelSlide = 0.5f;
constexpr float kSwapWait = 0.2f;
constexpr float kSwapSlide = 0.5f;
constexpr float kSwapDeaf = 0.8f;  // every listener of the game is off while the panels swap
// Its own sign: the next button of the salad and the drinks shows an arrow.
constexpr Piece kCloseButton = {.name = "close", .picture = "DV_Item_Panel_Close.png", .place = {144, 716}};
constexpr Vec2 kColumnPlace = {15, 40};

constexpr DecorationColumn kColumn = {
    .buttons = "DV_panel_button_%d.png", .x = 62, .viewHeight = 650, .scrolls = true};

constexpr DecorationCategory clothes(DecorationApply apply, Vec2 sparklePoint) {
    return {.thumbnails = "DV_item_thumb_%d_%d.png",
            .targets = kTargetPattern,
            .count = 8,
            .apply = apply,
            .sparklePoint = sparklePoint};
}
constexpr DecorationCategory kDecorationCategories[] = {
    clothes(DecorationApply::Instant, {127, 979}), clothes(DecorationApply::FlyIn, {206, 405}),
    clothes(DecorationApply::FlyIn, {430, 987}),   clothes(DecorationApply::FlyIn, {532, 575}),
    clothes(DecorationApply::FlyIn, {430, 987}),   clothes(DecorationApply::FlyIn, {430, 987}),
    clothes(DecorationApply::FlyIn, {439, 383}),   clothes(DecorationApply::FlyIn, {439, 383}),
    clothes(DecorationApply::FlyIn, {358, 170}),   clothes(DecorationApply::FlyIn, {429, 721}),
};
static_assert(std::size(kDecorationCategories) == Dreess_Up::kCategories);

// No list stands shown until a category is opened; any button opens its list, the current one too.
constexpr DecorationTable kDecoration = {
    .categories = kDecorationCategories,
    .lists = {.view = {150, 680},
              .direction = DecorationDirection::Vertical,
              .hidden = {-300, 30},
              .shown = {15, 40},
              .scrolls = true,
              .showFirst = false},
    .change = {.reselectCurrent = true,
               .resetAllButtons = false,
               .outSeconds = 0.2f,
               .scrollToTopSeconds = 0,
               .inDelay = 0.21f,
               .inSeconds = 0.2f,
               .listTouchFollows = true,
               .closeSeconds = kSwapDeaf},
    .flyIn = {.z = 100, .globalZ = 100, .closeSeconds = 0.5f},
    .closing = DecorationClosing::Dispatcher,
    .sparkles = DecorationSparkles::SparkleSystem,
    .pulseAtStart = false,
};

// Worn items each have their own z, in the order above, so that none arrives anew over another.
int wornZ(int category) {
    const auto at = std::find(std::begin(kClothesOrder), std::end(kClothesOrder), category + 1);
    return kWornZ + static_cast<int>(at - std::begin(kClothesOrder));
}

bool isHeadwear(int category) {
    return std::find(std::begin(kHeadwear), std::end(kHeadwear), category + 1) != std::end(kHeadwear);
}

}  // namespace

bool Dreess_Up::init() {
    if (!initFrame({.level = kLevel,
                    .background = "",  // the backdrop is the first category's target
                    .playLayerTag = false,
                    .keyListener = false,  // the settings panel's back key suffices
                    .startLockGatesTouches = false,
                    .useLastTouch = true}))
        return false;

    buildFigure();
    buildPanels();

    DecorationNodes nodes{.sceneLayer = this,
                          .playLayer = playLayer_,
                          .listParent = itemPanel_,
                          .targets = {targets_.begin(), targets_.end()},
                          .hints = hint_,
                          .marker = targets_[0]};
    DecorationHooks hooks{
        .afterItem =
            [this](int category) {
                if (category + 1 != kBackdrop) targets_[category]->setLocalZOrder(wornZ(category));
                wearOnlyOneHeadwear(category);
            },
        .afterCategoryChange = [this](int) { Panel_Effets(); },
        .onComplete = [this] { finishDressing(); },
    };
    decoration_ = addChild(DecorationPanel::create(kDecoration, std::move(nodes), std::move(hooks)));
    decoration_->buildColumn(kColumn, categoryPanel_)->setPosition(kColumnPlace);

    using namespace eng::act;
    categoryPanel_->runAction(sequence(
        delay(kCategoryPanelWait),
        easeBackIn(moveTo(kCategoryPanelSlide, visibleMap(kCategoryPanelIn.x, kCategoryPanelIn.y)))));
    return finishFrame(0);  // touches are taken at once
}

void Dreess_Up::buildFigure() {
    const float scale = layout().meanFactor();
    auto addTarget = [&](int k) {
        auto target = eng::Sprite::create(decorationPicture(kTargetPattern, k, 0));
        target->setPosition(kFigureCentre);
        target->setScale(scale);
        const bool hidden =
            std::find(std::begin(kHiddenAtStart), std::end(kHiddenAtStart), k) != std::end(kHiddenAtStart);
        target->setVisible(!hidden);
        targets_[k - 1] = playLayer_->addChild(std::move(target), kEmptyZ);
    };
    addTarget(kBackdrop);
    body_ = addPiece(playLayer_, kBody);
    face_ = addPiece(playLayer_, kFace);
    body_->setScale(scale);
    face_->setScale(scale);
    for (int k : kClothesOrder) addTarget(k);
}

void Dreess_Up::buildPanels() {
    const ScreenFit& fit = layout();
    auto panel = [&](Vec2 at) {
        auto p = eng::Sprite::create(kPanelPicture);
        p->setPosition(visibleMap(at.x, at.y));
        p->setScale(fit.widthFactor(), fit.heightFactor());
        return addChild(std::move(p), kPanelsZ);
    };
    itemPanel_ = panel(kItemPanelStart);
    clearDone(itemPanel_);
    closeButton_ = addPiece(itemPanel_, kCloseButton);
    categoryPanel_ = panel(kCategoryPanelStart);
}

// The item panel carries its open state as the done mark, which looks the same as closed.
bool Dreess_Up::itemPanelOpen() const {
    return isDone(itemPanel_);
}

void Dreess_Up::Panel_Effets() {
    using namespace eng::act;
    itemPanel_->stopAllActions();
    categoryPanel_->stopAllActions();
    const bool opening = !itemPanelOpen();
    auto slide = [](eng::Node* panel, Vec2 to) {
        panel->runAction(sequence(delay(kSwapWait), easeBackIn(moveTo(kSwapSlide, visibleMap(to.x, to.y)))));
    };
    slide(categoryPanel_, opening ? kCategoryPanelOut : kCategoryPanelIn);
    slide(itemPanel_, opening ? kItemPanelIn : kItemPanelOut);
    decoration_->column()->setTouchEnabled(!opening);
    if (opening)
        markDone(itemPanel_);
    else
        clearDone(itemPanel_);
    // Ten buttons overfill the column: the next one to dress comes into view as the panel comes
    // back, so every category is reached by taps alone.
    if (!opening) decoration_->showInColumn(nextToDress(), kSwapWait + kSwapSlide);
}

// The first category after the one just shown that still has no item; after it, once all have.
int Dreess_Up::nextToDress() const {
    const int current = decoration_->currentCategory();
    for (int step = 1; step <= kCategories; ++step) {
        const int c = (current + step) % kCategories;
        if (!decoration_->isDone(c)) return c;
    }
    return (current + 1) % kCategories;
}

// A category's button opens its items; one of them dresses the figure; the close button brings the
// buttons back for the next category.
IdleTarget Dreess_Up::idleTarget() const {
    if (itemPanelOpen() && decoration_->isDone(decoration_->currentCategory()))
        return idle::tap(closeButton_);
    return nextDecoration(*decoration_);
}

// ---- Touches ----

// The frame delivers this only while no rate-us popup is up.
void Dreess_Up::touchBegan(const eng::Touch& t) {
    // A closed panel's button is not there to press.
    closeTouch_ = itemPanelOpen() &&
                  closeButton_->boundingBox().containsPoint(itemPanel_->convertToNodeSpace(t.location));
    if (closeTouch_) closeItemPanel();
    decoration_->beginTouch(t.location);
}

// A tap in the shown list's rectangle belongs to the list, even where it hits no thumbnail.
void Dreess_Up::touchEnded(const eng::Touch& t) {
    const Vec2 end = scenePoint(t);
    eng::log::debug("Vec2(POSX*%3.0f, POSY*%3.0f)", end.x, end.y);
    const bool tap = decoration_->endTouch(t.location);
    // The press that closed the panel is spent: it neither picks nor opens what slid under it.
    if (std::exchange(closeTouch_, false) || !tap) return;
    if (!decoration_->tapList(t.location)) decoration_->tapColumn(t.location);
}

void Dreess_Up::closeItemPanel() {
    helper_class::Tap_sound();
    Panel_Effets();
    decoration_->closeTouches(kSwapDeaf);
}

// ---- Dressing ----

void Dreess_Up::wearOnlyOneHeadwear(int category) {
    if (!isHeadwear(category)) return;
    for (int k : kHeadwear) targets_[k - 1]->setVisible(k == category + 1);
}

void Dreess_Up::finishDressing() {
    runCompletionProtocol(kPanelOpenDelay);
    take_photo();
}

// Particles, and copies of an item one frame short of landing on the figure (a second,
// shifted picture of what the figure already wears).
void Dreess_Up::collectPassing(eng::Node& node, std::vector<eng::Node*>& out) const {
    for (const auto& child : node.children()) {
        if (dynamic_cast<eng::ParticleSystem*>(child.get()) ||
            child->name() == DecorationPanel::kFlyInCopyName) {
            out.push_back(child.get());
            continue;
        }
        collectPassing(*child, out);
    }
}

// The whole play layer as it stands, less the backdrop and whatever is passing: the completion
// screen shows the figure on a background of its own.
void Dreess_Up::take_photo() {
    std::vector<eng::Node*> leftOut = {targets_[kBackdrop - 1]};
    collectPassing(*playLayer_, leftOut);
    decoration_->take_photo(kPhotoFile, leftOut,
                            [this](eng::RenderTarget& photo) { photo.visit(*playLayer_); });
}

void Dreess_Up::dumpExtra(nlohmann::json& j) const {
    j["itemPanelOpen"] = itemPanelOpen();
}

void Dreess_Up::itemMoveEffect() {
    decoration_->itemMoveEffect();
}
void Dreess_Up::randomSound() {
    decoration_->randomSound();
}
void Dreess_Up::setSoundFlag() {
    decoration_->setSoundFlag();
}
void Dreess_Up::Parti_Pos(eng::Vec2 point) {
    decoration_->Parti_Pos(point);
}
void Dreess_Up::set_touch_on() {
    decoration_->set_touch_on();
}
void Dreess_Up::set_touch_off() {
    decoration_->set_touch_off();
}

WG_REGISTER_SCENE(Dreess_Up)
