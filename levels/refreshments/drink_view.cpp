/*
 * Runs the juice level as a chain of steps, from picking a fruit to emptying the glass. init
 * builds the table, grinder, glass and side panel; from then on a touch is checked against step_,
 * and the action it starts plays its animations and moves step_ on. Drags go through drag_: a
 * pick-up sets it, touchMoved turns reaching the goal into the drop action, and touchEnded undoes
 * whatever is still being carried. chosen_ and current_ tie the panel to the step in hand, while
 * fruit_ keeps the fruit's number for the pictures of later steps.
 */
#include "levels/refreshments/drink_view.h"

#include <nlohmann/json.hpp>

#include <initializer_list>

#include "app/scene_registry.h"
#include "common/helper_class.h"
#include "common/object_table.h"
#include "common/parking.h"
#include "engine/core/actions.h"
#include "engine/core/input.h"
#include "engine/core/random.h"
#include "engine/gfx/sprite.h"
#include "engine/ui/progress_timer.h"
#include "engine/ui/scroll_view.h"

namespace {

using eng::Vec2;
namespace act = eng::act;

// The play layer's objects, in the order they are added.
constexpr const char* kCricketer = "Food_View_Char_%d.png";
constexpr Vec2 kCricketerAt{320, 568};
constexpr Piece kTable{.name = "table", .picture = "Food_View_Bg_Table.png", .place = {320, 568}};
constexpr Piece kBowlBack{.name = "bowl_back", .picture = "Fruit_Bowl_Back.png", .place = {120, 282}};
// Hidden until chooseFruit gives it the chosen fruit's picture and shows it.
constexpr Piece kBowlFruit{
    .name = "bowl_fruit", .picture = "FV_Bowl_F_1.png", .place = {120, 282}, .visible = false};
constexpr Piece kBowlFront{.name = "bowl_front", .picture = "Fruit_Bowl_Front.png", .place = {120, 282}};
// A second sprite does the travelling, so the fruit in the bowl keeps its place and only has to be
// shown again when a drag fails.
constexpr Piece kDraggedFruit{.name = "dragged_fruit", .picture = "FV_Bowl_F_1.png", .parked = true};
constexpr Piece kGrinderBase{.name = "grinder_base", .picture = "FV_Grinder_Bottom.png", .place = {375, 407}};
constexpr Piece kJar{.name = "jar", .picture = "FV_Grinder_Front.png", .place = {375, 407}};
constexpr Piece kButton{.name = "grinder_button", .picture = "FV_Grinder_Btn_Off.png", .place = {353, 278}};
constexpr Piece kGlass{.name = "glass", .picture = "FV_Glass_Front.png", .place = {566, 275}};
// Unseen and a tenth of its full size: while the glass is carried, this small area is what has to
// meet the glow, not the whole glass.
constexpr Piece kProbe{.name = "drink_probe",
                       .picture = "FV_Bowl_F_1.png",
                       .z = 50,
                       .visible = false,
                       .scale = 0.1f,
                       .parked = true};
// Jar-local, behind the jar picture but for the lid.
constexpr Piece kJarBack{.name = "jar_back", .picture = "FV_Grinder_Back.png", .z = -1};
// The fruit appears here in the jar's mouth, then sinks 111 units to kFruitSettles while shrinking
// from 0.75 to 0.6.
constexpr Piece kFruitInJar{.name = "fruit_in_jar",
                            .picture = "FV_Bowl_F_1.png",
                            .place = {85, 345},
                            .z = -1,
                            .visible = false,
                            .scale = 0.75f};
// The lid is open at 90 degrees and closed at 0. The anchor near its right end makes it turn there
// like a hinge.
constexpr Piece kLid{.name = "lid",
                     .picture = "FV_Grinder_Top.png",
                     .place = {165, 375},
                     .anchor = {0.9f, 0.5f},
                     .rotation = 90};
// Glass-local, behind the glass picture.
constexpr Piece kGlassBack{.name = "glass_back", .picture = "FV_Glass_Back.png", .z = -1};
constexpr Piece kStraw{.name = "straw", .picture = "FV_Use_Strow_1.png", .z = -1, .visible = false};
constexpr Vec2 kStrawFromCentre{20, 70};
constexpr Piece kStream{
    .name = "pour_stream", .picture = "FV_Juice_Ani_8_1.png", .place = {28, 162}, .z = -1, .visible = false};
constexpr const char* kBackground = "Food_View_Bg.png";
constexpr float kStartLock = 2.0f;

// The side panel and its two lists.
constexpr float kPanelInDelay = 1.0f;
constexpr float kPanelIn = 1.5f;
constexpr const char* kListItems = "FV_Panel_%d_%d.png";
constexpr int kListSize = 8;
constexpr Vec2 kFruitListAway{-400, 60};

// Pictures chosen by number.
constexpr const char* kBowlFruitPicture = "FV_Bowl_F_%d.png";
constexpr const char* kGrinderJuicePicture = "FV_Grinder_Juice_%d.png";
constexpr const char* kGlassJuicePicture = "FV_Glass_Juice_%d.png";
constexpr const char* kStreamFrame = "FV_Juice_Ani_%d_%d.png";
constexpr const char* kStrawPicture = "FV_Use_Strow_%d.png";
constexpr const char* kButtonOn = "FV_Grinder_Btn_On.png";
constexpr const char* kButtonOff = "FV_Grinder_Btn_Off.png";

constexpr int kDraggedZ = 10;
constexpr int kJarHomeZ = 1;

// Choosing the fruit.
constexpr float kFruitShows = 0.5f;
constexpr float kPanelOutDelay = 0.5f;
constexpr float kPanelOut = 1.0f;
// The panel waits 0.5 s and slides for 1.0 s, so touches come back just as it is gone, at 1.5 s.
constexpr float kAfterFruitChosen = 1.5f;  // the bowl fruit's hint and the gate

// The fruit into the grinder.
constexpr Vec2 kGrinderGlow{354, 583};
constexpr Vec2 kFruitSettles{85, 234};
constexpr float kFruitSettleScale = 0.6f;
constexpr float kFruitSettle = 0.5f;
constexpr float kLidWait = 0.5f;
constexpr float kLidClose = 0.5f;
// Covers the lid's 0.5 s wait and 0.5 s turn; the button cannot be pressed before the lid is shut.
constexpr float kAfterFruitDropped = 1.0f;

// The grinder runs.
constexpr float kGrind = 1.5f;
// Percent of the juice picture shown: the jar starts half full and is at 75 after half of kGrind.
constexpr float kGrindFrom = 50, kGrindTo = 100;
// The glass moves to where it already stands: kept as the game always did it.
constexpr float kGlassWait = 1.0f;
constexpr float kGlassMove = 0.5f;
constexpr float kShakeStep = 0.05f;
constexpr unsigned kShakes = 4;
// The offsets add up to zero on both axes, which is what brings the shaken parts back to their
// place. Any change has to keep that sum. Six moves of 0.05 s, four times over, take 1.2 s and so
// end within the 1.5 s of grinding.
constexpr Vec2 kShake[] = {{-3, 0}, {3, 0}, {0, 3}, {0, -3}, {3, 0}, {-3, 0}};
constexpr Vec2 kJarGlow{352, 473};

// The juice into the glass.
constexpr Vec2 kGlassGlow{568, 358};
constexpr Vec2 kJarPours{365, 564};
constexpr float kJarPourRotation = 80;
constexpr float kPourSeconds = 1.5f;
constexpr float kJarLeftPercent = 40;
constexpr float kStreamFrameSeconds = 0.2f;
constexpr float kTableClears = 2.5f;  // bowl and grinder leave, the glass and the panel come
// The last thing to finish is the panel, which starts at 2.5 s and slides for 1.0 s; the glass has
// arrived by 3.0 s.
constexpr float kAfterPour = 3.5f;
constexpr Vec2 kGlassServed{320, 275};

// The straw.
constexpr float kStrawShows = 0.5f;
constexpr Vec2 kStrawCopyFromGlass{30, 75};
constexpr float kStrawCopyGlobalZ = 100;

// The drink, per cricketer.
struct Mouth {
    // Where the probe has to be brought, not the finger or the glass's centre.
    Vec2 glow;
    // Where the glass is put once the drinking starts.
    Vec2 glass;
};
// Indexed by character_ - 1, so a further cricketer needs an entry here as well as a wider random
// range in init.
constexpr Mouth kMouths[2] = {{.glow = {368, 812}, .glass = {335, 634}},
                              {.glow = {369, 804}, .glass = {336, 627}}};
// The probe rides 30 right of the finger and 225 above it. For the glow at (368, 812) the finger
// therefore aims at (338, 587), well below the mouth.
constexpr Vec2 kProbeFromFinger{30, 225};
constexpr float kPanelAway = 0.5f;
constexpr float kDrinkSeconds = 2.0f;
constexpr Vec2 kDrinkSparkles{333, 634};
// Equals kGlassLowers plus kGlassMove, 2.1 + 0.5, so touches stay off until the glass is back on
// the table.
constexpr float kDrinkGate = 2.6f;
constexpr float kGlassLowers = 2.1f;
constexpr float kPanelOpens = 2.5f;

// The next touch of each step (a fruit and a straw from the shown list, and the glass to the
// cricketer's mouth, are chosen as the scene stands).
using Step = Drink_View::Step;
constexpr IdleStep<Step> kIdleSteps[] = {
    {Step::FruitToGrinder, idle::drag(kBowlFruit, kGrinderGlow)},
    {Step::SwitchOn, idle::tap(kButton)},
    {Step::SwitchOff, idle::tap(kButton)},
    {Step::JuiceToGlass, idle::drag(kJar, kGlassGlow)},
};

}  // namespace

WG_REGISTER_SCENE(Drink_View)

bool Drink_View::init() {
    if (!initFrame({.level = 6, .background = kBackground})) return false;
    // Has to be 1 or 2: the number picks the cricketer's picture and, less one, the entry in
    // kMouths.
    character_ = eng::random::range(1, 2);
    buildTable();
    buildGrinder();
    buildGlass();
    buildPanel();
    step_ = Step::ChooseFruit;
    return finishFrame(kStartLock);
}

void Drink_View::buildTable() {
    eng::Node* play = playLayer_;
    // The piece carries no picture of its own, because the picture depends on character_.
    addPiece(play, {.name = "cricketer", .picture = "", .place = kCricketerAt})
        ->setPictureName(numbered(kCricketer, character_));
    addPiece(play, kTable);
    bowlBack_ = addPiece(play, kBowlBack);
    bowlFruit_ = addPiece(play, kBowlFruit);
    bowlFront_ = addPiece(play, kBowlFront);
    draggedFruit_ = addPiece(play, kDraggedFruit);
}

void Drink_View::buildGrinder() {
    eng::Node* play = playLayer_;
    grinderBase_ = addPiece(play, kGrinderBase);
    jar_ = addPiece(play, kJar);
    // The jar's parts are its children, so they tilt, mirror, shake and leave the table together
    // with it.
    addCentred(jar_, kJarBack);
    fruitInJar_ = addPiece(jar_, kFruitInJar);
    grinderJuice_ = addFill(jar_, "FV_Grinder_Juice_1.png", "grinder_juice");
    lid_ = addPiece(jar_, kLid);
    button_ = addPiece(play, kButton);
}

void Drink_View::buildGlass() {
    eng::Node* play = playLayer_;
    glass_ = addPiece(play, kGlass);
    addCentred(glass_, kGlassBack);
    straw_ = addCentred(glass_, kStraw);
    // Moves the straw 20 right and 70 up from the glass's centre, where addCentred has just put
    // it.
    straw_->setPosition(straw_->position() + kStrawFromCentre);
    glassJuice_ = addFill(glass_, "FV_Glass_Juice_1.png", "glass_juice");
    stream_ = addPiece(glass_, kStream);
    probe_ = addPiece(play, kProbe);
}

void Drink_View::buildPanel() {
    addSidePanel();
    // The enum counts from 0 and the pictures from 1: Fruits loads the FV_Panel_1 set and Straws
    // the FV_Panel_2 set.
    lists_[Fruits] = addPanelList(kListItems, Fruits + 1, kListSize);
    lists_[Straws] = addPanelList(kListItems, Straws + 1, kListSize);
    lists_[Fruits].view->setPosition(kListShown);
    slidePanel(kPanelInDelay, kPanelShown, kPanelIn);
}

IdleTarget Drink_View::idleTarget() const {
    switch (step_) {
        case Step::ChooseFruit:
        case Step::ChooseStraw: {
            const PanelList& list = lists_[current_];
            // Items are numbered from 1, with 0 for no choice, hence the check before the index.
            // In both of these steps chosen_ is 0, so no item is passed as already chosen.
            const eng::Node* item = itemInView(list.view, chosen_ > 0 ? list.items[chosen_ - 1] : nullptr);
            return item ? idle::tap(item) : IdleTarget{};
        }
        // Held by its foot, the glass brings its probe to the mouth.
        case Step::Drink:
            // The probe's offset goes along, since the goal is met by the probe and not by the
            // finger.
            return idle::drag(kGlass, kMouths[character_ - 1].glow, kProbeFromFinger);
        default:
            return idleTargetFor(kIdleSteps, step_);
    }
}

void Drink_View::dumpExtra(nlohmann::json& out) const {
    RefreshmentScene::dumpExtra(out);
    out["step"] = static_cast<int>(step_);
    out["drag_mode"] = static_cast<int>(drag_);
    out["fruit"] = fruit_;
    out["chosen_item"] = chosen_;
    out["current_list"] = static_cast<int>(current_);
    out["character"] = character_;
}

// ---- Touches ----

void Drink_View::touchBegan(const eng::Touch& t) {
    const Vec2 p = playPoint(t);
    // The step is part of the test, so in other steps a touch on the bowl falls through to the
    // checks below.
    if (bowlFruit_->boundingBox().containsPoint(p) && step_ == Step::FruitToGrinder) {
        pickUpFruit(p);
    } else if (button_->boundingBox().containsPoint(p)) {
        // The button lies on the jar: it shadows it in every step.
        if (step_ == Step::SwitchOn)
            switchOn();
        else if (step_ == Step::SwitchOff)
            switchOff();
    } else if (jar_->boundingBox().containsPoint(p) && step_ == Step::JuiceToGlass) {
        // Reached only by touches beside the button; in the pouring step a touch on the button
        // itself does nothing.
        pickUpJar();
    } else if (glass_->boundingBox().containsPoint(p) && step_ == Step::Drink) {
        pickUpGlass();
    }
}

void Drink_View::touchMoved(const eng::Touch& t) {
    const Vec2 p = playPoint(t);
    switch (drag_) {
        case Drag::Fruit:
            // follow moves the carried piece and returns true once it has reached its goal; the
            // drop action then clears drag_, so further moves of the same touch are ignored.
            if (follow(p)) fruitDropped();
            break;
        case Drag::Jar:
            // The jar is mirrored and raised at the first move, not at the pick-up, so a mere
            // press leaves it as it was. Repeating this with each move changes nothing more.
            jar_->setScaleX(-1);
            jar_->setLocalZOrder(kDraggedZ);
            if (follow(p)) pour();
            break;
        case Drag::Glass:
            // The result is dropped on purpose of the rule below: the glass itself may reach the
            // glow without starting the drink.
            follow(p);
            probe_->setPosition(p + kProbeFromFinger);
            if (meetsHintGlow(probe_)) drink();
            break;
        case Drag::None:
            break;
    }
}

void Drink_View::touchEnded(const eng::Touch& t) {
    // A completed drop has already set drag_ to None, so only a carried piece that missed its goal
    // is put back.
    if (drag_ != Drag::None) undoDrag();
    if (isTap(t)) panelTap(t);
}

// A drag released before its drop: everything goes back as it was.
void Drink_View::undoDrag() {
    putBack();
    // pickUpFruit hid the bowl's fruit in favour of the dragged one; without this the bowl would
    // stay empty.
    if (drag_ == Drag::Fruit) bowlFruit_->setVisible(true);
    if (drag_ == Drag::Jar) {
        jar_->setScaleX(1);
        jar_->setLocalZOrder(kJarHomeZ);
    }
    drag_ = Drag::None;
}

void Drink_View::panelTap(const eng::Touch& t) {
    const int item = tappedItem(t, lists_[current_], chosen_);
    if (item == 0) return;
    // Both the list and the step have to fit. After a fruit is chosen current_ is already Straws,
    // but until the pour the step matches neither branch and taps on the panel are ignored. A
    // straw can still be swapped for another while the glass waits to be drunk.
    if (current_ == Fruits && step_ == Step::ChooseFruit)
        chooseFruit(item, t);
    else if (current_ == Straws && (step_ == Step::ChooseStraw || step_ == Step::Drink))
        chooseStraw(item, t);
}

// ---- Step actions ----

void Drink_View::chooseFruit(int item, const eng::Touch& t) {
    helper_class::Tap_sound();
    // Two copies with different lives: chosen_ belongs to the list in use and is cleared by pour,
    // while fruit_ stays for the rest of the level.
    chosen_ = fruit_ = item;
    const std::string picture = numbered(kBowlFruitPicture, item);
    bowlFruit_->setPictureName(picture);
    // The bowl's fruit is shown only after kFruitShows, while the copy made below covers the way
    // from the panel.
    bowlFruit_->runAction(act::sequence(act::delay(kFruitShows), act::show()));
    grinderJuice_->setPictureName(numbered(kGrinderJuicePicture, item));
    flyInCopy(picture, t, bowlFruit_->position());
    hint_->parti_main(bowlFruit_->position(), kFruitShows);
    slidePanel(kPanelOutDelay, kPanelHidden, kPanelOut);
    hint_->blink_hint(kAfterFruitChosen, bowlFruit_->positionX(), bowlFruit_->positionY());
    setToucheOff(kAfterFruitChosen);
    step_ = Step::FruitToGrinder;
    // The lists on screen change places only after the pour.
    current_ = Straws;
}

void Drink_View::pickUpFruit(Vec2 finger) {
    pickUp(draggedFruit_, kGrinderGlow);
    helper_class::Scale_in_out_once(bowlFruit_);
    // The dragged sprite still has the picture it was built with, so it takes over the chosen
    // fruit's picture before it is carried.
    draggedFruit_->setPictureName(bowlFruit_->pictureName());
    carryAt(draggedFruit_, finger);
    draggedFruit_->setLocalZOrder(kDraggedZ);
    bowlFruit_->setVisible(false);
    drag_ = Drag::Fruit;
}

void Drink_View::fruitDropped() {
    hint_->hide_hint();
    letGo();
    // The travelling sprite leaves the scene and fruitInJar_, a child of the jar, takes its place
    // with the same picture.
    park(draggedFruit_);
    fruitInJar_->setPictureName(draggedFruit_->pictureName());
    fruitInJar_->setVisible(true);
    fruitInJar_->runAction(
        act::spawn(act::moveTo(kFruitSettle, kFruitSettles), act::scaleTo(kFruitSettle, kFruitSettleScale)));
    hint_->parti_main(jar_->position(), kFruitSettle);
    setToucheOff(kAfterFruitDropped);
    lid_->runAction(act::sequence(act::delay(kLidWait), act::rotateTo(kLidClose, 0)));
    hint_->blink_hint(kAfterFruitDropped, button_->positionX(), button_->positionY());
    drag_ = Drag::None;
    step_ = Step::SwitchOn;
}

namespace {

// The grinder shakes while it runs and ends where it stood.
eng::ActionPtr shake() {
    std::vector<eng::ActionPtr> moves;
    for (Vec2 by : kShake) moves.push_back(act::moveBy(kShakeStep, by));
    return act::repeat(act::sequence(std::move(moves)), kShakes);
}

}  // namespace

void Drink_View::switchOn() {
    helper_class::Tap_sound();
    helper_class::Scale_in_out_once(button_);
    hint_->hide_hint();
    button_->setPictureName(kButtonOn);
    eng::Sprite* fruit = fruitInJar_;
    // At scale 0 the fruit is ground up; it is then parked, so it no longer sits in the jar when
    // the juice is poured.
    fruitInJar_->runAction(act::sequence(act::scaleTo(kGrind, 0), act::callFunc([fruit] { park(fruit); })));
    startEffect("mixer", "mixer.mp3");
    // The sound stops when the fill ends, so its length follows kGrind with no timer of its own.
    grinderJuice_->runAction(act::sequence(act::progressFromTo(kGrind, kGrindFrom, kGrindTo),
                                           act::callFunc([this] { stopEffect("mixer"); })));
    glass_->runAction(act::sequence(act::delay(kGlassWait), act::moveTo(kGlassMove, kGlass.place)));
    setToucheOff(kGrind);
    hint_->parti_main(jar_->position(), kGrind);
    // Each part gets its own action. The jar's children need none, as they move with it.
    for (eng::Sprite* part : {grinderBase_, jar_, button_}) part->runAction(shake());
    hint_->blink_hint(kGrind, button_->positionX(), button_->positionY());
    step_ = Step::SwitchOff;
}

void Drink_View::switchOff() {
    button_->setPictureName(kButtonOff);
    hint_->hide_hint();
    helper_class::Tap_sound();
    // Nothing long plays here and touches are not locked, so the jar can be lifted at once.
    hint_->blink_hint(0, kJarGlow.x, kJarGlow.y);
    step_ = Step::JuiceToGlass;
}

void Drink_View::pickUpJar() {
    pickUp(jar_, kGlassGlow);
    drag_ = Drag::Jar;
}

void Drink_View::pour() {
    startEffect("pour", "milk_pour.mp3");
    hint_->hide_hint();
    letGo();
    // The jar snaps to its pouring place, still mirrored by touchMoved, and stands tilted there
    // for kPourSeconds.
    jar_->setPosition(kJarPours);
    jar_->setRotation(kJarPourRotation);
    // The jar sinks from 100 to 40 percent while the glass rises from 0 to 100 in the same time,
    // so both pictures stop together with the stream.
    grinderJuice_->runAction(act::progressFromTo(kPourSeconds, kGrindTo, kJarLeftPercent));
    glassJuice_->setPictureName(numbered(kGlassJuicePicture, fruit_));
    glassJuice_->runAction(act::progressFromTo(kPourSeconds, 0, 100));
    setToucheOff(kAfterPour);
    hint_->parti_main(glass_->position(), kPourSeconds);
    stream_->setVisible(true);
    runStream(stream_, {numbered(kStreamFrame, fruit_, 1), numbered(kStreamFrame, fruit_, 2)},
              kStreamFrameSeconds);
    stream_->runAction(act::sequence(act::delay(kPourSeconds), act::hide()));
    eng::Sprite* jar = jar_;
    // At 1.5 s the jar stands upright at its home again, one second before the table is cleared.
    jar_->runAction(act::sequence(act::delay(kPourSeconds), act::callFunc([this, jar] {
                                      stopEffect("pour");
                                      jar->setRotation(0);
                                      jar->setScaleX(1);
                                      jar->setPosition(kJar.place);
                                  })));
    scheduleOnce(
        [this] {
            for (eng::Node* n : std::initializer_list<eng::Node*>{bowlBack_, bowlFruit_, bowlFront_,
                                                                  grinderBase_, jar_, button_})
                park(n);
        },
        kTableClears, "clear_table");
    glass_->runAction(act::sequence(act::delay(kTableClears), act::moveTo(kGlassMove, kGlassServed)));
    // Item numbers start afresh for the straws: left at 3 from the third fruit, it would mark the
    // third straw as already chosen.
    chosen_ = 0;
    slidePanel(kTableClears, kPanelShown, kPanelOut);
    // The lists trade places at once, while the panel is still hidden; it slides in only after
    // kTableClears, with the straws already in it.
    lists_[Fruits].view->setPosition(kFruitListAway);
    lists_[Straws].view->setPosition(kListShown);
    drag_ = Drag::None;
    step_ = Step::ChooseStraw;
}

void Drink_View::chooseStraw(int item, const eng::Touch& t) {
    chosen_ = item;
    const std::string picture = numbered(kStrawPicture, item);
    straw_->setPictureName(picture);
    // This also runs when a straw is swapped. Old actions are stopped and the straw hidden, so the
    // new picture stays unseen until its own delay is over.
    straw_->stopAllActions();
    straw_->setVisible(false);
    straw_->runAction(act::sequence(act::delay(kStrawShows), act::show()));
    flyInCopy(picture, t, glass_->position() + kStrawCopyFromGlass, kStrawCopyGlobalZ);
    hint_->parti_main(glass_->position(), kStrawShows);
    setToucheOff(kStrawShows);
    step_ = Step::Drink;
}

void Drink_View::pickUpGlass() {
    const Mouth& mouth = kMouths[character_ - 1];
    // The goal given here is the glow at the mouth of this cricketer; touchMoved compares the
    // probe with it.
    pickUp(glass_, mouth.glow);
    slidePanel(0, kPanelHidden, kPanelAway);
    drag_ = Drag::Glass;
}

void Drink_View::drink() {
    const Mouth& mouth = kMouths[character_ - 1];
    startEffect("drink", "drink.mp3", true);
    park(probe_);
    letGo();
    glass_->setPosition(mouth.glass);
    hint_->hide_hint();
    // The glass is empty after 2.0 s, just before the sound stops at 2.1 s and the glass goes
    // down.
    glassJuice_->runAction(act::progressFromTo(kDrinkSeconds, 100, 0));
    hint_->parti_main(kDrinkSparkles, kDrinkSeconds);
    setToucheOff(kDrinkGate);
    glass_->runAction(act::sequence(act::delay(kGlassLowers), act::callFunc([this] { stopEffect("drink"); }),
                                    act::moveTo(kGlassMove, kGlassServed)));
    completeLevel(kPanelOpens);
    // Clearing drag_ keeps the coming release of the finger from putting the glass back in the
    // middle of the drink.
    drag_ = Drag::None;
    step_ = Step::Done;
}
