/*
 * Runs the making of a hot drink, from filling the machine to dressing the cup. initMaking builds
 * the scene with the pictures that differ between drinks, taken from a MakingLook. Three pourers
 * share one table and one set of methods, indexed by k, and after them the glass goes under the
 * machine and then over the cup. Touches are matched against step_, touchMoved turns a finished
 * drag_ into its action, and that action brings in the next object and advances step_. In the last
 * step the side panel takes taps, which are passed to itemChosen.
 */
#include "levels/refreshments/making_scene.h"

#include <nlohmann/json.hpp>

#include <initializer_list>
#include <string>

#include "app/globals.h"
#include "common/helper_class.h"
#include "common/object_table.h"
#include "common/refusal.h"
#include "engine/core/actions.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/gfx/sprite.h"
#include "engine/ui/progress_timer.h"

namespace {

using eng::Vec2;
namespace act = eng::act;

// The play layer's objects, in the order they are added.
constexpr const char* kCricketer = "Food_View_Char_%d.png";
constexpr Piece kCricketerPlace{.name = "cricketer", .place = {320, 568}};
constexpr Piece kTable{.name = "table", .picture = "Food_View_Bg_Table.png", .place = {320, 568}};
constexpr Piece kMachine{.name = "machine", .picture = "TC_Machine.png", .place = {208, 484}};
constexpr Piece kMachineStream{
    .name = "machine_stream", .picture = "TC_Machine_Tea_Ani_1.png", .place = {198, 277}, .visible = false};
constexpr Piece kSwitch{.name = "switch", .picture = "TC_Machine_On.png", .place = {245, 267}};
constexpr Piece kMachineFront{
    .name = "machine_front", .picture = "TC_Machine_Front.png", .place = {208, 484}, .z = 5};
constexpr Piece kLid{.name = "machine_lid", .picture = "TC_Machine_Cap.png", .place = {241, 729}, .z = 5};
constexpr Piece kGlass{
    .name = "glass", .picture = "TC_Machine_Glass_Front.png", .place = {900, 289}, .z = 10};
constexpr Piece kGlassBack{.name = "glass_back", .picture = "TC_Machine_Glass_Back.png", .z = -1};
constexpr Piece kTray{.name = "tray", .picture = "TC_Tray_Main.png", .place = {1000, 282}};
// Tray-local.
constexpr Piece kCupBack{.name = "cup_back", .picture = "TC_Use_2_1_Back.png", .place = {231, 146}};
// Starts at scale 0 and grows to 1 while the glass is poured. The anchor at the middle of its
// lower edge keeps that edge in place, so the drink rises in the cup.
constexpr Piece kDrinkSurface{.name = "drink_surface",
                              .picture = "TC_Tea_Upper_Main.png",
                              .place = {202, 140},
                              .anchor = {0.5f, 0.0f},
                              .scale = 0};
constexpr Piece kCupFront{.name = "cup_front", .picture = "TC_Use_2_1_Front.png", .place = {231, 146}};
constexpr Piece kCupStream{
    .name = "cup_stream", .picture = "TC_Tea_Glass_Ani_1.png", .place = {315, 403}, .visible = false};
constexpr const char* kBackground = "Food_View_Bg.png";

// The three pourers, each poured from above into the machine; the next object then slides in.
struct Pourer {
    Piece piece;
    // The stream is a separate piece on the play layer, so it does not turn with the tilted
    // pourer.
    Piece stream;
    const char* streamFrames;  // one %d
    // Frames are numbered from 1 up to this count.
    int streamFrameCount;
    // A null role goes with a null sound: pourFromAbove tests one before starting the sound and
    // the other before stopping it.
    const char* role;   // the sound's role, or nothing
    const char* sound;  // or nothing
    Vec2 pourAt;
    float rotation;
    // The resting place of the object that follows, not of this one: the jug's row holds the place
    // of the milk, and the powder's row that of the glass.
    Vec2 nextSlidesTo;
};
// The order of the rows has to match Water, Milk, Powder in both Step and Drag, because the code
// gets from one to the other by adding k.
constexpr Pourer kPourers[3] = {
    {.piece = {.name = "water_jug", .picture = "TC_Use_Water_Jug.png", .place = {900, 257}, .z = 10},
     .stream = {.name = "water_stream",
                .picture = "TC_Use_Water_Jug_Ani_1.png",
                .place = {237, 723},
                .visible = false},
     .streamFrames = "TC_Use_Water_Jug_Ani_%d.png",
     .streamFrameCount = 2,
     .role = "water_pour",
     .sound = "milk_pour.mp3",
     .pourAt = {329, 850},
     .rotation = -80,
     .nextSlidesTo = {550, 257}},
    {.piece = {.name = "milk", .picture = "TC_Use_Milk_Open.png", .place = {900, 257}, .z = 10},
     .stream =
         {.name = "milk_stream", .picture = "TC_Use_milk_Ani_1.png", .place = {243, 743}, .visible = false},
     .streamFrames = "TC_Use_milk_Ani_%d.png",
     .streamFrameCount = 3,
     .role = "milk_pour",
     .sound = "milk_pour.mp3",
     .pourAt = {314, 847},
     .rotation = -100,
     .nextSlidesTo = {542, 301}},
    {.piece = {.name = "powder", .picture = "", .place = {900, 301}, .z = 10},
     .stream = {.name = "powder_stream",
                .picture = "TC_Use_Coffe_Ani_1.png",
                .place = {212, 758},
                .visible = false},
     .streamFrames = "TC_Use_Coffe_Ani_%d.png",
     .streamFrameCount = 2,
     .role = nullptr,
     .sound = nullptr,
     .pourAt = {47, 801},
     .rotation = 50,
     .nextSlidesTo = {556, 289}},
};
constexpr float kPourerStreamFrame = 0.2f;
constexpr float kMachineFrame = 0.15f;
constexpr float kCupFrame = 0.15f;
constexpr int kMachineFrames = 4;
constexpr int kCupFrames = 4;

// The jug has no row before it to say where it stops, so its place is given here.
constexpr Vec2 kJugSlidesTo{550, 257};
constexpr float kSlideIn = 0.5f;

// Pouring from above.
constexpr Vec2 kPourGlow{237, 717};
// The lid slides 69 units sideways at the same height to open.
constexpr Vec2 kLidOpen{310, 729};
constexpr float kLidMove = 0.5f;
constexpr float kPouring = 2.0f;
constexpr float kLeaveToX = 950;
constexpr float kLeave = 0.5f;
constexpr Vec2 kPourSparkles{248, 700};
constexpr float kPourSparklesAfter = 2.5f;
constexpr float kNextSlidesAfter = 3.0f;
constexpr float kLidClosesAfter = 2.5f;
// The next object starts at 3.0 s and slides for 0.5 s, so it has arrived when touches come back.
// By then the used pourer, gone at 2.5 s, and the lid, closed at 3.0 s, are done too.
constexpr float kAfterPour = 3.5f;

// The glass under the machine.
constexpr Vec2 kMachineGlow{244, 451};
constexpr Vec2 kGlassUnderMachine{246, 424};
constexpr float kFilling = 2.0f;

// The machine goes, the tray comes.
constexpr float kTableChanges = 1.0f;
// Far enough to count as removed: the machine's parts are moved away and not deleted.
constexpr float kMachineAwayX = -3000;
constexpr float kGlassAwayX = -300;
constexpr Vec2 kTrayServed{333, 282};
constexpr Vec2 kGlassBesideTray{77, 282};
constexpr float kTrayIn = 0.5f;

// The glass into the cup.
constexpr Vec2 kCupGlow{317, 483};
constexpr Vec2 kGlassPoursAt{225, 489};
constexpr float kGlassPourRotation = 90;
constexpr float kCupPouring = 1.5f;
constexpr Vec2 kCupSparkles{330, 394};
constexpr float kPanelIn = 1.5f;
// The pour takes 1.5 s and the panel then slides in for 1.5 s, so the designs can be tapped only
// once they stand still.
constexpr float kAfterCupPour = 3.0f;

// The cup's design.
constexpr const char* kCupBackPicture = "TC_Use_2_%d_Back.png";
constexpr const char* kCupFrontPicture = "TC_Use_2_%d_Front.png";
constexpr float kPanelOpens = 1.0f;

// The next touch of each step: each pourer over the machine, the glass under it, the switch twice,
// the glass over the cup; then a design from the shown list.
using Step = MakingScene::Step;
constexpr IdleStep<Step> kIdleSteps[] = {
    {Step::Water, idle::drag(kPourers[0].piece, kPourGlow)},
    {Step::Milk, idle::drag(kPourers[1].piece, kPourGlow)},
    {Step::Powder, idle::drag(kPourers[2].piece, kPourGlow)},
    {Step::GlassToMachine, idle::drag(kGlass, kMachineGlow)},
    {Step::StartMachine, idle::tap(kSwitch)},
    {Step::StopMachine, idle::tap(kSwitch)},
    {Step::GlassToCup, idle::drag(kGlass, kCupGlow)},
};

// Spells out the picture names of an animation, counting from 1: a pattern with count 3 gives the
// names with 1, 2 and 3. A count of 0 gives an empty list.
std::vector<std::string> frames(const char* pattern, int count) {
    std::vector<std::string> out;
    for (int n = 1; n <= count; ++n) out.push_back(numbered(pattern, n));
    return out;
}

}  // namespace

// Builds everything the drinks have in common and leaves the jug sliding in as the first thing to
// take. When initFrame fails, nothing is built.
bool MakingScene::initMaking(const MakingLook& look) {
    if (!initFrame({.level = 8, .background = kBackground})) return false;
    // The cricketer comes from the shared globals, which may hold a number with no picture. Then
    // the first one is used here, and the global itself is left as it is.
    int who = globals().Which_Char;
    if (who != 1 && who != 2) {
        eng::log::warn("tea and coffee: no cricketer %d, the first one sits at the table", who);
        who = 1;
    }
    addPiece(playLayer_, kCricketerPlace)->setPictureName(numbered(kCricketer, who));
    addPiece(playLayer_, kTable);
    buildMachine(look);
    buildPourers(look);
    buildTray(look);
    addSidePanel();
    // Touches need no lock for this, because touchBegan does not let a moving pourer be taken.
    pourers_[0]->runAction(act::easeBackInOut(act::moveTo(kSlideIn, kJugSlidesTo)));
    step_ = Step::Water;
    return true;
}

void MakingScene::buildMachine(const MakingLook& look) {
    eng::Node* play = playLayer_;
    machine_ = addPiece(play, kMachine);
    // A child of the machine, so its place is machine-local and it leaves the table together with
    // the machine.
    machineStream_ = addPiece(machine_, kMachineStream);
    // The frames are set running here, while the stream is hidden; the steps only switch its
    // visibility.
    runStream(machineStream_, frames(look.machineFrames, kMachineFrames), kMachineFrame);
    switch_ = addPiece(play, kSwitch);
    machineFront_ = addPiece(play, kMachineFront);
    lid_ = addPiece(play, kLid);
    glass_ = addPiece(play, kGlass);
    addCentred(glass_, kGlassBack);
    glassFill_ = addFill(glass_, "TC_Machine_Glass_Coffe.png", "glass_fill");
}

void MakingScene::buildPourers(const MakingLook& look) {
    for (int k = 0; k < 3; ++k) {
        const Pourer& p = kPourers[k];
        pourers_[k] = addPiece(playLayer_, p.piece);
        streams_[k] = addPiece(playLayer_, p.stream);
        runStream(streams_[k], frames(p.streamFrames, p.streamFrameCount), kPourerStreamFrame);
    }
    // The powder's row has an empty picture, because this is the one pourer that differs between
    // drinks.
    pourers_[2]->setPictureName(look.powder);
}

void MakingScene::buildTray(const MakingLook& look) {
    tray_ = addPiece(playLayer_, kTray);
    // The cup's back, the drink and the cup's front are added in this order, which puts the drink
    // between the two halves. As children of the tray they slide in with it.
    cupBack_ = addPiece(tray_, kCupBack);
    drinkSurface_ = addPiece(tray_, kDrinkSurface);
    cupFront_ = addPiece(tray_, kCupFront);
    // On the play layer, unlike the cup, so its place is right only once the tray stands at
    // kTrayServed.
    cupStream_ = addPiece(playLayer_, kCupStream);
    runStream(cupStream_, frames(look.cupFrames, kCupFrames), kCupFrame);
}

IdleTarget MakingScene::idleTarget() const {
    if (step_ != Step::CupDesign) return idleTargetFor(kIdleSteps, step_);
    // Without lists there is nothing to point at, and listIndex_ must not be used as an index.
    if (lists_.empty()) return {};
    const PanelList& list = lists_[listIndex_];
    // Items are numbered from 1 and chosen_ is 0 before the first choice, so the index is taken
    // only when something is chosen.
    const eng::Node* item = itemInView(list.view, chosen_ > 0 ? list.items[chosen_ - 1] : nullptr);
    return item ? idle::tap(item) : IdleTarget{};
}

void MakingScene::dumpExtra(nlohmann::json& out) const {
    RefreshmentScene::dumpExtra(out);
    out["step"] = static_cast<int>(step_);
    out["drag_mode"] = static_cast<int>(drag_);
    out["chosen_item"] = chosen_;
    out["list_index"] = listIndex_;
}

// ---- Touches ----

void MakingScene::touchBegan(const eng::Touch& t) {
    const Vec2 p = playPoint(t);
    auto on = [p](const eng::Node* n) { return n->boundingBox().containsPoint(p); };
    // An object still sliding in cannot be taken yet.
    for (int k = 0; k < 3; ++k) {
        // Pourer k belongs to step k + 1, which relies on Step::Water being 1: the milk, k = 1,
        // can be taken only in step 2. A pourer already used or not yet due is passed over.
        if (on(pourers_[k]) && static_cast<int>(step_) == k + 1 && !isMoving(pourers_[k])) {
            pickUpPourer(k);
            return;
        }
    }
    // The switch before the glass that stands over it: no glass picture can hide it.
    if (on(switch_) && (step_ == Step::StartMachine || step_ == Step::StopMachine)) {
        if (step_ == Step::StartMachine)
            startMachine();
        else
            stopMachine();
    } else if (on(glass_) && !isMoving(glass_)) {
        // In other steps a touch on the glass ends here without effect, as while it stands under
        // the machine and the switch is what has to be pressed.
        if (step_ == Step::GlassToMachine)
            pickUpGlass(Drag::GlassToMachine, kMachineGlow);
        else if (step_ == Step::GlassToCup)
            pickUpGlass(Drag::GlassToCup, kCupGlow);
    } else if (on(switch_)) {
        refuseTouch(switch_);  // the machine is not ready, or already done
    }
}

void MakingScene::touchMoved(const eng::Touch& t) {
    // follow is called only when something is carried, and its true result means that the piece
    // has reached its goal. Each action below clears drag_, so it runs once for a drag.
    if (drag_ == Drag::None || !follow(playPoint(t))) return;
    switch (drag_) {
        case Drag::Water:
        case Drag::Milk:
        case Drag::Powder:
            // The drag modes of the pourers are consecutive, so the distance from Water is the
            // index: Milk gives 1.
            pourFromAbove(static_cast<int>(drag_) - static_cast<int>(Drag::Water));
            break;
        case Drag::GlassToMachine:
            glassToMachine();
            break;
        case Drag::GlassToCup:
            glassToCup();
            break;
        case Drag::None:
            break;
    }
}

void MakingScene::touchEnded(const eng::Touch& t) {
    // Only a drag that missed its goal is still set here; the piece goes back and the step stays
    // the same, so the player can try again.
    if (drag_ != Drag::None) {
        putBack();
        drag_ = Drag::None;
    }
    if (!isTap(t) || step_ != Step::CupDesign || lists_.empty()) return;
    const PanelList& list = lists_[listIndex_];
    // 0 means that the tap hit no item. Any other result is a number from 1, hence the - 1 at each
    // use below.
    const int item = itemAt(t, list);
    if (item == 0) return;
    if (item == chosen_) {
        refuseTouch(list.items[item - 1]);  // already in the cup
        return;
    }
    helper_class::Scale_in_out_once(list.items[item - 1]);
    // A virtual call: the concrete scene decides what the item stands for, such as a topping or a
    // cup design.
    itemChosen(item);
}

// ---- Step actions ----

void MakingScene::pickUpPourer(int k) {
    pickUp(pourers_[k], kPourGlow);
    carryAt(pourers_[k], touchStartPlay());
    // The lid opens for the jug alone and stays open for the milk and the powder. After a failed
    // drag it is already open, and a second pick-up moves it to the same place.
    if (k == 0) lid_->runAction(act::moveTo(kLidMove, kLidOpen));
    drag_ = static_cast<Drag>(static_cast<int>(Drag::Water) + k);
}

void MakingScene::pickUpGlass(Drag mode, Vec2 glowAt) {
    pickUp(glass_, glowAt);
    carryAt(glass_, touchStartPlay());
    drag_ = mode;
}

// Serves all three pourers: puts pourer k in its tilted place, shows its stream, and queues its
// departure and the arrival of the next object on timers.
void MakingScene::pourFromAbove(int k) {
    const Pourer& p = kPourers[k];
    eng::Sprite* pourer = pourers_[k];
    eng::Sprite* stream = streams_[k];
    // The powder has no sound, so it pours in silence.
    if (p.sound) startEffect(p.role, p.sound);
    hint_->hide_hint();
    letGo();
    pourer->setPosition(p.pourAt);
    pourer->setRotation(p.rotation);
    stream->setVisible(true);
    const char* role = p.role;
    // After 2.0 s the pouring ends and the pourer turns upright before it leaves. It keeps its
    // pouring height on the way out: the jug goes from (329, 850) to (950, 850).
    pourer->runAction(act::sequence(act::delay(kPouring), act::callFunc([this, role, pourer, stream] {
                                        if (role) stopEffect(role);
                                        stream->setVisible(false);
                                        pourer->setRotation(0);
                                    }),
                                    act::moveTo(kLeave, {kLeaveToX, p.pourAt.y})));
    hint_->parti_main(kPourSparkles, kPourSparklesAfter);
    // After the powder, k = 2, there is no further pourer and the glass slides in instead.
    eng::Sprite* next = k + 1 < 3 ? pourers_[k + 1] : glass_;
    next->runAction(act::sequence(act::delay(kNextSlidesAfter),
                                  act::easeBackInOut(act::moveTo(kSlideIn, p.nextSlidesTo))));
    // Only after the last pourer; closing the lid earlier would cover the opening for the next
    // one.
    if (k == 2)
        lid_->runAction(act::sequence(act::delay(kLidClosesAfter), act::moveTo(kLidMove, kLid.place)));
    setToucheOff(kAfterPour);
    drag_ = Drag::None;
    // Moves to the step after this pourer: k = 0 gives Milk, and k = 2 gives the step that follows
    // Powder, the glass to the machine.
    step_ = static_cast<Step>(static_cast<int>(Step::Water) + k + 1);
}

void MakingScene::glassToMachine() {
    hint_->hide_hint();
    letGo();
    // The glass snaps to the exact place under the machine, wherever the finger brought it, so
    // that the stream and the filling line up.
    glass_->setPosition(kGlassUnderMachine);
    hint_->parti_main(glass_->position(), 0);
    hint_->blink_hint(0, switch_->positionX(), switch_->positionY());
    drag_ = Drag::None;
    step_ = Step::StartMachine;
}

void MakingScene::startMachine() {
    helper_class::Tap_sound();
    helper_class::Scale_in_out_once(switch_);
    hint_->hide_hint();
    hint_->blink_hint(kFilling, switch_->positionX(), switch_->positionY());
    machineStream_->setVisible(true);
    // The picture named Off is shown while the machine runs and the one named On while it stands
    // still.
    switch_->setPictureName("TC_Machine_Off.png");
    startEffect("machine", "milk_pour.mp3");
    eng::Sprite* stream = machineStream_;
    // The end of the filling also stops the sound and hides the stream. The lock below lasts
    // equally long, so the second press cannot come before the glass is full.
    glassFill_->runAction(act::sequence(act::progressFromTo(kFilling, 0, 100), act::callFunc([this, stream] {
                                            stopEffect("machine");
                                            stream->setVisible(false);
                                        })));
    hint_->parti_main(glass_->position(), kFilling);
    setToucheOff(kFilling);
    step_ = Step::StopMachine;
}

void MakingScene::stopMachine() {
    helper_class::Tap_sound();
    helper_class::Scale_in_out_once(switch_);
    hint_->hide_hint();
    switch_->setPictureName("TC_Machine_On.png");
    step_ = Step::GlassToCup;
    hint_->parti_main(switch_->position(), 0);
    // The change of scene waits 1.0 s and runs on the background, which stays where it is.
    // Machine, switch, front and lid are then moved out one by one, since only the stream is a
    // child of the machine.
    background_->runAction(act::sequence(
        act::delay(kTableChanges), act::callFunc([this] {
            for (eng::Node* n : std::initializer_list<eng::Node*>{machine_, switch_, machineFront_, lid_})
                n->setPositionX(kMachineAwayX);
            // The glass jumps out of view to the left first, so it slides in from there while the
            // tray comes from the right.
            glass_->setPositionX(kGlassAwayX);
            tray_->runAction(act::easeBackInOut(act::moveTo(kTrayIn, kTrayServed)));
            glass_->runAction(act::easeBackInOut(act::moveTo(kTrayIn, kGlassBesideTray)));
        })));
    // The lock ends when the slides begin. For the half second they last, the moving check in
    // touchBegan keeps the glass from being taken.
    setToucheOff(kTableChanges);
}

void MakingScene::glassToCup() {
    startEffect("cup_pour", "milk_pour.mp3");
    hint_->hide_hint();
    letGo();
    glass_->setPosition(kGlassPoursAt);
    glass_->setRotation(kGlassPourRotation);
    cupStream_->setVisible(true);
    eng::Sprite* glass = glass_;
    eng::Sprite* stream = cupStream_;
    // When the pour ends the glass turns upright and leaves to the left at its pouring height.
    glass_->runAction(act::sequence(act::delay(kCupPouring), act::callFunc([this, glass, stream] {
                                        stopEffect("cup_pour");
                                        stream->setVisible(false);
                                        glass->setRotation(0);
                                    }),
                                    act::moveTo(kLeave, {kGlassAwayX, kGlassPoursAt.y})));
    // The glass empties and the drink in the cup grows over the same 1.5 s, so the two read as one
    // flow.
    glassFill_->runAction(act::progressFromTo(kCupPouring, 100, 0));
    hint_->parti_main(kCupSparkles, kCupPouring);
    drinkSurface_->runAction(act::scaleTo(kCupPouring, 1));
    // The panel starts only when the pour is over.
    slidePanel(kCupPouring, kPanelShown, kPanelIn);
    setToucheOff(kAfterCupPour);
    drag_ = Drag::None;
    step_ = Step::CupDesign;
}

void MakingScene::chooseCupDesign(int item) {
    helper_class::Tap_sound();
    chosen_ = item;
    // The number of the item is also the number of the design, and both halves have to change
    // together: item 3 puts picture 3 behind the drink and picture 3 in front of it. The tray was
    // built with design 1.
    cupBack_->setPictureName(numbered(kCupBackPicture, item));
    cupFront_->setPictureName(numbered(kCupFrontPicture, item));
    hint_->parti_main(tray_->position(), 0);
    // Only the first design completes the level; later ones only change the cup.
    completeLevel(kPanelOpens);
}
