#include "levels/trophy/trophy_decorate.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "app/saved_keys.h"
#include "app/scene_registry.h"
#include "app/screen_fit.h"
#include "common/decoration_panel.h"
#include "common/helper_class.h"
#include "common/object_table.h"
#include "common/parking.h"
#include "common/setting_panel.h"
#include "engine/core/actions.h"
#include "engine/fx/particle_system.h"
#include "engine/gfx/render_target.h"
#include "engine/gfx/sprite.h"
#include "engine/store/store.h"
#include "levels/trophy/trophy_buttons.h"

namespace {

using eng::Vec2;
namespace act = eng::act;

constexpr int kLevel = 12;
constexpr float kStartLock = 1.2f;
constexpr const char* kBackground = "TC_Bg.png";
constexpr const char* kCompletionScreen = "Game_Over_Scean";

// Categories, counted from 0: the colour, the handles, the top, the base.
enum Category { kColour = 0, kHandles = 1, kTop = 2, kBase = 3 };
constexpr int kItems = 5;

// The category buttons slide in on the left.
constexpr const char* kButtonPattern = "TM_Btn_%d.png";
constexpr Vec2 kButtonPlaces[Trophy_Decorate::kCategories] = {{75, 830}, {75, 675}, {75, 520}, {75, 365}};
constexpr int kButtonZ = 2;  // above the play layer's full-size pictures

// The trophy's stacked parts, all full-size pictures in one place, in drawing order; handles and
// top wait hidden for their first item.
constexpr Piece kTable{.name = "table", .picture = "TM_Table.png", .place = {370, 185}};
struct TrophyPart {
    Category category;
    Piece piece;
};
constexpr TrophyPart kParts[] = {
    {kBase, {.name = "base", .picture = "TM_item_use_4_1.png", .place = {320, 568}}},
    {kTop, {.name = "top", .picture = "TM_item_use_3_1_1.png", .place = {320, 568}, .visible = false}},
    {kColour, {.name = "colour", .picture = "TM_item_use_1_1.png", .place = {320, 568}}},
    {kHandles,
     {.name = "handles", .picture = "TM_item_use_2_1_1.png", .place = {320, 568}, .visible = false}},
};
// Pictures of a colour alone (colour, base) and of a colour and an item (handles, top).
constexpr const char* kPlainPattern = "TM_item_use_%d_%d.png";
constexpr const char* kColouredPattern = "TM_item_use_%d_%d_%d.png";

constexpr const char* kThumbnails = "TD_item_thumb_%d_%d.png";
constexpr DecorationCategory kDecorationCategories[] = {
    {.thumbnails = kThumbnails, .count = kItems, .apply = DecorationApply::FlyIn, .sparklePoint = {375, 724}},
    {.thumbnails = kThumbnails, .count = kItems, .apply = DecorationApply::FlyIn, .sparklePoint = {232, 789}},
    {.thumbnails = kThumbnails, .count = kItems, .apply = DecorationApply::FlyIn, .sparklePoint = {380, 907}},
    {.thumbnails = kThumbnails, .count = kItems, .apply = DecorationApply::FlyIn, .sparklePoint = {375, 375}},
};

// A strip along the bottom that does not scroll; a category change sends it down and brings the
// next one up.
constexpr DecorationTable kDecoration = {
    .categories = kDecorationCategories,
    .lists = {.view = {630, 150},
              .direction = DecorationDirection::Horizontal,
              .hidden = {18, -350},
              .shown = {18, 30},
              .scrolls = false},
    .change = {.reselectCurrent = false,
               .resetAllButtons = false,
               .outSeconds = 0.4f,
               .scrollToTopSeconds = 0,
               .inDelay = 0.41f,
               .inSeconds = 0.4f,
               .closeSeconds = 0.81f},
    .flyIn = {.z = 100, .globalZ = 0, .closeSeconds = 0.6f},
    .closing = DecorationClosing::TouchGate,
    .sparkles = DecorationSparkles::HintParticles,
    .pulseAtStart = true,
};

// The next button takes the settings panel's place once the trophy is finished.
constexpr const char* kNextPicture = "setting_Next.png";
constexpr Vec2 kNextPlace = {592, 1079};

constexpr float kConfettiDelay = 0.5f;

}  // namespace

WG_REGISTER_SCENE(Trophy_Decorate)

bool Trophy_Decorate::init() {
    if (!initFrame({.level = kLevel, .background = kBackground})) return false;
    buildButtons();
    buildTrophy();

    DecorationNodes nodes{.sceneLayer = this,
                          .playLayer = playLayer_,
                          .listParent = playLayer_,
                          .targets = {targets_, targets_ + kCategories},
                          .buttons = {buttons_, buttons_ + kCategories},
                          .hints = hint_,
                          .marker = background_};
    DecorationHooks hooks{
        .setToucheOff = [this](float seconds) { setToucheOff(seconds); },
        .onPick = [this](int category, int item) { rememberPick(category, item); },
        .targetPicture = [this](int category, int item) { return itemPicture(category, item); },
        .afterItem = [this](int category) { recolourParts(category); },
        .onComplete = [this] { finishTrophy(); },
    };
    decoration_ = addChild(DecorationPanel::create(kDecoration, std::move(nodes), std::move(hooks)));

    auto next = eng::Sprite::create(kNextPicture);
    next->setPosition(visibleMapTop(kNextPlace.x, kNextPlace.y));
    next->setVisible(false);
    next_ = addChild(std::move(next), kPanelZ);
    helper_class::Scale_in_out(next_);
    return finishFrame(kStartLock);
}

void Trophy_Decorate::buildButtons() {
    std::vector<eng::Sprite*> buttons = addSlidingButtons(this, kButtonPattern, kButtonPlaces, kButtonZ);
    std::copy(buttons.begin(), buttons.end(), buttons_);
}

void Trophy_Decorate::buildTrophy() {
    addPiece(playLayer_, kTable);
    for (const TrophyPart& part : kParts) targets_[part.category] = addPiece(playLayer_, part.piece);
}

void Trophy_Decorate::dumpExtra(nlohmann::json& out) const {
    out["colour"] = colour_;
    out["handles"] = handles_;
    out["top"] = top_;
}

// Each kind in turn from the strip and the buttons, then the next button to the completion screen.
IdleTarget Trophy_Decorate::idleTarget() const {
    if (next_->isVisible()) return idle::tap(next_);
    return nextDecoration(*decoration_);
}

// ---- Touches ----

void Trophy_Decorate::touchBegan(const eng::Touch& t) {
    touchPoint_ = playPoint(t);
    if (next_->isVisible() && next_->boundingBox().containsPoint(scenePoint(t))) {
        openCompletionScreen();
        return;
    }
    decoration_->tapCategoryButtons(t.location);
    decoration_->beginTouch(t.location);
}

void Trophy_Decorate::touchMoved(const eng::Touch& t) {
    touchPoint_ = playPoint(t);
}

void Trophy_Decorate::touchEnded(const eng::Touch& t) {
    touchPoint_ = playPoint(t);
    if (decoration_->endTouch(t.location)) decoration_->tapList(t.location);
}

// ---- Decoration ----

void Trophy_Decorate::rememberPick(int category, int item) {
    if (category == kColour) colour_ = item;
    if (category == kHandles) handles_ = item;
    if (category == kTop) top_ = item;
}

// Handles and top follow the colour; the colour and the base stand alone.
std::string Trophy_Decorate::itemPicture(int category, int item) const {
    if (category == kHandles || category == kTop)
        return numbered(kColouredPattern, category + 1, colour_, item);
    return numbered(kPlainPattern, category + 1, item);
}

// A new colour repaints the parts already on, keeping their items (0 while still hidden).
void Trophy_Decorate::recolourParts(int category) {
    if (category != kColour) return;
    targets_[kHandles]->setPictureName(numbered(kColouredPattern, kHandles + 1, colour_, handles_));
    targets_[kTop]->setPictureName(numbered(kColouredPattern, kTop + 1, colour_, top_));
}

// The next button replaces the settings panel: the last level leads on to the completion screen.
void Trophy_Decorate::finishTrophy() {
    park(panel_);
    hint_->parti_full_main(kConfettiDelay);
    // The photo is whole on disk before the next button can be seen, let alone tapped.
    take_photo();
    next_->setVisible(true);
    eng::Store& store = eng::Store::shared();
    store.setInt(unlockKeyAfter(kLevel), 1);
    store.flush();
}

// Only the trophy's parts, each by itself: no table, background or play-layer offset.
void Trophy_Decorate::take_photo() {
    decoration_->take_photo(kPhotoFile, {hint_->fullParticles()}, [this](eng::RenderTarget& photo) {
        for (const TrophyPart& part : kParts) photo.visit(*targets_[part.category]);
    });
}

void Trophy_Decorate::openCompletionScreen() {
    helper_class::Tap_sound();
    replaceSceneByName(kCompletionScreen);
}

void Trophy_Decorate::itemMoveEffect() {
    decoration_->itemMoveEffect();
}
void Trophy_Decorate::randomSound() {
    decoration_->randomSound();
}
void Trophy_Decorate::setSoundFlag() {
    decoration_->setSoundFlag();
}
