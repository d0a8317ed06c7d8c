/*
 * Sets up the bat-painting screen and leaves the choosing and painting to a DecorationPanel. init
 * builds the nodes in stacking order, collects them in DecorationNodes, passes them on with two
 * callbacks, and slides the item panel in during the start lock. Touches go to the DecorationPanel
 * with their unconverted location, first to the category buttons and then to the shown list. The
 * touch methods and idleTarget use decoration_ without a check, so init must have run first.
 */
#include "levels/workshop/bat_maker_three.h"

#include "app/scene_registry.h"
#include "app/screen_fit.h"
#include "common/decoration_panel.h"
#include "common/object_table.h"
#include "engine/core/actions.h"
#include "engine/gfx/sprite.h"

namespace {

constexpr int kLevel = 2;
constexpr float kStartLock = 2.0f;
constexpr float kPanelOpenDelay = 0.5f;

// Play-layer objects in the order they are stacked: the bat, then per category its paint layer and
// its button.
constexpr Piece kBat = {.picture = "BM_3_Bat_Main.png", .place = {321, 576}};
constexpr const char* kTargetPattern = "BM_3_Use_%d_%d.png";
constexpr eng::Vec2 kTargetPlace = {321, 576};
constexpr const char* kButtonPattern = "BM_3_Main_Btn_%d.png";
constexpr eng::Vec2 kButtonPlaces[] = {{80, 695}, {80, 500}};

// The item panel waits, then slides in from the right.
constexpr int kItemPanelZ = 2;
constexpr Piece kItemPanel = {.picture = "BM_3_Panel.png", .place = {900, 542}, .z = kItemPanelZ};
constexpr eng::Vec2 kItemPanelIn = {544, 542};
constexpr float kItemPanelWait = 1.0f;
constexpr float kItemPanelSlide = 0.5f;

constexpr DecorationCategory kCategories[] = {
    {.thumbnails = "BM_3_Panel_obj_%d_%d.png",
     .targets = kTargetPattern,
     .count = 10,
     .apply = DecorationApply::Instant,
     .sparklePoint = {320, 538}},
    {.thumbnails = "BM_3_Panel_obj_%d_%d.png",
     .targets = kTargetPattern,
     .count = 10,
     .apply = DecorationApply::Instant,
     .sparklePoint = {323, 846}},
};

constexpr DecorationTable kDecoration = {
    .categories = kCategories,
    .lists = {.view = {150, 610},
              .direction = DecorationDirection::Vertical,
              .hidden = {300, 30},
              .shown = {17, 45}},
    // Either button works, the current one too: its list goes out and comes back from the top.
    .change = {.reselectCurrent = true,
               .resetAllButtons = true,
               .outSeconds = 0.4f,
               .scrollToTopSeconds = 1.0f,
               .inDelay = 0.2f,
               .inSeconds = 0.4f,
               .closeSeconds = 0.6f},
    .closing = DecorationClosing::TouchGate,
    .sparkles = DecorationSparkles::HintParticles,
    .pulseAtStart = true,
};

}  // namespace

bool Bat_Maker_Three::init() {
    if (!initFrame({.level = kLevel, .background = "BM_3_BG.png"})) return false;

    addPiece(playLayer_, kBat);

    DecorationNodes nodes{.sceneLayer = this, .playLayer = playLayer_, .hints = hint_, .marker = background_};
    // k is the category number used in the picture names, counted from 1, while kButtonPlaces
    // counts from 0. Targets and buttons are pushed in the order of kCategories, so a new category
    // has to keep that order.
    for (int k = 1; k <= 2; ++k) {
        auto target = eng::Sprite::create(decorationPicture(kTargetPattern, k, 0));
        target->setPosition(kTargetPlace);
        nodes.targets.push_back(playLayer_->addChild(std::move(target)));
        auto button = eng::Sprite::create(decorationPicture(kButtonPattern, 0, k));
        button->setPosition(kButtonPlaces[k - 1]);
        nodes.buttons.push_back(playLayer_->addChild(std::move(button)));
    }

    const ScreenFit& fit = layout();
    itemPanel_ = addPiece(playLayer_, kItemPanel);
    itemPanel_->setScale(fit.widthFactor(), fit.heightFactor());
    // The lists hang from the sliding panel, so they move and scale with it.
    nodes.listParent = itemPanel_;

    DecorationHooks hooks{
        .setToucheOff = [this](float seconds) { setToucheOff(seconds); },
        .onComplete = [this] { runCompletionProtocol(kPanelOpenDelay); },
    };
    // nodes and hooks are moved away here, so everything they carry has to be filled in above this
    // line.
    decoration_ = addChild(DecorationPanel::create(kDecoration, std::move(nodes), std::move(hooks)));

    using namespace eng::act;
    // Arrives at 1.0 + 0.5 = 1.5 s, within the 2 s start lock, so the panel stands still before
    // the first tap. easeBackIn makes it draw back a little before it comes in.
    itemPanel_->runAction(sequence(delay(kItemPanelWait), easeBackIn(moveTo(kItemPanelSlide, kItemPanelIn))));
    return finishFrame(kStartLock);
}

// Either kind first: the shown list's paint, then the other button and its list.
IdleTarget Bat_Maker_Three::idleTarget() const {
    return nextDecoration(*decoration_);
}

bool Bat_Maker_Three::startLockRunning() const {
    // Any action on background_ counts as the lock still running, so animating the background for
    // another reason would make touchEnded ignore taps.
    return background_ && background_->numberOfRunningActions() > 0;
}

// The frame delivers this only past the start lock and while no rate-us popup is up.
void Bat_Maker_Three::touchBegan(const eng::Touch& t) {
    touchPoint_ = playPoint(t);
    decoration_->tapCategoryButtons(t.location);
    decoration_->beginTouch(t.location);
}

void Bat_Maker_Three::touchMoved(const eng::Touch& t) {
    touchPoint_ = playPoint(t);
}

void Bat_Maker_Three::touchEnded(const eng::Touch& t) {
    touchPoint_ = playPoint(t);
    if (startLockRunning()) return;
    // endTouch closes the gesture and has to run first: the item under the finger is looked up
    // only when it returns true.
    if (decoration_->endTouch(t.location)) decoration_->tapList(t.location);
}

void Bat_Maker_Three::itemMoveEffect() {
    decoration_->itemMoveEffect();
}
void Bat_Maker_Three::randomSound() {
    decoration_->randomSound();
}
void Bat_Maker_Three::setSoundFlag() {
    decoration_->setSoundFlag();
}

WG_REGISTER_SCENE(Bat_Maker_Three)
