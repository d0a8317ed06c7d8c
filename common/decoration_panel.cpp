/*
 * Runs the category and item part of a decorating scene from a table. A tap on a button leads to
 * selectCategory, which swaps the thumbnail lists and clears the pick; a tap on a thumbnail leads
 * to applyPick, which paints at once or by way of flyIn. Both ways end in itemMoveEffect, where
 * the sound, the sparkles, the hook and the completion check follow one another. The current
 * category, chosen item and taken slot are shared state: the item effect uses what they hold when
 * it runs, which after a flight is later than the tap.
 */
#include "common/decoration_panel.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/saved_keys.h"
#include "app/screen_fit.h"
#include "common/done_mark.h"
#include "common/helper_class.h"
#include "common/parking.h"
#include "engine/audio/audio.h"
#include "engine/core/actions.h"
#include "engine/core/input.h"
#include "engine/core/random.h"
#include "engine/core/stage.h"
#include "engine/fx/particle_system.h"
#include "engine/gfx/pictures.h"
#include "engine/gfx/render_target.h"
#include "engine/gfx/sprite.h"
#include "engine/store/store.h"
#include "engine/ui/scroll_view.h"

namespace {

constexpr float kThumbGapVertical = 40;
constexpr float kThumbGapHorizontal = 25;
constexpr float kThumbAcross = 60;  // x of a vertical list's thumbnails, y of a horizontal one's
constexpr float kColumnGap = 15;
constexpr const char* kSparkleSound = "particle_sparkle.mp3";
constexpr const char* kVoicePattern = "Appri_vocal_%d.mp3";
constexpr const char* kSceneSparkles = "Sparkle_1.plist";
constexpr const char* kCopySparkles = "Sparkle_2.plist";
constexpr eng::Vec2 kSparkleStart = {384, 512};
constexpr float kSparkleGlobalZ = 2000;
// Names of the delayed calls. Cancelling must use the same key as scheduling, or the old call
// still fires.
constexpr const char* kItemEffectKey = "itemMoveEffect";
constexpr const char* kSoundFlagKey = "setSoundFlag";
constexpr const char* kTouchOnKey = "set_touch_on";

// Counts the exact text "%d"; a form with a width, such as "%02d", is not counted. The
// two-character test ends the loop at the terminator, also for an empty pattern.
int countPlaceholders(const char* pattern) {
    int n = 0;
    for (const char* p = pattern; p[0] && p[1]; ++p)
        if (p[0] == '%' && p[1] == 'd') ++n;
    return n;
}

}  // namespace

// One placeholder takes n alone, two take k and then n: "a%d_%d.png" with 2 and 5 gives
// "a2_5.png". A pattern may hold two at most, as no third number is passed. A result beyond 255
// characters is cut off.
std::string decorationPicture(const char* pattern, int k, int n) {
    char buf[256];
    switch (countPlaceholders(pattern)) {
        case 0:
            return pattern;
        case 1:
            std::snprintf(buf, sizeof buf, pattern, n);
            break;
        default:
            std::snprintf(buf, sizeof buf, pattern, k, n);
            break;
    }
    return buf;
}

DecorationPanel::DecorationPanel(const DecorationTable& table, DecorationNodes nodes, DecorationHooks hooks)
    : table_(table), nodes_(std::move(nodes)), hooks_(std::move(hooks)) {
    const int n = categoryCount();
    // Both are indexed by category from 0: whether it has had an item, and how many of its places
    // are taken.
    done_.assign(n, false);
    filled_.assign(n, 0);
    buttons_ = nodes_.buttons;
    // Read before the first pulse starts, because selectCategory later returns a button to this
    // scale.
    for (eng::Node* b : buttons_) restScales_.push_back({b->scaleX(), b->scaleY()});
    buildLists();
    if (table_.sparkles == DecorationSparkles::SparkleSystem && nodes_.playLayer) {
        auto sparkle = eng::ParticleSystem::create(kSceneSparkles);
        sparkle->setScale(layout().meanFactor());
        sparkle->setGlobalZOrder(kSparkleGlobalZ);
        sparkle->setPosition(kSparkleStart);
        // Kept still until an item is applied; Parti_Pos then moves it and starts it again.
        sparkle->stopSystem();
        sparkle_ = nodes_.playLayer->addChild(std::move(sparkle));
    }
    // When the buttons are to come from buildColumn, there are none yet and that method starts the
    // pulse.
    if (table_.pulseAtStart && !buttons_.empty()) pulse(buttons_[0]);
}

DecorationPanel::~DecorationPanel() = default;

std::unique_ptr<DecorationPanel> DecorationPanel::create(const DecorationTable& table, DecorationNodes nodes,
                                                         DecorationHooks hooks) {
    return std::make_unique<DecorationPanel>(table, std::move(nodes), std::move(hooks));
}

// Thumbnail 1 sits lowest (or leftmost); a vertical list opens at its top, where the last
// thumbnails are.
void DecorationPanel::buildLists() {
    const auto& lists = table_.lists;
    const bool vertical = lists.direction == DecorationDirection::Vertical;
    for (int c = 0; c < categoryCount(); ++c) {
        const DecorationCategory& cat = table_.categories[c];
        auto list = eng::ScrollView::create(lists.view);
        std::vector<eng::Sprite*> thumbs;
        float run = 0;
        eng::Size first;
        for (int item = 1; item <= cat.count; ++item) {
            auto thumb = eng::Sprite::create(decorationPicture(cat.thumbnails, c + 1, item));
            eng::Size s = thumb->contentSize();
            // The first thumbnail alone sets the content's size across the list.
            if (item == 1) first = s;
            if (vertical) {
                thumb->setPosition(kThumbAcross, run + s.height / 2);
                // Two thumbnails 100 high are centred at 50 and 190 and leave run at 280: the gap
                // after the last one counts as content too.
                run += s.height + kThumbGapVertical;
            } else {
                thumb->setPosition(run + s.width / 2, kThumbAcross);
                run += s.width + kThumbGapHorizontal;
            }
            thumbs.push_back(list->addContent(std::move(thumb)));
        }
        list->setViewSize(lists.view);
        list->setContentSize(vertical ? eng::Size{first.width, run} : eng::Size{run, first.height});
        list->setDirection(vertical ? eng::ScrollView::Direction::Vertical
                                    : eng::ScrollView::Direction::Horizontal);
        list->setPosition(lists.hidden);
        // Must follow the view and content sizes, from which the top offset is worked out.
        list->setContentOffset(vertical ? topOffset(list.get()) : eng::Vec2{0, 0});
        list->setScale(layout().meanFactor());
        list->setTouchEnabled(lists.scrolls);
        // Without a parent a null is stored, so that the list of category c stays at index c.
        eng::ScrollView* raw = nodes_.listParent ? nodes_.listParent->addChild(std::move(list)) : nullptr;
        lists_.push_back(raw);
        thumbs_.push_back(std::move(thumbs));
    }
    if (lists.showFirst && !lists_.empty() && lists_[0]) lists_[0]->setPosition(lists.shown);
}

eng::Vec2 DecorationPanel::topOffset(const eng::ScrollView* list) const {
    // Content 900 high in a view of 600 gives -300, which pulls the container down until its top
    // meets the view's top. Content shorter than the view gives a positive offset and so also sits
    // at the top.
    return {0, -(list->containerSize().height - list->viewSize().height)};
}

// Button 1 is built lowest, then the places are handed out in reverse so that it ends on top.
eng::ScrollView* DecorationPanel::buildColumn(const DecorationColumn& column, eng::Node* parent, int z) {
    const int n = categoryCount();
    const ScreenFit& fit = layout();
    auto view = eng::ScrollView::create();
    std::vector<eng::Sprite*> built;
    std::vector<eng::Vec2> places;
    float run = 0;
    float firstWidth = 0;
    for (int k = 1; k <= n; ++k) {
        auto b = eng::Sprite::create(decorationPicture(column.buttons, 0, k));
        b->setTag(k);
        b->setScale(fit.widthFactor(), fit.heightFactor());
        float h = b->contentSize().height;
        if (k == 1) firstWidth = b->contentSize().width;
        b->setPosition(column.x, run + h / 2);
        places.push_back(b->position());
        // Rounded down to whole units: a button 100.5 high followed by the gap of 15 puts the next
        // one's lower edge at 115.
        run = std::floor(run + h + kColumnGap);
        built.push_back(view->addContent(std::move(b)));
    }
    // Of three buttons, button 1 moves to places[2], the highest, and button 3 to places[0].
    for (int k = 1; k <= n; ++k) built[k - 1]->setPosition(places[n - k]);
    view->setContentSize({2 * firstWidth, run});
    view->setViewSize({2 * firstWidth, column.viewHeight});
    view->setDirection(eng::ScrollView::Direction::Vertical);
    view->setContentOffset(topOffset(view.get()));
    view->setTouchEnabled(column.scrolls);
    column_ = parent->addChild(std::move(view), z);
    // Replaces the buttons given at construction. The rest scales are replaced with them, since
    // both are read with the same category index.
    buttons_.assign(built.begin(), built.end());
    restScales_.assign(n, {fit.widthFactor(), fit.heightFactor()});
    if (table_.pulseAtStart && !buttons_.empty()) pulse(buttons_[0]);
    return column_;
}

void DecorationPanel::showInColumn(int category, float seconds) {
    if (!column_ || category < 0 || category >= static_cast<int>(buttons_.size())) return;
    // Offsets run from this negative value, with the top of the column in view, up to 0, with the
    // bottom in view.
    const float lowest = column_->minContainerOffset().y;
    if (lowest >= 0) return;  // the whole column is in view
    // With a view 300 high and offset -400, content from 400 to 700 is in view. A button spanning
    // 700 to 800 moves the offset to -500, one spanning 100 to 200 moves it to -100.
    const eng::Rect box = buttons_[category]->boundingBox();
    const float viewHeight = column_->viewSize().height;
    eng::Vec2 offset = column_->contentOffset();
    // The container's bottom sits at offset.y: content from -offset.y up is in view.
    if (box.maxY() > viewHeight - offset.y) offset.y = viewHeight - box.maxY();
    // Tested second, so for a button taller than the view its lower edge wins.
    if (box.minY() < -offset.y) offset.y = -box.minY();
    // Keeps the column from being pulled past either end, whatever the button's place asks for.
    offset.y = std::clamp(offset.y, lowest, 0.0f);
    if (offset == column_->contentOffset()) return;
    if (seconds > 0)
        column_->setContentOffsetInDuration(offset, seconds);
    else
        column_->setContentOffset(offset);
}

eng::Vec2 DecorationPanel::scenePoint(eng::Vec2 world) const {
    // Without a scene layer the world point is used as it is, for the start and the end of a touch
    // alike.
    return nodes_.sceneLayer ? nodes_.sceneLayer->convertToNodeSpace(world) : world;
}

void DecorationPanel::beginTouch(eng::Vec2 world) {
    begin_ = scenePoint(world);
    touchArmed_ = true;
}

// True when the finger lifted close to where it came down. The flag is cleared first, so one
// beginTouch allows at most one tap, and an end without a beginning is not a tap.
bool DecorationPanel::endTouch(eng::Vec2 worldEnd) {
    if (!touchArmed_) return false;
    touchArmed_ = false;
    return scenePoint(worldEnd).distance(begin_) < kTapDistance;
}

bool DecorationPanel::tapCategoryButtons(eng::Vec2 world) {
    // Buttons inside a column scroll with it and are handled by tapColumn.
    if (column_) return false;
    for (int i = 0; i < static_cast<int>(buttons_.size()); ++i) {
        eng::Node* b = buttons_[i];
        if (!b->parent() || !b->boundingBox().containsPoint(b->parent()->convertToNodeSpace(world))) continue;
        // The search goes on instead of stopping, so a button overlapped by the current one can
        // still be hit, and otherwise the tap is left unclaimed.
        if (i == current_ && !table_.change.reselectCurrent) continue;
        selectCategory(i);
        return true;
    }
    return false;
}

// The list's rectangle is its place and view size in its parent, whatever scale it carries.
bool DecorationPanel::tapList(eng::Vec2 world) {
    eng::ScrollView* list = shownList();
    if (!list || !list->parent()) return false;
    eng::Vec2 inParent = list->parent()->convertToNodeSpace(world);
    eng::Size view = list->viewSize();
    if (!eng::Rect(list->position().x, list->position().y, view.width, view.height).containsPoint(inParent))
        return false;
    // Taking off the offset turns a point in the view into a point in the content: y 100 with
    // offset -300 is y 400 among the thumbnails.
    eng::Vec2 content = list->convertToNodeSpace(world) - list->contentOffset();
    const auto& thumbs = thumbs_[current_];
    for (int item = 1; item <= static_cast<int>(thumbs.size()); ++item) {
        // The item already applied is passed over until another is picked or the category changes.
        if (item == chosen_) continue;
        if (thumbs[item - 1]->boundingBox().containsPoint(content)) {
            applyPick(item, world);
            break;
        }
    }
    // Claimed even when no thumbnail was hit, so a tap in a gap does not reach what lies behind
    // the list.
    return true;
}

// Works like tapList, with the column's buttons as content: any tap inside the view is claimed,
// also one between buttons or on a current button that may not be chosen again.
bool DecorationPanel::tapColumn(eng::Vec2 world) {
    if (!column_ || !column_->parent()) return false;
    eng::Vec2 inParent = column_->parent()->convertToNodeSpace(world);
    eng::Size view = column_->viewSize();
    if (!eng::Rect(column_->position().x, column_->position().y, view.width, view.height)
             .containsPoint(inParent))
        return false;
    eng::Vec2 content = column_->convertToNodeSpace(world) - column_->contentOffset();
    for (int i = 0; i < static_cast<int>(buttons_.size()); ++i) {
        if (i == current_ && !table_.change.reselectCurrent) continue;
        if (buttons_[i]->boundingBox().containsPoint(content)) {
            selectCategory(i);
            break;
        }
    }
    return true;
}

// Repeats until the button's actions are stopped. Its scales come from the layout and not from the
// button, so whoever stops it must also put the rest scale back.
void DecorationPanel::pulse(eng::Node* button) {
    const float m = layout().meanFactor();
    button->runAction(eng::act::repeat(
        eng::act::sequence(eng::act::scaleTo(kPulseSeconds, 0.9f * m), eng::act::scaleTo(kPulseSeconds, m)),
        eng::kRepeatForever));
}

// Deals with the old button and list while current_ still names them, then moves current_ and
// brings in the new list. Swapping that order would reset and slide out the wrong ones.
void DecorationPanel::selectCategory(int category) {
    using namespace eng::act;
    const DecorationSwitch& sw = table_.change;
    helper_class::Tap_sound();
    if (sw.resetAllButtons) {
        for (eng::Node* b : buttons_) {
            b->stopAllActions();
            b->setScale(1);
        }
    } else if (current_ < static_cast<int>(buttons_.size())) {
        // Stopped mid-pulse, the old button would stay shrunk.
        buttons_[current_]->stopAllActions();
        buttons_[current_]->setScale(restScales_[current_].x, restScales_[current_].y);
    }
    if (category < static_cast<int>(buttons_.size())) pulse(buttons_[category]);

    // The outgoing list starts at once; the incoming one waits for inDelay before it moves.
    if (eng::ScrollView* old = shownList()) {
        old->runAction(moveTo(sw.outSeconds, leftPlace()));
        if (sw.listTouchFollows) old->setTouchEnabled(false);
    }
    current_ = category;
    if (eng::ScrollView* next = shownList()) {
        if (sw.scrollToTopSeconds > 0 && table_.lists.direction == DecorationDirection::Vertical)
            next->setContentOffsetInDuration(topOffset(next), sw.scrollToTopSeconds);
        // When the current category is chosen again, old and new are the same list. Switching
        // touch off first and on here leaves it usable.
        if (sw.listTouchFollows) next->setTouchEnabled(true);
        next->runAction(sequence(delay(sw.inDelay), moveTo(sw.inSeconds, table_.lists.shown)));
    }
    // Items count from 1 and slots from 0, so 0 and -1 mean none. Without this the new list would
    // pass over the thumbnail with the old item's number.
    chosen_ = 0;
    slot_ = -1;
    closeTouches(sw.closeSeconds);
    // Called last, so the hook finds the new category in force and the pick cleared.
    if (hooks_.afterCategoryChange) hooks_.afterCategoryChange(category);
}

// The quick form of selectCategory: lists jump to their places, with no sound, pulse, closing of
// touches or hook. On the last category it returns false and changes nothing.
bool DecorationPanel::nextStep() {
    if (current_ + 1 >= categoryCount()) return false;
    const bool follow = table_.change.listTouchFollows;
    if (eng::ScrollView* old = shownList()) {
        old->setPosition(leftPlace());
        if (follow) old->setTouchEnabled(false);
    }
    ++current_;
    if (eng::ScrollView* next = shownList()) {
        next->setPosition(table_.lists.shown);
        if (follow) next->setTouchEnabled(true);
    }
    chosen_ = 0;
    slot_ = -1;
    return true;
}

// A category beyond the slot table has no places, so applyPick turns down every pick for it if it
// is an Add category.
int DecorationPanel::slotCount(int category) const {
    return category < static_cast<int>(nodes_.slots.size()) ? static_cast<int>(nodes_.slots[category].size())
                                                            : 0;
}

// An Apply category has one target that each pick repaints. An Add category paints the place last
// taken, and gives null while slot_ is -1.
eng::Sprite* DecorationPanel::pickedTarget(int category) const {
    if (table_.categories[category].use == DecorationUse::Apply) return targetOf(category);
    if (slot_ < 0 || slot_ >= slotCount(category)) return nullptr;
    return nodes_.slots[category][slot_];
}

// The hook, when set, takes the place of the table of targets altogether, even if it answers null.
eng::Sprite* DecorationPanel::targetOf(int category) const {
    if (hooks_.target) return hooks_.target(category);
    return category < static_cast<int>(nodes_.targets.size()) ? nodes_.targets[category] : nullptr;
}

std::string DecorationPanel::targetPicture(int category, int item) const {
    if (hooks_.targetPicture) return hooks_.targetPicture(category, item);
    // Categories count from 0 in the code and from 1 in picture names.
    return decorationPicture(table_.categories[category].targets, category + 1, item);
}

void DecorationPanel::applyPick(int item, eng::Vec2 world) {
    using namespace eng::act;
    const ScreenFit& fit = layout();
    const int c = current_;
    // An Add category takes a fresh place for each pick: with three places, picks land in slots 0,
    // 1 and 2, and a fourth returns before any sound or hook.
    const bool adds = table_.categories[c].use == DecorationUse::Add;
    // Every place is taken: there is nowhere to put another one.
    if (adds && filled_[c] >= slotCount(c)) return;
    helper_class::Tap_sound();
    eng::Sprite* thumb = thumbs_[c][item - 1];
    thumb->runAction(sequence(scaleTo(kPressSeconds, 0.9f * fit.widthFactor(), 0.9f * fit.heightFactor()),
                              scaleTo(kPressSeconds, fit.widthFactor(), fit.heightFactor())));
    // Set before the hook and the item effect; the effect reads it back to choose the picture.
    chosen_ = item;
    if (hooks_.onPick) hooks_.onPick(c, item);
    // The slot is taken here, once; the landing and the item effect paint that same one.
    if (adds) slot_ = filled_[c]++;
    if (table_.categories[c].apply == DecorationApply::FlyIn) {
        flyIn(item, world);
        return;
    }
    // Drops an effect still waiting from an earlier flight, which would otherwise run again on top
    // of this pick.
    unschedule(kItemEffectKey);
    if (eng::Sprite* target = pickedTarget(c)) target->setVisible(true);
    // Must come before the effect, whose completion check reads it.
    done_[c] = true;
    itemMoveEffect();
}

// The target keeps its old item until the copy lands; then the item effect paints the new one.
void DecorationPanel::flyIn(int item, eng::Vec2 world) {
    using namespace eng::act;
    const ScreenFit& fit = layout();
    const int c = current_;
    eng::Sprite* target = pickedTarget(c);
    std::string picture = targetPicture(c, item);
    // Without a target the copy flies to the layer's origin.
    eng::Vec2 to = target ? target->position() : eng::Vec2{};
    if (target) {
        target->stopAllActions();
        // Timed like the flight, so a hidden target appears as the copy arrives.
        target->runAction(sequence(delay(kFlySeconds), show()));
    }
    // Marked at the tap, though completion is not checked until the effect runs after the flight.
    done_[c] = true;
    if (nodes_.playLayer) {
        auto copy = eng::Sprite::create(picture);
        copy->setName(kFlyInCopyName);
        copy->setPosition(scenePoint(world));
        if (table_.flyIn.globalZ != 0) copy->setGlobalZOrder(table_.flyIn.globalZ);
        copy->setScale(0);
        // A child of the copy, centred on it, so the sparkles travel with it and go when it is
        // removed.
        auto sparkle = eng::ParticleSystem::create(kCopySparkles);
        eng::Size s = copy->contentSize();
        sparkle->setPosition(s.width / 2, s.height / 2);
        sparkle->setGlobalZOrder(kSparkleGlobalZ);
        copy->addChild(std::move(sparkle));
        eng::Sprite* raw = nodes_.playLayer->addChild(std::move(copy), table_.flyIn.z);
        // The copy grows from nothing while it moves, then is parked and removed in the same
        // sequence, so no copy is left over the painted target.
        raw->runAction(sequence(
            spawn(scaleTo(kFlySeconds, fit.widthFactor(), fit.heightFactor()), moveTo(kFlySeconds, to)),
            place(parkedPoint()), removeSelf()));
    }
    // A newer flight replaces the waiting effect, so there is never more than one pending.
    unschedule(kItemEffectKey);
    // The delay equals the flight time, so the new picture is painted when the copy lands.
    scheduleOnce([this] { itemMoveEffect(); }, kFlySeconds, kItemEffectKey);
    closeTouches(table_.flyIn.closeSeconds);
}

void DecorationPanel::itemMoveEffect() {
    const int c = current_;
    if (eng::Sprite* target = pickedTarget(c)) {
        target->setPictureName(targetPicture(c, chosen_));
        target->setVisible(true);
    }
    eng::Audio::shared().playEffect(kSparkleSound);
    eng::Vec2 point = table_.categories[c].sparklePoint;
    if (table_.sparkles == DecorationSparkles::SparkleSystem)
        Parti_Pos(point);
    else if (nodes_.hints)
        nodes_.hints->parti_main(point, 0);
    // Runs before the completion check, so isComplete can take account of what this hook changed.
    if (hooks_.afterItem) hooks_.afterItem(c);
    randomSound();
    checkCompletion();
}

// Plays a spoken line unless one was started within the last kVoiceGap seconds. Picks made
// meanwhile stay without a voice and are not queued.
void DecorationPanel::randomSound() {
    if (voiceGate_) return;
    voiceGate_ = true;
    scheduleOnce([this] { setSoundFlag(); }, kVoiceGap, kSoundFlagKey);
    eng::Audio::shared().playEffect(
        decorationPicture(kVoicePattern, 0, eng::random::next() % kVoiceLines + 1));
}

void DecorationPanel::setSoundFlag() {
    voiceGate_ = false;
}

void DecorationPanel::Parti_Pos(eng::Vec2 point) {
    // Null unless the table asks for this kind of sparkles and a play layer was given.
    if (!sparkle_) return;
    sparkle_->setPosition(point);
    sparkle_->resetSystem();
}

// A table without categories counts as done.
bool DecorationPanel::allDone() const {
    for (bool d : done_)
        if (!d) return false;
    return true;
}

// The marker's opacity mark makes completion happen once per visit.
void DecorationPanel::checkCompletion() {
    // The hook replaces the test of all categories, so a scene can finish on its own terms.
    // Without a marker, completion is never reported.
    bool complete = hooks_.isComplete ? hooks_.isComplete() : allDone();
    if (!complete || !nodes_.marker || ::isDone(nodes_.marker)) return;
    // Marked before the hook runs, so a check made from inside the hook cannot complete a second
    // time.
    markDone(nodes_.marker);
    if (hooks_.onComplete) hooks_.onComplete();
}

// The dispatcher serves the whole game, so the flag records that this panel shut it and onExit
// knows to open it again.
void DecorationPanel::set_touch_off() {
    eng::Stage::shared().dispatcher().setEnabled(false);
    dispatcherClosed_ = true;
}

void DecorationPanel::set_touch_on() {
    eng::Stage::shared().dispatcher().setEnabled(true);
    dispatcherClosed_ = false;
}

void DecorationPanel::closeTouches(float seconds) {
    if (table_.closing == DecorationClosing::Dispatcher) {
        set_touch_off();
        // A later closing replaces the earlier reopening: closed for 1 second and again half a
        // second later, touches come back at 1.5 seconds and not at 1.
        unschedule(kTouchOnKey);
        scheduleOnce([this] { set_touch_on(); }, seconds, kTouchOnKey);
    } else if (hooks_.setToucheOff) {
        hooks_.setToucheOff(seconds);
    }
}

// Leaving the scene while the dispatcher is shut would leave the whole game deaf.
void DecorationPanel::onExit() {
    if (dispatcherClosed_) set_touch_on();
    eng::Node::onExit();
}

void DecorationPanel::take_photo(const std::string& fileName, const std::vector<eng::Node*>& hide,
                                 const std::function<void(eng::RenderTarget&)>& drawSubject) {
    // Has to stay ahead of the save, after which the cache holds the new photo.
    eng::Pictures::clear();
    const ScreenFit& fit = layout();
    // The fraction is dropped, so a view 1386.7 high gives a photo 1386 high.
    int w = static_cast<int>(fit.ViewResolutionSize.width);
    int h = static_cast<int>(fit.ViewResolutionSize.height);
    auto photo = eng::RenderTarget::create(w, h);
    photo->setPosition(visibleCentre());
    photo->beginWithClear(0, 0, 0, 0);
    // Remembers just the nodes hidden here, so one that was already hidden is not shown
    // afterwards.
    std::vector<eng::Node*> wasShown;
    for (eng::Node* n : hide)
        if (n && n->isVisible()) {
            n->setVisible(false);
            wasShown.push_back(n);
        }
    if (drawSubject) drawSubject(*photo);
    for (eng::Node* n : wasShown) n->setVisible(true);
    photo->end();
    // Written by a worker; the picture cache has this photo already for whoever shows it next.
    photo->saveToFileInBackground(fileName);
}

// The category counts from 0, but the chosen item counts from 1, with 0 for none.
void DecorationPanel::dumpExtra(nlohmann::json& j) const {
    j["category"] = current_;
    j["chosen"] = chosen_;
    j["done"] = done_;
    j["filled"] = filled_;
    j["voiceGate"] = voiceGate_;
}
