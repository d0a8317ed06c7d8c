/*
 * Plays a cleaning job in three stages, dust, puddles and rubbish, as a state machine driven by
 * touches. A touch on something the current phase_ allows puts a code into drag_ and the object's
 * old place into returnPoint_; moves carry the object and test for contact, and a release before
 * the work is done puts it back. Contact finishes the work, not release: RubPatches reports when
 * its patches are cleared, and rubbish is binned as soon as it meets the bin. Ending a stage
 * resets drag_ and advances phase_, and between stages touches are off while the tools slide.
 */
#include "levels/stadium/claening_view.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "app/scene_registry.h"
#include "app/screen_fit.h"
#include "common/helper_class.h"
#include "common/object_table.h"
#include "common/parking.h"
#include "engine/core/actions.h"
#include "engine/core/input.h"
#include "engine/gfx/sprite.h"

namespace {

using eng::Vec2;
namespace act = eng::act;

constexpr const char* kBackground = "Cleaning_Bg.png";

// The play layer's objects, in the order they are added: piece k, then dust patch k and puddle k.
constexpr const char* kPiecePicture = "Cleaning_Dart_%d.png";
// Index k belongs to piece k + 1: the first place is that of "rubbish_1" with
// "Cleaning_Dart_1.png".
constexpr Vec2 kPieceAt[Claening_View::kPieces] = {
    {235, 116}, {82, 180}, {85, 543}, {360, 548}, {246, 700}, {167, 828}, {573, 701}, {280, 278},
    {443, 575}, {53, 432}, {76, 73},  {495, 905}, {71, 272},  {328, 784}, {255, 419},
};
constexpr const char* kDustPicture = "Cleaning_Dust_%d.png";
constexpr Vec2 kDustAt[Claening_View::kPatches] = {{73, 824}, {395, 823}, {559, 542}};
constexpr const char* kWaterPicture = "Cleaning_Water_%d.png";
constexpr Vec2 kWaterAt[Claening_View::kPatches] = {{244, 535}, {382, 340}, {88, 682}};
constexpr Piece kBinBack{.name = "bin_back", .picture = "Cleaning_Dustbeen_Back.png", .place = {518, 187}};
// Same place as the back but at z 2, so a piece at kRestZ (1) is covered by the front. The back is
// also the contact box and the landing point.
constexpr Piece kBinFront{
    .name = "bin_front", .picture = "Cleaning_Dustbeen_Front.png", .place = {518, 187}, .z = 2};
constexpr Piece kBrush{.name = "brush", .picture = "Cleaning_Move_Obj_1.png", .place = {900, 986}, .z = 2};
constexpr Piece kWiper{.name = "wiper", .picture = "Cleaning_Move_Obj_2.png", .place = {-300, 965}, .z = 2};

constexpr RubPatches::Sound kBrushSound{.file = "cleaning_brush.mp3", .gap = 0.75f};
constexpr RubPatches::Sound kWiperSound{.file = "broom_stick.mp3", .gap = 0.75f};

// Equals kBrushWait + kToolSlide (0.75 + 0.5), so touches open just as the brush arrives.
constexpr float kStartLock = 1.25f;
// The tools come and go with a slide.
constexpr float kBrushWait = 0.75f;
constexpr Vec2 kBrushIn{568, 986};
constexpr float kToolSlide = 0.5f;
constexpr float kWiperWait = 0.5f;
constexpr Vec2 kWiperIn{62, 965};
// Equals kWiperWait + kToolSlide (0.5 + 0.5): the wiper has arrived when touches come back.
constexpr float kDustDoneGate = 1.0f;
constexpr float kWaterDoneGate = 0.5f;

// The rubbish: the hand points at the bin while a piece is carried.
constexpr float kBinHintStroke = 0.5f;
constexpr Vec2 kBinHintFrom{515, 363};
constexpr Vec2 kBinHintTo{515, 323};
constexpr float kBinHintRotation = -180;
constexpr int kCarriedZ = 15;
constexpr int kRestZ = 1;  // behind the bin's front
// A binned piece arcs from above the bin's mouth down into it, spinning twice.
constexpr Vec2 kBinMouth{423, 291};
constexpr float kBinArc = 0.75f;
constexpr float kBinArcHeight = 150;
constexpr float kBinSpin = -720;
// Must stay below kBinArc: at 0.35 s of 0.75 s the piece is about halfway and passes behind the
// front while still moving.
constexpr float kBehindFrontAfter = 0.35f;
// Slightly longer than kBinArc, so a fall has ended and its piece is parked before the next one
// can be picked up.
constexpr float kBinGate = 0.8f;
constexpr float kPanelDelay = 1.5f;

// The next touch of each phase: the brush over a dust patch, the wiper over a puddle, a piece of
// rubbish into the bin.
constexpr const char* kPieceName = "rubbish_%d";
constexpr const char* kDustName = "dust_%d";
constexpr const char* kWaterName = "water_%d";
using Phase = Claening_View::Phase;
// One row for each phase that waits for a touch; Finished has none.
constexpr IdleStep<Phase> kIdleSteps[] = {
    {Phase::Dust, idle::drag(kBrush, kDustName)},
    {Phase::Water, idle::drag(kWiper, kWaterName)},
    {Phase::Rubbish, idle::drag(kPieceName, kBinBack)},
};

// Where a tool that is done goes: just past the visible edge on that side (play-layer points), so
// it leaves the screen whatever its width and wherever the tool was let go.
float pastVisibleEdge(const eng::Node* tool, int side) {
    // The layer's offset, negated, is the visible left edge in play-layer points. With an offset
    // of 40, a visible width of 720 and a tool 100 wide, the right exit is -40 + 720 + 50 = 730
    // and the left exit is -40 - 50 = -90.
    const float left = -gameLayerOffset().x;
    const float half = tool->boundingBox().size.width / 2;
    return side > 0 ? left + layout().ViewResolutionSize.width + half : left - half;
}

}  // namespace

WG_REGISTER_SCENE(Claening_View)

bool Claening_View::init() {
    if (!initFrame({.level = 4, .background = kBackground})) return false;
    // The reference fills the array itself. The layers must exist before the two RubPatches below
    // receive their pointers; both groups can share them because dust and water are never worked
    // on in the same phase.
    for (helper_class*& hint : patchHints_) hint = addHintLayer();
    const std::vector<helper_class*> hints(patchHints_.begin(), patchHints_.end());
    // Both groups are assigned before buildGround() adds patches to them; assigning afterwards
    // would replace the filled objects with empty ones.
    dust_ = RubPatches(this, kBrushSound, hint_, hints);
    water_ = RubPatches(this, kWiperSound, hint_, hints);
    buildGround();
    binBack_ = addPiece(playLayer_, kBinBack);
    addPiece(playLayer_, kBinFront);
    brush_ = addPiece(playLayer_, kBrush);
    wiper_ = addPiece(playLayer_, kWiper);
    brush_->runAction(
        act::sequence(act::delay(kBrushWait), act::easeBackInOut(act::moveTo(kToolSlide, kBrushIn))));
    phase_ = Phase::Dust;
    // No hint at the start: the sliding brush is the cue.
    return finishFrame(kStartLock);
}

void Claening_View::buildGround() {
    for (int i = 0; i < kPieces; ++i) {
        // The names live in local strings because Piece holds bare character pointers, which must
        // stay valid through the addPiece call.
        const std::string piece = numbered(kPieceName, i + 1);
        const std::string picture = numbered(kPiecePicture, i + 1);
        pieces_[i] =
            addPiece(playLayer_, {.name = piece.c_str(), .picture = picture.c_str(), .place = kPieceAt[i]});
        // The first three rounds also add a dust patch and a puddle, which gives the mixed order
        // described above. This relies on kPatches not exceeding kPieces.
        if (i >= kPatches) continue;
        const std::string dust = numbered(kDustName, i + 1), water = numbered(kWaterName, i + 1);
        const std::string dustPicture = numbered(kDustPicture, i + 1),
                          waterPicture = numbered(kWaterPicture, i + 1);
        dust_.add(playLayer_, {.name = dust.c_str(), .picture = dustPicture.c_str(), .place = kDustAt[i]});
        water_.add(playLayer_,
                   {.name = water.c_str(), .picture = waterPicture.c_str(), .place = kWaterAt[i]});
    }
}

IdleTarget Claening_View::idleTarget() const {
    return idleTargetFor(kIdleSteps, phase_);
}

void Claening_View::dumpExtra(nlohmann::json& out) const {
    out["phase"] = static_cast<int>(phase_);
    out["drag_mode"] = drag_;
    out["binned"] = binned_;
    out["falling_piece"] = falling_;
    // push_back turns a missing key into an array, so each list holds three opacities in patch
    // order. The patches must already have been added by init().
    for (int k = 0; k < kPatches; ++k) {
        out["dust_opacity"].push_back(dust_.patch(k)->opacity());
        out["water_opacity"].push_back(water_.patch(k)->opacity());
    }
}

// ---- Touches ----

void Claening_View::touchBegan(const eng::Touch& t) {
    const Vec2 p = touchPoint_ = playPoint(t);
    if (brush_->boundingBox().containsPoint(p) && phase_ == Phase::Dust) {
        pickUpTool(brush_, kDragBrush, dust_);
        return;
    }
    if (wiper_->boundingBox().containsPoint(p) && phase_ == Phase::Water) {
        pickUpTool(wiper_, kDragWiper, water_);
        return;
    }
    if (phase_ != Phase::Rubbish) return;
    // Where boxes overlap, the lowest number wins. The index is passed on plus one, since 0 in
    // drag_ means that nothing is carried.
    for (int i = 0; i < kPieces; ++i) {
        if (pieces_[i]->boundingBox().containsPoint(p)) {
            pickUpPiece(i + 1);
            return;
        }
    }
}

void Claening_View::touchMoved(const eng::Touch& t) {
    touchPoint_ = playPoint(t);
    // Piece numbers 1 to 15 and the tool codes 101 and 102 share drag_ without overlapping. Once a
    // move has finished the work, drag_ is kDragNone and the rest of the same gesture does
    // nothing.
    if (drag_ == kDragBrush)
        rubDust();
    else if (drag_ == kDragWiper)
        rubWater();
    else if (drag_ >= 1 && drag_ <= kPieces)
        movePiece();
}

void Claening_View::touchEnded(const eng::Touch& t) {
    touchPoint_ = playPoint(t);
    if (drag_ != kDragNone) putBackDragged();
}

// ---- Step actions ----

void Claening_View::pickUpTool(eng::Sprite* tool, int drag, RubPatches& patches) {
    helper_class::Tap_sound();
    drag_ = drag;
    // Read before carryAt moves the tool, or the way back would be lost.
    returnPoint_ = tool->position();
    carryAt(tool, touchPoint_);
    patches.showHints();
}

void Claening_View::rubDust() {
    // The tool moves first, so the rub is tested with its box at the new finger position.
    carryAt(brush_, touchPoint_);
    if (dust_.rub(brush_->boundingBox()) == RubPatches::Rub::Cleared) dustCleared();
}

void Claening_View::rubWater() {
    carryAt(wiper_, touchPoint_);
    if (water_.rub(wiper_->boundingBox()) == RubPatches::Rub::Cleared) waterCleared();
}

// The brush leaves to the right, the wiper comes in from the left.
void Claening_View::dustCleared() {
    brush_->stopAllActions();
    // Only x changes: the brush leaves at the height where the last patch was cleared.
    brush_->runAction(
        act::easeBackInOut(act::moveTo(kToolSlide, {pastVisibleEdge(brush_, +1), brush_->positionY()})));
    wiper_->stopAllActions();
    wiper_->runAction(
        act::sequence(act::delay(kWiperWait), act::easeBackInOut(act::moveTo(kToolSlide, kWiperIn))));
    setToucheOff(kDustDoneGate);
    // Without this, lifting the finger would reach putBackDragged() and set the brush back to
    // returnPoint_ during its exit.
    drag_ = kDragNone;
    phase_ = Phase::Water;
}

// The wiper leaves to the left and the rubbish pulses for attention.
void Claening_View::waterCleared() {
    wiper_->stopAllActions();
    wiper_->runAction(
        act::easeBackInOut(act::moveTo(kToolSlide, {pastVisibleEdge(wiper_, -1), wiper_->positionY()})));
    setToucheOff(kWaterDoneGate);
    // Covers all fifteen pieces, as none can be binned before this phase.
    for (eng::Sprite* piece : pieces_) helper_class::Scale_in_out(piece);
    drag_ = kDragNone;
    phase_ = Phase::Rubbish;
}

void Claening_View::pickUpPiece(int i) {
    helper_class::Tap_sound();
    hint_->one_way_hint(kBinHintStroke, kBinHintFrom.x, kBinHintFrom.y, kBinHintTo.x, kBinHintTo.y, 0,
                        kBinHintRotation);
    eng::Sprite* piece = pieces_[i - 1];
    returnPoint_ = piece->position();
    carryAt(piece, touchPoint_);
    // The pulse may have left the piece at another size when it is caught.
    piece->setScale(1);
    // Above the bin's front and the tools, which are at z 2.
    piece->setLocalZOrder(kCarriedZ);
    drag_ = i;
}

void Claening_View::movePiece() {
    eng::Sprite* piece = pieces_[drag_ - 1];
    carryAt(piece, touchPoint_);
    // Touching the box of the bin's back is enough; the player need not let go over it.
    if (piece->boundingBox().intersectsRect(binBack_->boundingBox())) binPiece(drag_);
}

// One arc from the bin's mouth that lands on the bin, then the piece is gone.
void Claening_View::binPiece(int i) {
    eng::Sprite* piece = pieces_[i - 1];
    hint_->hide_hint();
    ++binned_;
    // Each fall starts from the same point, wherever the piece met the bin.
    piece->setPosition(kBinMouth);
    falling_ = i;
    // Ends the pulse. It has to come before the two runActions below, which it would otherwise
    // cancel.
    piece->stopAllActions();
    piece->runAction(act::sequence(act::spawn(act::jumpTo(kBinArc, binBack_->position(), kBinArcHeight, 1),
                                              act::rotateBy(kBinArc, kBinSpin)),
                                   act::callFunc([piece] { park(piece); })));
    // Runs beside the arc on its own clock. falling_ therefore covers just the part of the fall in
    // front of the bin, the first 0.35 s.
    piece->runAction(act::sequence(act::delay(kBehindFrontAfter), act::callFunc([this, piece] {
                                       piece->setLocalZOrder(kRestZ);
                                       falling_ = 0;
                                   })));
    hint_->parti_main(binBack_->position(), kBinArc);
    drag_ = kDragNone;
    // Pieces 1 to 14 reopen touches after kBinGate; the fifteenth ends the level instead.
    if (binned_ < kPieces) {
        setToucheOff(kBinGate);
        return;
    }
    completeLevel(kPanelDelay, kPanelDelay);
    // touchBegan has no branch for this phase, so nothing can be picked up any more.
    phase_ = Phase::Finished;
}

// A tool or piece let go before its work: back where it was picked up.
void Claening_View::putBackDragged() {
    if (drag_ == kDragBrush || drag_ == kDragWiper) {
        (drag_ == kDragBrush ? brush_ : wiper_)->setPosition(returnPoint_);
        for (helper_class* hint : patchHints_) hint->hide_hint();
    } else {
        // Here drag_ is 1 to 15: touchEnded filters out kDragNone and the branch above takes the
        // tools.
        eng::Sprite* piece = pieces_[drag_ - 1];
        piece->setPosition(returnPoint_);
        piece->setScale(1);
        piece->setLocalZOrder(kRestZ);
    }
    drag_ = kDragNone;
}

void Claening_View::onExit() {
    // Both are stopped whatever the phase, before the base class handles the exit.
    dust_.stopSound();
    water_.stopSound();
    SceneFrame::onExit();
}
