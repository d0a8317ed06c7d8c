/*
 * Builds a bat from two pieces of wood by dragging: first the blade, then the handle, each
 * outlined, cut, glued and wiped, and at last the join. step_ holds the stage, and the opacity of
 * a panel item decides whether that tool can be taken. touchBegan starts a drag, moveWood or
 * moveTool waits for the glow, and kToolUses maps tool and step to the method that plays the
 * animation and sets the next step. The tool methods also close the touch gate and clear drag_;
 * delayed calls then end looped sounds, dim the used tool and light the next.
 */
#include "levels/workshop/bat_maker_two.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>
#include <vector>

#include "app/globals.h"
#include "app/scene_registry.h"
#include "common/helper_class.h"
#include "common/object_table.h"
#include "common/parking.h"
#include "engine/audio/audio.h"
#include "engine/core/actions.h"
#include "engine/core/input.h"
#include "engine/core/random.h"
#include "engine/core/stage.h"
#include "engine/gfx/sprite.h"

namespace {

using eng::Vec2;
namespace act = eng::act;

constexpr const char* kBackground = "BM_2_BG.png";
constexpr float kStartLock = 1.0f;

// The tool panel and its five items (panel-local), pencil at the top, joining tool at the bottom.
constexpr Piece kToolPanel{.name = "tool_panel", .picture = "BM_3_Panel.png", .place = {92, 724}};
constexpr const char* kItemPicture = "BM_2_Panel_Obj_%d.png";
constexpr const char* kMovingToolPicture = "BM_2_Move_Obj_%d.png";
constexpr Vec2 kItemPlaces[] = {{79, 610}, {73, 496}, {74, 362}, {83, 213}, {76, 86}};
constexpr int kLit = 255;
constexpr int kDim = 150;
constexpr int kMovingToolZ = 10;
// A child of the glue tool, so the drops travel with it, 44 units below its origin; the negative z
// draws them behind the tool.
constexpr Piece kGlueDrops{
    .name = "glue_drops", .picture = "BM_2_Move_Obj_3_Ani.png", .place = {0, -44}, .z = -1, .visible = false};

constexpr Piece kWoodStock{.name = "wood_stock", .picture = "BM_2_Wood_Panel.png", .place = {432, 582}};
constexpr Piece kWoodPiece{.name = "wood_piece", .picture = "BM_2_Wood_use.png", .place = {}, .z = 1};
constexpr int kWoodDraggedZ = 10;

constexpr Piece kBladePencil{.name = "blade_pencil",
                             .picture = "BM_2_Bat_Pencil_Ani_1.png",
                             .place = {340, 338},
                             .z = 2,
                             .visible = false};
constexpr Piece kBladeCutter{.name = "blade_cutter",
                             .picture = "BM_2_Bat_Cutter_Ani_1.png",
                             .place = {340, 338},
                             .z = 3,
                             .visible = false};
constexpr Piece kBladeShape{.name = "blade_shape",
                            .picture = "BM_2_Bat_Shape_Main.png",
                            .place = {323, 275},
                            .z = 2,
                            .visible = false};
constexpr Piece kBladeOutline{
    .name = "blade_outline", .picture = "BM_2_Bat_Shape_White.png", .z = 2, .visible = false};
constexpr Piece kHandlePencil{.name = "handle_pencil",
                              .picture = "BM_2_Handle_Pencil_Ani_26.png",
                              .place = {340, 338},
                              .z = 2,
                              .visible = false};
constexpr Piece kHandleCutter{.name = "handle_cutter",
                              .picture = "BM_2_Handle_Cutter_Ani_1.png",
                              .place = {340, 338},
                              .z = 3,
                              .visible = false};
constexpr Piece kHandleShape{.name = "handle_shape",
                             .picture = "BM_2_Handle_Shape_Main.png",
                             .place = {339, 267},
                             .z = 2,
                             .visible = false};
constexpr Piece kHandleOutline{
    .name = "handle_outline", .picture = "BM_2_Handle_Shape_White.png", .z = 2, .visible = false};
// Both finished parts start far out at the sides, at x 950 and -300, and wipeHandle slides them in
// once the shaped handle has left.
constexpr Piece kFinishedHandle{
    .name = "finished_handle", .picture = "BM_2_Bat_Handle.png", .place = {950, 263}, .z = 3};
constexpr Piece kFinishedBlade{
    .name = "finished_blade", .picture = "BM_2_Bat_Front.png", .place = {-300, 260}, .z = 3};

// The glow: the wood stock first, then the bench for wood and tools, the joint for the last tool.
constexpr Vec2 kWoodBenchGlow{304, 276};
constexpr Vec2 kToolGlow{324, 276};
constexpr Vec2 kJoinGlow{342, 262};
constexpr Vec2 kWoodOnBench{325, 266};

// The stroke animations: frames numbered from 1, played once, then the sprite is parked.
struct Stroke {
    const char* frames;
    int count;
    float perFrame;
};
// count times perFrame gives the length that the delays below are built on: 29 x 0.15 = 4.35 s for
// the blade pencil, 27 x 0.15 = 4.05 s for its cutter, then 26 x 0.15 = 3.9 s and 18 x 0.2 = 3.6 s
// for the handle. Changing a frame count or speed means changing the matching Shows, Gone, Done
// and Gate values too.
constexpr Stroke kBladePencilStroke{.frames = "BM_2_Bat_Pencil_Ani_%d.png", .count = 29, .perFrame = 0.15f};
constexpr Stroke kBladeCutterStroke{.frames = "BM_2_Bat_Cutter_Ani_%d.png", .count = 27, .perFrame = 0.15f};
constexpr Stroke kHandlePencilStroke{
    .frames = "BM_2_Handle_Pencil_Ani_%d.png", .count = 26, .perFrame = 0.15f};
constexpr Stroke kHandleCutterStroke{
    .frames = "BM_2_Handle_Cutter_Ani_%d.png", .count = 18, .perFrame = 0.2f};

// Blade.
constexpr float kBladeOutlineShows = 4.3f;
// Opens just after the drawing is complete: the outline appears at 4.3 s, the stroke sprite is
// parked at 4.35 s and touches count again at 4.4 s. The short overlap keeps the bench from being
// empty between the two pictures.
constexpr float kBladeOutlineGate = 4.4f;
constexpr float kBladeCutSparkle = 4.3f;
constexpr float kBladeWoodGone = 4.05f;
constexpr float kBladeCutGate = 4.1f;
constexpr Vec2 kBladeGlueStart{167, 430};
constexpr Vec2 kBladeGlueEnd{614, 430};
constexpr float kBladeGlueSpread = 3.5f;
// The 0.25 s of kToolToStart plus the 3.5 s spread. Tool, drops, sound and gate all end on this
// value.
constexpr float kBladeGlueDone = 3.75f;
constexpr Vec2 kBladeMopStart{447, 340};
constexpr Vec2 kBladeWipePath[] = {{447, 265}, {373, 340}, {373, 265}, {299, 340}, {299, 265}, {225, 340},
                                   {225, 265}, {151, 340}, {151, 265}, {77, 340},  {77, 265}};
// wipeBlade tells down strokes from up strokes by comparing a point's y with this value exactly,
// so the low points in kBladeWipePath have to use the same number; a point with another y gets the
// slower kWipeUp.
constexpr float kWipeLowY = 265;
constexpr float kWipeDown = 0.25f;
constexpr float kWipeUp = 0.5f;
// The run to the start, six down moves of 0.25 s and five up moves of 0.5 s: 0.25 + 1.5 + 2.5 =
// 4.25 s.
constexpr float kBladeWipeDone = 4.25f;
constexpr float kBladeWipeGate = 5.25f;
// The blade leaves at 4.5 s and has finished its 0.75 s slide at 5.25 s, when the gate opens and
// the stock glows again.
constexpr float kBladeAwayWait = 4.5f;
constexpr float kBladeAwayX = -400;
constexpr float kPartAwaySlide = 0.75f;
constexpr float kNextWoodGlow = 5.25f;

// Handle.
constexpr float kHandleOutlineShows = 3.9f;
constexpr float kHandleOutlineGate = 4.0f;
constexpr float kHandleCutDone = 3.6f;
constexpr float kHandleCutGate = 3.7f;
constexpr Vec2 kHandleGlueStart{275, 420};
constexpr Vec2 kHandleGlueEnd{587, 420};
constexpr float kHandleGlueSpread = 2.0f;
constexpr float kHandleGlueDone = 2.25f;
constexpr Vec2 kHandleMopStart{416, 306};
constexpr Vec2 kHandleMopEnd{171, 306};
constexpr float kHandleMopWipe = 2.0f;
constexpr float kHandleWipeDone = 2.25f;
// Covers the whole change-over: the wipe ends at 2.25 s, the shaped handle is away at 3.0 s, and
// the finished parts come in from 3.5 s to 4.0 s, when the joining tool is lit.
constexpr float kHandleWipeGate = 4.0f;
constexpr float kHandleAwayShift = 640;
constexpr float kHandleAwayY = 275;
constexpr float kPartsInWait = 3.5f;
constexpr float kPartsIn = 0.5f;
constexpr Vec2 kHandleIn{524, 263};
constexpr Vec2 kBladeIn{189, 260};
constexpr float kJoinerLit = 4.0f;

// Joining handle and blade.
constexpr Vec2 kJoinStart{468, 317};
constexpr Vec2 kJoinMid{433, 335};
constexpr Vec2 kJoinEnd{470, 353};
constexpr float kJoinStroke = 0.6f;
constexpr Vec2 kJoinSparkle{394, 265};
constexpr float kJoinSparkleAfter = 2.0f;
// The joining tool is parked after 0.25 + 0.6 + 0.6 = 1.45 s; the parts then close up from 1.7 s
// to 1.95 s, just before the sparkle at 2.0 s.
constexpr float kPartsMeetWait = 1.7f;
constexpr float kPartsMeet = 0.25f;
constexpr Vec2 kHandleJoined{490, 263};
constexpr Vec2 kBladeJoined{234, 260};
constexpr float kJoinerDone = 2.0f;
constexpr float kJoinGate = 3.0f;
constexpr float kHandOverAfter = 3.0f;
constexpr float kHandOverFade = 0.5f;
constexpr const char* kNextScene = "Bat_Maker_Three";

constexpr float kToolToStart = 0.25f;

// The next touch of each step: a wood piece from the stock onto the bench, then the step's tool from
// the panel onto the wood, and last the joining tool onto the joint.
using Step = Bat_Maker_Two::Step;
constexpr IdleStep<Step> kIdleSteps[] = {
    {Step::WoodForBlade, idle::drag(kWoodStock, kWoodBenchGlow)},
    {Step::BladeOutline, idle::drag("tool_item_1", kToolGlow)},
    {Step::BladeCut, idle::drag("tool_item_2", kToolGlow)},
    {Step::BladeGlue, idle::drag("tool_item_3", kToolGlow)},
    {Step::BladeWipe, idle::drag("tool_item_4", kToolGlow)},
    {Step::WoodForHandle, idle::drag(kWoodStock, kWoodBenchGlow)},
    {Step::HandleOutline, idle::drag("tool_item_1", kToolGlow)},
    {Step::HandleCut, idle::drag("tool_item_2", kToolGlow)},
    {Step::HandleGlue, idle::drag("tool_item_3", kToolGlow)},
    {Step::HandleWipe, idle::drag("tool_item_4", kToolGlow)},
    {Step::Join, idle::drag("tool_item_5", kJoinGlow)},
};

// Shows the stroke sprite, plays its frames once, then parks it.
eng::ActionPtr strokeAnimation(const Stroke& s, eng::Sprite* sprite) {
    std::vector<std::string> frames;
    for (int i = 1; i <= s.count; ++i) frames.push_back(numbered(s.frames, i));
    return act::sequence(act::show(), act::animate(std::move(frames), s.perFrame),
                         act::callFunc([sprite] { park(sprite); }));
}

eng::ActionPtr showAfter(float seconds) {
    return act::sequence(act::delay(seconds), act::show());
}

// Takes the address so that the id is cleared as well: zero means nothing to stop, so a later call
// from onExit does not stop the same sound twice.
void stopEffect(unsigned* effect) {
    if (*effect != 0) eng::Audio::shared().stopEffect(*effect);
    *effect = 0;
}

}  // namespace

// Which tool answers in which step, and what it does there.
struct Bat_Maker_Two::ToolUse {
    Drag tool;
    Step step;
    void (Bat_Maker_Two::*use)();
};

// Pencil, cutter, glue and mop serve both halves of the bat, so a row is found by tool and step
// together. The methods set step_ themselves: a further step needs a row here, one in kIdleSteps,
// and a method before it that leads there.
const Bat_Maker_Two::ToolUse Bat_Maker_Two::kToolUses[] = {
    {Drag::Pencil, Step::BladeOutline, &Bat_Maker_Two::drawBladeOutline},
    {Drag::Cutter, Step::BladeCut, &Bat_Maker_Two::cutBlade},
    {Drag::Glue, Step::BladeGlue, &Bat_Maker_Two::glueBlade},
    {Drag::Mop, Step::BladeWipe, &Bat_Maker_Two::wipeBlade},
    {Drag::Pencil, Step::HandleOutline, &Bat_Maker_Two::drawHandleOutline},
    {Drag::Cutter, Step::HandleCut, &Bat_Maker_Two::cutHandle},
    {Drag::Glue, Step::HandleGlue, &Bat_Maker_Two::glueHandle},
    {Drag::Mop, Step::HandleWipe, &Bat_Maker_Two::wipeHandle},
    {Drag::Joiner, Step::Join, &Bat_Maker_Two::joinBat},
};

WG_REGISTER_SCENE(Bat_Maker_Two)

bool Bat_Maker_Two::init() {
    if (!initFrame({.level = 2, .background = kBackground})) return false;
    buildPanel();
    buildWood();
    Create_Bat();
    Create_Handle();
    buildFinishedParts();
    step_ = Step::WoodForBlade;
    hint_->blink_hint(kStartLock, kWoodStock.place.x, kWoodStock.place.y);
    return finishFrame(kStartLock);
}

void Bat_Maker_Two::buildPanel() {
    eng::Node* play = playLayer_;
    toolPanel_ = addPiece(play, kToolPanel);
    for (int tool = 1; tool <= kToolCount; ++tool) {
        auto sprite = eng::Sprite::create(numbered(kItemPicture, tool));
        // kIdleSteps refers to the items by this text, so the name and the table have to change
        // together.
        sprite->setName("tool_item_" + std::to_string(tool));
        sprite->setPosition(kItemPlaces[tool - 1]);
        sprite->setOpacity(kDim);
        items_[tool - 1] = toolPanel_->addChild(std::move(sprite));
    }
    // A tool has two sprites: the item keeps its place in the panel, while this one lives in the
    // play layer, above the wood, and is parked between uses. takeTool hides the one as it brings
    // out the other.
    for (int tool = 1; tool <= kToolCount; ++tool) {
        auto sprite = eng::Sprite::create(numbered(kMovingToolPicture, tool));
        sprite->setName("moving_tool_" + std::to_string(tool));
        movingTools_[tool - 1] = play->addChild(std::move(sprite), kMovingToolZ);
        park(movingTools_[tool - 1]);
    }
    // Has to follow the loop above, because the drops hang from moving tool 3.
    glueDrops_ = addPiece(movingTool(3), kGlueDrops);
}

void Bat_Maker_Two::buildWood() {
    eng::Node* play = playLayer_;
    woodStock_ = addPiece(play, kWoodStock);
    // The same sprite is the wood for the blade and later for the handle: the two cuts park it and
    // takeWood brings it back. The stock itself is not carried.
    woodPiece_ = addPiece(play, kWoodPiece);
    park(woodPiece_);
}

void Bat_Maker_Two::Create_Bat() {
    eng::Node* play = playLayer_;
    bladePencil_ = addPiece(play, kBladePencil);
    bladeCutter_ = addPiece(play, kBladeCutter);
    bladeShape_ = addPiece(play, kBladeShape);
    // A child of the shape, so it leaves the bench with it. Both start hidden, and
    // drawBladeOutline has to show each of them.
    bladeOutline_ = addCentred(bladeShape_, kBladeOutline);
}

void Bat_Maker_Two::Create_Handle() {
    eng::Node* play = playLayer_;
    handlePencil_ = addPiece(play, kHandlePencil);
    handleCutter_ = addPiece(play, kHandleCutter);
    handleShape_ = addPiece(play, kHandleShape);
    handleOutline_ = addCentred(handleShape_, kHandleOutline);
}

void Bat_Maker_Two::buildFinishedParts() {
    eng::Node* play = playLayer_;
    finishedHandle_ = addPiece(play, kFinishedHandle);
    finishedBlade_ = addPiece(play, kFinishedBlade);
}

IdleTarget Bat_Maker_Two::idleTarget() const {
    return idleTargetFor(kIdleSteps, step_);
}

void Bat_Maker_Two::dumpExtra(nlohmann::json& out) const {
    out["step"] = static_cast<int>(step_);
    out["drag_mode"] = static_cast<int>(drag_);
}

void Bat_Maker_Two::onExit() {
    // The looped sounds need stopping when the scene is left in mid-step; the pencil is not
    // started as a loop and ends by itself.
    stopEffect(&cutterEffect_);
    stopEffect(&glueOrMopEffect_);
    SceneFrame::onExit();
}

// ---- Touches ----

void Bat_Maker_Two::touchBegan(const eng::Touch& t) {
    const Vec2 p = touchPoint_ = playPoint(t);
    if (woodStock_->boundingBox().containsPoint(p)) {
        if (step_ == Step::WoodForBlade || step_ == Step::WoodForHandle) {
            takeWood();
            return;
        }
    }
    // The items are children of the panel, so their boxes are in its coordinates; the point goes
    // from the play layer through world space into the panel.
    Vec2 inPanel = toolPanel_->convertToNodeSpace(playLayer()->convertToWorldSpace(p));
    for (int tool = 1; tool <= kToolCount; ++tool) {
        // The opacity doubles as the switch: an item at kDim is ignored, so only a tool that
        // lightItem has turned on can be taken.
        if (item(tool)->boundingBox().containsPoint(inPanel) && item(tool)->opacity() == kLit) {
            takeTool(tool);
            return;
        }
    }
}

void Bat_Maker_Two::touchMoved(const eng::Touch& t) {
    touchPoint_ = playPoint(t);
    if (drag_ == Drag::Wood)
        moveWood();
    else if (drag_ != Drag::None)
        moveTool();
}

void Bat_Maker_Two::touchEnded(const eng::Touch& t) {
    touchPoint_ = playPoint(t);
    if (drag_ != Drag::None) putBackDragged();
}

// ---- Helpers ----

void Bat_Maker_Two::lightItem(int tool) {
    item(tool)->setOpacity(kLit);
}

void Bat_Maker_Two::dimItem(int tool) {
    item(tool)->setOpacity(kDim);
    // Ends the hiding done by takeTool, so a used tool is seen in the panel again, now dimmed.
    item(tool)->setVisible(true);
}

void Bat_Maker_Two::passOn(int tool, unsigned* effect, float seconds) {
    // One delayed call ends the old step and opens the next. The sound is stopped before the next
    // item lights; glue and mop share one id, so the mop cannot overwrite it while the glue still
    // sounds. effect points to a member of the scene and is read only when the delay is over. The
    // last tool has no successor to light.
    after(seconds, [this, tool, effect] {
        if (effect) stopEffect(effect);
        dimItem(tool);
        if (tool < kToolCount) lightItem(tool + 1);
    });
}

// The delay is an action on the given node, or on the scene when none is given, so stopping that
// node's actions also cancels the call.
void Bat_Maker_Two::after(float seconds, std::function<void()> fn, eng::Node* node) {
    (node ? node : this)->runAction(act::sequence(act::delay(seconds), act::callFunc(std::move(fn))));
}

// ---- Wood ----

void Bat_Maker_Two::takeWood() {
    helper_class::Tap_sound();
    hint_->hide_hint();
    carryAt(woodPiece_, touchPoint_);
    woodPiece_->setVisible(true);
    woodPiece_->setLocalZOrder(kWoodDraggedZ);
    hint_->blink_hint(0, kWoodBenchGlow.x, kWoodBenchGlow.y);
    drag_ = Drag::Wood;
}

void Bat_Maker_Two::moveWood() {
    carryAt(woodPiece_, touchPoint_);
    if (meetsHintGlow(woodPiece_)) putWoodOnBench();
}

void Bat_Maker_Two::putWoodOnBench() {
    hint_->hide_hint();
    woodPiece_->setPosition(kWoodOnBench);
    hint_->parti_main(kWoodOnBench, 0);
    woodPiece_->setLocalZOrder(kWoodPiece.z);
    drag_ = Drag::None;
    // Lighting the pencil starts the tool chain for this half; from here passOn lights the others
    // in turn, up to the mop.
    lightItem(1);
    step_ = step_ == Step::WoodForHandle ? Step::HandleOutline : Step::BladeOutline;
}

// ---- Tools ----

void Bat_Maker_Two::takeTool(int tool) {
    helper_class::Tap_sound();
    hint_->hide_hint();
    carryAt(movingTool(tool), touchPoint_);
    item(tool)->setVisible(false);
    // The tool number is used as the Drag value and cast back in moveTool and putBackDragged, so
    // the tool values of Drag have to equal the panel numbers.
    drag_ = static_cast<Drag>(tool);
    Vec2 glow = drag_ == Drag::Joiner ? kJoinGlow : kToolGlow;
    hint_->blink_hint(0, glow.x, glow.y);
}

void Bat_Maker_Two::moveTool() {
    eng::Sprite* tool = movingTool(static_cast<int>(drag_));
    carryAt(tool, touchPoint_);
    if (!meetsHintGlow(tool)) return;
    for (const ToolUse& use : kToolUses) {
        if (use.tool == drag_ && use.step == step_) {
            (this->*use.use)();
            // The method just called has changed drag_ and step_, so the search must not go on
            // comparing with them.
            return;
        }
    }
}

void Bat_Maker_Two::drawBladeOutline() {
    pencilEffect_ = eng::Audio::shared().playEffect("pencil.mp3");
    hint_->hide_hint();
    // The drawing is played by a separate stroke sprite, so the carried pencil is parked at once.
    // Glue, mop and joining tool instead move the carried sprite itself and park it at the end.
    park(movingTool(1));
    bladePencil_->runAction(strokeAnimation(kBladePencilStroke, bladePencil_));
    bladeOutline_->runAction(showAfter(kBladeOutlineShows));
    bladeShape_->runAction(showAfter(kBladeOutlineShows));
    hint_->parti_main(kBladeShape.place, kBladeOutlineShows);
    setToucheOff(kBladeOutlineGate);
    drag_ = Drag::None;
    passOn(1, &pencilEffect_, kBladeOutlineGate);
    step_ = Step::BladeCut;
}

void Bat_Maker_Two::cutBlade() {
    hint_->hide_hint();
    park(movingTool(2));
    cutterEffect_ = eng::Audio::shared().playEffect("2_cutter.mp3", true);
    bladeCutter_->runAction(strokeAnimation(kBladeCutterStroke, bladeCutter_));
    hint_->parti_main(kBladeShape.place, kBladeCutSparkle);
    eng::Sprite* wood = woodPiece_;
    // The wood has to stay beneath the cutter frames until the last of them ends at 4.05 s; then
    // it goes, leaving the cut shape.
    after(
        kBladeWoodGone, [wood] { park(wood); }, wood);
    setToucheOff(kBladeCutGate);
    passOn(2, &cutterEffect_, kBladeCutGate);
    drag_ = Drag::None;
    step_ = Step::BladeGlue;
}

void Bat_Maker_Two::glueBlade() {
    glueOrMopEffect_ = eng::Audio::shared().playEffect("3_glue_drop.mp3", true);
    hint_->hide_hint();
    eng::Sprite* glue = movingTool(3);
    eng::Sprite* drops = glueDrops_;
    // The tool may be anywhere near the glow when the step starts, hence the short run to a fixed
    // start point. The drops show only once the spreading begins.
    glue->runAction(act::sequence(
        act::moveTo(kToolToStart, kBladeGlueStart), act::callFunc([drops] { drops->setVisible(true); }),
        act::moveTo(kBladeGlueSpread, kBladeGlueEnd), act::callFunc([glue] { park(glue); })));
    drops->runAction(act::sequence(act::delay(kBladeGlueDone), act::hide()));
    setToucheOff(kBladeGlueDone);
    passOn(3, &glueOrMopEffect_, kBladeGlueDone);
    hint_->parti_main(kBladeShape.place, kBladeGlueDone);
    drag_ = Drag::None;
    step_ = Step::BladeWipe;
}

void Bat_Maker_Two::wipeBlade() {
    glueOrMopEffect_ = eng::Audio::shared().playEffect("mop.mp3", true);
    hint_->hide_hint();
    eng::Sprite* mop = movingTool(4);
    std::vector<eng::ActionPtr> wipe;
    wipe.push_back(act::moveTo(kToolToStart, kBladeMopStart));
    for (Vec2 p : kBladeWipePath) wipe.push_back(act::moveTo(p.y == kWipeLowY ? kWipeDown : kWipeUp, p));
    wipe.push_back(act::callFunc([mop] { park(mop); }));
    mop->runAction(act::sequence(std::move(wipe)));
    setToucheOff(kBladeWipeGate);
    // The blade is done: no tool is lit until the second wood piece is on the bench.
    after(kBladeWipeDone, [this] {
        stopEffect(&glueOrMopEffect_);
        dimItem(4);
    });
    hint_->parti_main(kBladeShape.place, kBladeWipeDone);
    step_ = Step::WoodForHandle;
    bladeShape_->runAction(act::sequence(act::delay(kBladeAwayWait),
                                         act::moveTo(kPartAwaySlide, {kBladeAwayX, kBladeShape.place.y})));
    hint_->blink_hint(kNextWoodGlow, kWoodStock.place.x, kWoodStock.place.y);
    drag_ = Drag::None;
}

void Bat_Maker_Two::drawHandleOutline() {
    hint_->hide_hint();
    park(movingTool(1));
    pencilEffect_ = eng::Audio::shared().playEffect("pencil.mp3");
    handlePencil_->runAction(strokeAnimation(kHandlePencilStroke, handlePencil_));
    handleOutline_->runAction(showAfter(kHandleOutlineShows));
    handleShape_->runAction(showAfter(kHandleOutlineShows));
    hint_->parti_main(kHandleShape.place, kHandleOutlineShows);
    setToucheOff(kHandleOutlineGate);
    drag_ = Drag::None;
    passOn(1, &pencilEffect_, kHandleOutlineGate);
    step_ = Step::HandleCut;
}

void Bat_Maker_Two::cutHandle() {
    hint_->hide_hint();
    park(movingTool(2));
    cutterEffect_ = eng::Audio::shared().playEffect("2_cutter.mp3", true);
    handleCutter_->runAction(strokeAnimation(kHandleCutterStroke, handleCutter_));
    hint_->parti_main(kHandleShape.place, kHandleCutDone);
    eng::Sprite* wood = woodPiece_;
    after(
        kHandleCutDone, [wood] { park(wood); }, wood);
    setToucheOff(kHandleCutGate);
    passOn(2, &cutterEffect_, kHandleCutGate);
    drag_ = Drag::None;
    step_ = Step::HandleGlue;
}

void Bat_Maker_Two::glueHandle() {
    hint_->hide_hint();
    glueOrMopEffect_ = eng::Audio::shared().playEffect("3_glue_drop.mp3", true);
    eng::Sprite* glue = movingTool(3);
    eng::Sprite* drops = glueDrops_;
    glue->runAction(act::sequence(
        act::moveTo(kToolToStart, kHandleGlueStart), act::callFunc([drops] { drops->setVisible(true); }),
        act::moveTo(kHandleGlueSpread, kHandleGlueEnd), act::callFunc([glue] { park(glue); })));
    drops->runAction(act::sequence(act::delay(kHandleGlueDone), act::hide()));
    setToucheOff(kHandleGlueDone);
    passOn(3, &glueOrMopEffect_, kHandleGlueDone);
    hint_->parti_main(kHandleShape.place, kHandleGlueDone);
    drag_ = Drag::None;
    step_ = Step::HandleWipe;
}

void Bat_Maker_Two::wipeHandle() {
    glueOrMopEffect_ = eng::Audio::shared().playEffect("mop.mp3", true);
    hint_->hide_hint();
    eng::Sprite* mop = movingTool(4);
    mop->runAction(act::sequence(act::moveTo(kToolToStart, kHandleMopStart),
                                 act::moveTo(kHandleMopWipe, kHandleMopEnd),
                                 act::callFunc([mop] { park(mop); })));
    setToucheOff(kHandleWipeGate);
    hint_->parti_main(kHandleShape.place, kHandleWipeDone);
    after(
        kHandleWipeDone, [this] { stopEffect(&glueOrMopEffect_); }, background());
    step_ = Step::Join;
    // The x is read now, while the shape still stands at 339, so the target is 339 + 640 = 979.
    handleShape_->runAction(act::sequence(
        act::delay(kHandleWipeDone),
        act::moveTo(kPartAwaySlide, {handleShape_->positionX() + kHandleAwayShift, kHandleAwayY})));
    finishedHandle_->runAction(act::sequence(act::delay(kPartsInWait), act::moveTo(kPartsIn, kHandleIn)));
    finishedBlade_->runAction(act::sequence(act::delay(kPartsInWait), act::moveTo(kPartsIn, kBladeIn)));
    // passOn does not fit here: the sound stops at 2.25 s, but the joining tool may light only
    // when both parts have arrived at 4.0 s.
    after(kJoinerLit, [this] {
        dimItem(4);
        lightItem(5);
    });
    drag_ = Drag::None;
}

void Bat_Maker_Two::joinBat() {
    hint_->hide_hint();
    eng::Sprite* joiner = movingTool(5);
    joiner->runAction(act::sequence(act::moveTo(kToolToStart, kJoinStart),
                                    act::callFunc([] { eng::Audio::shared().playEffect("3_glue_drop.mp3"); }),
                                    act::moveTo(kJoinStroke, kJoinMid), act::moveTo(kJoinStroke, kJoinEnd),
                                    act::callFunc([joiner] { park(joiner); })));
    hint_->parti_main(kJoinSparkle, kJoinSparkleAfter);
    finishedHandle_->runAction(
        act::sequence(act::delay(kPartsMeetWait), act::moveTo(kPartsMeet, kHandleJoined)));
    finishedBlade_->runAction(
        act::sequence(act::delay(kPartsMeetWait), act::moveTo(kPartsMeet, kBladeJoined)));
    setToucheOff(kJoinGate);
    after(kJoinerDone, [this] { dimItem(5); });
    // Falls due with the gate, at 3.0 s. HandOver has no row in kToolUses or kIdleSteps, so no
    // further tool use follows.
    after(
        kHandOverAfter, [this] { handOver(); }, background());
    drag_ = Drag::None;
    step_ = Step::HandOver;
}

// A drop that missed: the wood goes back to the stock, a tool back to its place in the panel.
void Bat_Maker_Two::putBackDragged() {
    // Expects drag_ to be set, which touchEnded checks: None would be taken for a tool number in
    // the else branch.
    if (drag_ == Drag::Wood) {
        park(woodPiece_);
    } else {
        int tool = static_cast<int>(drag_);
        park(movingTool(tool));
        // The item was hidden but not dimmed, so it comes back lit and the step can be tried
        // again.
        item(tool)->setVisible(true);
        if (drag_ == Drag::Glue) glueDrops_->setVisible(false);
    }
    hint_->hide_hint();
    drag_ = Drag::None;
}

// Hands the finished bat to the painting scene.
void Bat_Maker_Two::handOver() {
    replaceSceneByName(kNextScene, kHandOverFade);
}
