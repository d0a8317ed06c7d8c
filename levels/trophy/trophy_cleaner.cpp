#include "levels/trophy/trophy_cleaner.h"

#include <nlohmann/json.hpp>

#include <span>

#include "app/scene_registry.h"
#include "app/screen_fit.h"
#include "common/helper_class.h"
#include "common/object_table.h"
#include "common/parking.h"
#include "engine/core/actions.h"
#include "engine/gfx/sprite.h"
#include "levels/trophy/trophy_buttons.h"

namespace {

using eng::Vec2;
namespace act = eng::act;

constexpr int kLevel = 11;
constexpr float kStartLock = 2.0f;
constexpr const char* kBackground = "TC_Bg.png";
constexpr float kPanelOpenDelay = 0.5f;
constexpr float kCompletionGate = 0.5f;

constexpr Piece kTable{.name = "table", .picture = "TC_Table.png", .place = {362, 184}};
constexpr Piece kTrophy{.name = "trophy", .picture = "TC_Trophy_main.png", .place = {366, 611}};

// The dirt of each tool, layer by layer, on the trophy.
constexpr Piece kDirtOne[] = {
    {.name = "dust_1", .picture = "TC_Dust_1_1.png", .place = {312, 708}},
    {.name = "dust_2", .picture = "TC_Dust_1_2.png", .place = {419, 661}},
    {.name = "dust_3", .picture = "TC_Dust_1_3.png", .place = {349, 458}},
    {.name = "dust_4", .picture = "TC_Dust_1_4.png", .place = {309, 855}},
};
constexpr Piece kDirtTwo[] = {
    {.name = "stain_1", .picture = "TC_Dust_2_1.png", .place = {339, 895}},
    {.name = "stain_2", .picture = "TC_Dust_2_2.png", .place = {443, 818}},
    {.name = "stain_3", .picture = "TC_Dust_2_3.png", .place = {372, 765}},
    {.name = "stain_4", .picture = "TC_Dust_2_4.png", .place = {329, 609}},
    {.name = "stain_5", .picture = "TC_Dust_2_5.png", .place = {403, 457}},
};
constexpr Piece kDirtThree[] = {
    {.name = "mud_1", .picture = "TC_Dust_3.png", .place = {389, 409}},
    {.name = "mud_2", .picture = "TC_Dust_3.png", .place = {310, 651}},
    {.name = "mud_3", .picture = "TC_Dust_3.png", .place = {314, 809}},
    {.name = "mud_4", .picture = "TC_Dust_3.png", .place = {405, 861}},
};
constexpr Piece kDirtFour[] = {
    {.name = "smear_1", .picture = "TC_Dust_4.png", .place = {308, 373}},
    {.name = "smear_2", .picture = "TC_Dust_4.png", .place = {363, 525}},
    {.name = "smear_3", .picture = "TC_Dust_4.png", .place = {300, 760}},
    {.name = "smear_4", .picture = "TC_Dust_4.png", .place = {433, 771}},
};

// One row per tool: its dirt, its sound, and where its contact probe sits from the finger. The
// steamer's boiling runs 11 s and keeps every tool's sound back meanwhile (they share the gate).
struct ToolRow {
    std::span<const Piece> dirt;
    RubPatches::Sound sound;
    Vec2 probe;
};
const ToolRow kToolRows[Trophy_Cleaner::kTools] = {
    {kDirtOne, {.file = "cleaning_brush.mp3", .gap = 0.75f}, {-35, 80}},
    {kDirtTwo, {.file = "boiling.mp3", .gap = 11.0f}, {-145, 120}},
    {kDirtThree, {.file = "broom_stick.mp3", .gap = 0.75f}, {0, 50}},
    {kDirtFour, {.file = "broom_stick.mp3", .gap = 0.75f}, {0, 50}},
};

// Buttons on the scene layer slide in on the left; the lit one holds the tool to use now.
constexpr const char* kButtonPattern = "TC_Btn_%d.png";
constexpr const char* kEmptySlot = "TC_BTN_Blank.png";
constexpr Vec2 kButtonPlaces[Trophy_Cleaner::kTools] = {{75, 855}, {75, 700}, {75, 545}, {75, 390}};
constexpr int kButtonZ = 0;  // under the play layer: a tool picked up is drawn above its button
constexpr int kLit = 255;
constexpr int kDimmed = 150;

// Tools wait off screen, left of their buttons.
constexpr const char* kToolPattern = "TC_Move_item_%d.png";
constexpr float kToolsOffLeft = 350;
constexpr int kToolZ = 10;
constexpr Piece kSteam{.name = "steam", .picture = "TC_Move_item_2_Ani.png", .place = {-53, 170}, .z = -1};

// Only the probe's box is used: the tools touch the dirt at their tip, not their whole picture.
constexpr Piece kProbe{.name = "probe",
                       .picture = "TC_Dust_1_1.png",
                       .place = {362, 184},
                       .z = 50,
                       .visible = false,
                       .scale = 0.5f};

}  // namespace

WG_REGISTER_SCENE(Trophy_Cleaner)

Vec2 Trophy_Cleaner::probeOffset(int tool) {
    return kToolRows[tool - 1].probe;
}

bool Trophy_Cleaner::init() {
    if (!initFrame({.level = kLevel, .background = kBackground})) return false;
    for (int k = 0; k < kDirtHints; ++k) dirtHints_.push_back(addHintLayer());
    buildTrophy();
    buildTools();
    return finishFrame(kStartLock);
}

void Trophy_Cleaner::buildTrophy() {
    addPiece(playLayer_, kTable);
    addPiece(playLayer_, kTrophy);
    // The scene layer gates every tool's sound.
    for (int i = 0; i < kTools; ++i) {
        dirt_[i] = RubPatches(this, kToolRows[i].sound, hint_, dirtHints_);
        for (const Piece& row : kToolRows[i].dirt) dirt_[i].add(playLayer_, row);
    }
}

void Trophy_Cleaner::buildTools() {
    std::vector<eng::Sprite*> buttons = addSlidingButtons(this, kButtonPattern, kButtonPlaces, kButtonZ);
    for (int i = 0; i < kTools; ++i) {
        buttons_[i] = buttons[i];
        buttons_[i]->setOpacity(i == 0 ? kLit : kDimmed);
        const Vec2 at = kButtonPlaces[i];
        auto tool = eng::Sprite::create(numbered(kToolPattern, i + 1));
        tool->setPosition(at.x - kToolsOffLeft, at.y);
        tools_[i] = playLayer_->addChild(std::move(tool), kToolZ);
    }
    addPiece(tools_[1], kSteam);
    probe_ = addPiece(playLayer_, kProbe);
}

void Trophy_Cleaner::dumpExtra(nlohmann::json& out) const {
    out["drag_mode"] = drag_;
    int active = 0;
    for (int i = 1; i <= kTools; ++i)
        if (isActive(i)) active = i;
    out["active_tool"] = active;
}

// The back key in the middle of steaming leaves no boiling behind.
void Trophy_Cleaner::onExit() {
    stopBoiling();
    SceneFrame::onExit();
}

// Only the boiling this scene started: its id is kept from the moment it starts.
void Trophy_Cleaner::stopBoiling() {
    dirt_[kSteamer - 1].stopSound();
}

// The lit tool from its button over its own dirt, its probe on the first layer still there.
IdleTarget Trophy_Cleaner::idleTarget() const {
    for (int i = 1; i <= kTools; ++i)
        if (isActive(i)) return idle::drag(toolButton(i), kToolRows[i - 1].dirt, probeOffset(i));
    return {};
}

bool Trophy_Cleaner::isActive(int tool) const {
    return buttons_[tool - 1]->opacity() == kLit;
}

// ---- Touches ----

void Trophy_Cleaner::touchBegan(const eng::Touch& t) {
    touchPoint_ = playPoint(t);
    const Vec2 p = scenePoint(t);
    for (int i = 1; i <= kTools; ++i) {
        if (!toolButton(i)->boundingBox().containsPoint(p) || !isActive(i)) continue;
        pickUpTool(i);
        return;
    }
}

void Trophy_Cleaner::touchMoved(const eng::Touch& t) {
    touchPoint_ = playPoint(t);
    if (drag_ != 0) rubDirt(drag_);
}

void Trophy_Cleaner::touchEnded(const eng::Touch& t) {
    touchPoint_ = playPoint(t);
    if (drag_ != 0) putToolBack(drag_);
}

// ---- Step actions ----

void Trophy_Cleaner::pickUpTool(int i) {
    helper_class::Tap_sound();
    carryAt(tool(i), touchPoint_);
    toolButton(i)->setPictureName(kEmptySlot);
    drag_ = i;
    dirt_[i - 1].showHints();
}

void Trophy_Cleaner::rubDirt(int i) {
    carryAt(tool(i), touchPoint_);
    probe_->setPosition(touchPoint_ + probeOffset(i));
    if (dirt_[i - 1].rub(probe_->boundingBox()) == RubPatches::Rub::Cleared) toolDone(i);
}

// The dirt keeps what was rubbed off; picking the tool up again goes on from there.
void Trophy_Cleaner::putToolBack(int i) {
    toolButton(i)->setPictureName(numbered(kButtonPattern, i));
    stopBoiling();
    dirt_[i - 1].hideHints();
    park(tool(i));
    drag_ = 0;
}

void Trophy_Cleaner::toolDone(int i) {
    if (i == kSteamer) stopBoiling();
    park(tool(i));
    park(probe_);
    toolButton(i)->setOpacity(kDimmed);
    toolButton(i)->setPictureName(numbered(kButtonPattern, i));
    drag_ = 0;
    if (i < kTools)
        toolButton(i + 1)->setOpacity(kLit);
    else
        completeLevel(kPanelOpenDelay, kCompletionGate);
}
