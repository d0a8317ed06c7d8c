/*
 * Runs the salad level on top of a DecorationPanel, which does the list handling and the placing
 * of parts. init builds the pictures, hands their pointers to that panel and gives it hooks
 * through which it locks touches, asks whether the level is complete and reports the end. Touches
 * are passed on to it, while the next button is handled here: it slides the food panel out and in
 * again and switches the list in between. The current step and the topping count are read from the
 * decoration panel rather than stored, so both are valid only after init has created it.
 */
#include "levels/refreshments/salad_view.h"

#include <nlohmann/json.hpp>

#include <iterator>

#include "app/scene_registry.h"
#include "app/screen_fit.h"
#include "common/decoration_panel.h"
#include "common/helper_class.h"
#include "common/object_table.h"
#include "engine/core/actions.h"
#include "engine/core/random.h"
#include "engine/gfx/sprite.h"

namespace {

constexpr int kLevel = 7;
constexpr float kStartLock = 1.0f;
constexpr float kPanelOpenDelay = 0.5f;

// Behind the table sits one of two team members, drawn by chance.
constexpr const char* kCharacterPattern = "Food_View_Char_%d.png";
constexpr eng::Vec2 kSceneCentre = {320, 568};
constexpr Piece kTable = {.name = "table", .picture = "Food_View_Bg_Table.png", .place = kSceneCentre};
constexpr Piece kParts[] = {
    {.name = "salad", .picture = "Salad_Use_1_1.png", .place = {356, 292}, .visible = false},
    {.name = "dressing", .picture = "Salad_Use_2_1.png", .place = {539, 225}, .visible = false},
};
constexpr eng::Vec2 kToppingPlaces[] = {{325, 299}, {408, 299}, {266, 303}, {358, 299}, {459, 304}};
constexpr const char* kToppingStart = "Salad_Use_3_1.png";
// The count follows the table of places, so adding a place also raises the number of toppings
// needed to finish.
constexpr int kToppings = static_cast<int>(std::size(kToppingPlaces));

// The food panel comes in from the left; its next button sends it out and back with the next list.
constexpr int kFoodPanelZ = 2;
constexpr eng::Vec2 kFoodPanelOut = {-300, 678};
constexpr eng::Vec2 kFoodPanelIn = {88, 678};
constexpr float kFoodPanelWait = 1.0f;
constexpr float kFoodPanelSlide = 1.5f;
constexpr float kFoodPanelAway = 0.2f;  // out of view between the two slides
constexpr eng::Vec2 kNextButtonPlace = {152, 602};
constexpr float kNextButtonScale = 1.3f;
// The slides and the pause add up to 1.5 + 0.2 + 1.5 = 3.2 seconds, so this leaves a tenth of a
// second to spare. Raise it along with the slide or pause times.
constexpr float kNextGate = 3.3f;  // both slides and the pause between them
constexpr float kCompletionGate = 2.0f;
constexpr float kPanelLeavesAfter = 0.5f;

// The order here is the order of Salad_View::Step, whose values serve as indexes into this table.
// The last entry adds a part with each pick, where the others work on a single part.
constexpr DecorationCategory kSteps[] = {
    {.thumbnails = "Salad_Panel_%d_%d.png",
     .targets = "Salad_Use_%d_%d.png",
     .count = 8,
     .sparklePoint = {352, 306}},
    {.thumbnails = "Salad_Panel_%d_%d.png",
     .targets = "Salad_Use_%d_%d.png",
     .count = 8,
     .sparklePoint = {545, 227}},
    {.thumbnails = "Salad_Panel_4_%d.png",
     .targets = "Salad_Use_4_%d.png",
     .count = 8,
     .sparklePoint = {352, 306},
     .use = DecorationUse::Add},
};
constexpr int kToppingStep = static_cast<int>(Salad_View::Step::Toppings);

constexpr DecorationTable kDecoration = {
    .categories = kSteps,
    .lists = {.view = {150, 510},
              .direction = DecorationDirection::Vertical,
              .hidden = {-300, 30},
              .shown = {32, 60},
              .leftAt = eng::Vec2{-300, 60}},
    .closing = DecorationClosing::TouchGate,
    .sparkles = DecorationSparkles::HintParticles,
    .pulseAtStart = false,
};

}  // namespace

bool Salad_View::init() {
    if (!initFrame({.level = kLevel, .background = "Food_View_Bg.png"})) return false;

    const ScreenFit& fit = layout();
    // An odd draw gives picture 2, an even one picture 1.
    character_ = eng::random::next() % 2 == 1 ? 2 : 1;
    auto member = eng::Sprite::create(numbered(kCharacterPattern, character_));
    member->setPosition(kSceneCentre);
    // The member goes in ahead of the table, so that the table is drawn over it.
    playLayer_->addChild(std::move(member));
    addPiece(playLayer_, kTable);

    // Targets are pushed in step order, so that their index matches the step: salad at 0, dressing
    // at 1.
    DecorationNodes nodes{.sceneLayer = this, .playLayer = playLayer_, .hints = hint_, .marker = background_};
    for (int s = 0; s < 2; ++s) {
        parts_[s] = addPiece(playLayer_, kParts[s]);
        nodes.targets.push_back(parts_[s]);
    }
    for (eng::Vec2 at : kToppingPlaces)
        toppings_.push_back(addPiece(
            playLayer_, {.name = "topping", .picture = kToppingStart, .place = at, .visible = false}));
    // Slots are indexed by step as well. Resizing to three leaves the lists for steps 0 and 1
    // empty and makes room for the toppings at index 2.
    nodes.slots.resize(kToppingStep + 1);
    nodes.slots[kToppingStep] = toppings_;

    auto panel = eng::Sprite::create("Food_Panel.png");
    panel->setPosition(visibleMap(kFoodPanelOut.x, kFoodPanelOut.y));
    panel->setScale(fit.widthFactor(), fit.heightFactor());
    foodPanel_ = addChild(std::move(panel), kFoodPanelZ);
    nextButton_ =
        addPiece(foodPanel_, {.name = "next", .picture = "DV_Panle_Close.png", .place = kNextButtonPlace});
    nextButton_->setScale(kNextButtonScale * fit.meanFactor());
    nodes.listParent = foodPanel_;

    DecorationHooks hooks{
        .setToucheOff = [this](float seconds) { setToucheOff(seconds); },
        // The toppings alone decide: the salad and the dressing may be skipped.
        .isComplete = [this] { return toppingsPlaced() == kToppings; },
        .onComplete = [this] { finishSalad(); },
    };
    // The nodes and hooks are moved away here, so anything the panel needs must be filled in
    // before this line.
    decoration_ = addChild(DecorationPanel::create(kDecoration, std::move(nodes), std::move(hooks)));

    using namespace eng::act;
    // After a wait of 1 second and a slide of 1.5, the panel stands in place 2.5 seconds into the
    // scene.
    foodPanel_->runAction(
        sequence(delay(kFoodPanelWait),
                 easeBackInOut(moveTo(kFoodPanelSlide, visibleMap(kFoodPanelIn.x, kFoodPanelIn.y)))));
    return finishFrame(kStartLock);
}

Salad_View::Step Salad_View::step() const {
    // The cast holds only while the Step values and the categories keep the same order and both
    // start at 0.
    return static_cast<Step>(decoration_->currentCategory());
}

int Salad_View::toppingsPlaced() const {
    return decoration_->filledSlots(kToppingStep);
}

void Salad_View::dumpExtra(nlohmann::json& out) const {
    out["step"] = static_cast<int>(step());
    out["toppings"] = toppingsPlaced();
    out["character"] = character_;
}

// A pick from the shown list, and in the first two steps, once it has its part, the next button.
IdleTarget Salad_View::idleTarget() const {
    if (step() != Step::Toppings && decoration_->isDone(decoration_->currentCategory()))
        return idle::tap(nextButton_);
    return pickInList(*decoration_);
}

// ---- Touches ----

bool Salad_View::hitsNextButton(const eng::Touch& t) const {
    // The button is a child of the food panel, so the touch is turned into the panel's own space.
    // The test therefore stays right wherever the panel stands and however it is scaled.
    return nextButton_->boundingBox().containsPoint(foodPanel_->convertToNodeSpace(t.location));
}

// The frame delivers this only past the start lock and while no rate-us popup is up.
void Salad_View::touchBegan(const eng::Touch& t) {
    // The last step has no list after it, so the button is ignored there. In the other steps it
    // works even without a part placed, since completion counts only toppings.
    if (step() != Step::Toppings && hitsNextButton(t)) pressNext();
    decoration_->beginTouch(t.location);
}

void Salad_View::touchEnded(const eng::Touch& t) {
    // The list sees a tap only if the decoration panel accepts the end of the touch.
    if (decoration_->endTouch(t.location)) decoration_->tapList(t.location);
}

// ---- Steps ----

void Salad_View::pressNext() {
    using namespace eng::act;
    helper_class::Tap_sound();
    const eng::Vec2 out = visibleMap(kFoodPanelOut.x, kFoodPanelOut.y);
    const eng::Vec2 in = visibleMap(kFoodPanelIn.x, kFoodPanelIn.y);
    foodPanel_->runAction(sequence(easeBackInOut(moveTo(kFoodPanelSlide, out)), delay(kFoodPanelAway),
                                   easeBackInOut(moveTo(kFoodPanelSlide, in))));
    // Fires as the outward slide ends, 1.5 seconds in, when the panel begins its 0.2 second pause
    // off screen. A change to the slide time moves both together, so the player doesn't see the
    // lists swap.
    scheduleOnce([this] { Change_Scroll(); }, kFoodPanelSlide, "Change_Scroll");
    // Touches stay off until the panel is back. A second press during the slides would start
    // another pair of moves on the same panel and schedule another list change.
    setToucheOff(kNextGate);
    decoration_->setChosenItem(0);
}

void Salad_View::Change_Scroll() {
    decoration_->nextStep();  // the third list stays: there is no fourth
}

// Called through the onComplete hook once the fifth topping lies in place. The food panel waits
// 0.5 seconds and slides for 1.5, so it is gone just as the 2 second touch lock ends.
void Salad_View::finishSalad() {
    using namespace eng::act;
    setToucheOff(kCompletionGate);
    runCompletionProtocol(kPanelOpenDelay);
    foodPanel_->runAction(
        sequence(delay(kPanelLeavesAfter),
                 easeBackInOut(moveTo(kFoodPanelSlide, visibleMap(kFoodPanelOut.x, kFoodPanelOut.y)))));
}

// This and the two methods below only forward to the decoration panel, which does the work.
void Salad_View::itemMoveEffect() {
    decoration_->itemMoveEffect();
}
void Salad_View::randomSound() {
    decoration_->randomSound();
}
void Salad_View::setSoundFlag() {
    decoration_->setSoundFlag();
}

WG_REGISTER_SCENE(Salad_View)
