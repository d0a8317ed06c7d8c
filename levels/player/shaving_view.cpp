#include "levels/player/shaving_view.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/globals.h"
#include "app/saved_keys.h"
#include "app/scene_registry.h"
#include "app/screen_fit.h"
#include "common/done_mark.h"
#include "common/helper_class.h"
#include "common/object_table.h"
#include "common/parking.h"
#include "common/setting_panel.h"
#include "engine/audio/audio.h"
#include "engine/core/actions.h"
#include "engine/core/random.h"
#include "engine/core/stage.h"
#include "engine/fx/particle_system.h"
#include "engine/gfx/render_target.h"
#include "engine/gfx/sprite.h"
#include "engine/store/store.h"
#include "engine/ui/scroll_view.h"

using namespace shaving;
namespace act = eng::act;
using eng::Vec2;

WG_REGISTER_SCENE(Shaving_View)

namespace {

std::unique_ptr<eng::Sprite> sprite(const std::string& picture, Vec2 at) {
    auto s = eng::Sprite::create(picture);
    s->setPosition(at);
    return s;
}

// Tools are numbered from 1, as in their picture names, while the table counts from 0. k must be 1
// to 8; a 0, which means an empty hand, would index far outside the table.
const Tool& toolOf(int k) {
    return kToolTable[static_cast<size_t>(k - 1)];
}

}  // namespace

std::unique_ptr<eng::Scene> Shaving_View::createScene() {
    return wrap<Shaving_View>();
}

bool Shaving_View::init() {
    // Must come first: the build methods below hang their sprites on playLayer_ and take hint_
    // from the frame.
    if (!initFrame({.level = kLevel, .background = kBackground})) return false;
    player_ = globals().Which_Char_Shaving;
    // player_ goes into picture names and, less one, into kPlayerPlaces, so a choice outside 1 to
    // 3 falls back to the first cricketer.
    if (player_ < 1 || player_ > kCricketers) player_ = 1;

    buildFace();
    buildMarks();
    buildPanel();

    // The probe is never seen. Its bounding box marks where the tool in hand touches the face, and
    // rub, pickHair and rinse test that box; each handler sets its own scale before using it.
    probe_ = playLayer_->addChild(sprite(kNextPicture, {}));
    probe_->setScale(kProbeScale * layout().meanFactor());
    probe_->setGlobalZOrder(kGlobalZProbe);
    probe_->setVisible(false);
    park(probe_);

    spray_ = playLayer_->addChild(eng::ParticleSystem::create(kSpray), kZSpray);
    park(spray_);

    // The brush sits far off the screen because it is only the model for the stamp. The stamp is
    // made once here, so a later change to the brush would not reach it.
    brush_ = playLayer_->addChild(sprite(kDot, kBrushPlace), kZBrush);
    brush_->setScale(kBrushScale * layout().meanFactor());
    stamp_ = brushStamp();

    // The layer's bottom-left corner sits at the play layer's origin, so its points are play-layer
    // points and the face is drawn into it where it stands.
    const FitSize visible = layout().ViewResolutionSize;
    auto layer = eng::RenderTarget::create(static_cast<int>(visible.width), static_cast<int>(visible.height));
    layer->setPosition(visibleCentre());
    erasable_ = playLayer_->addChild(std::move(layer), kZErasable);

    sidePanel_ = playLayer_->addChild(sprite(kSidePanel, kSidePanelOut), kZSidePanel);
    sidePanel_->setScale(layout().widthFactor(), layout().heightFactor());
    buildLookList();

    // Comes after everything is built, since it draws the face pictures into the erasable layer.
    resetTexture();
    return finishFrame(kStartLock);
}

// The cricketer with the layer pictures, cuts, bandages and hairs; the four hint layers.
void Shaving_View::buildFace() {
    // The frame's own hint layer serves for the bursts of particles; the three added ones each
    // glow at one hair, cut or bandage, so that one can go out while the others stay.
    particles_ = hint_;
    for (auto& glow : glows_) {
        glow = addHintLayer();
    }
    cricketer_ = playLayer_->addChild(sprite(numbered(kCricketer, player_), kFace));
    lookOverlay_ = playLayer_->addChild(sprite(numbered(kLookOverlay, player_, 1), kFace), kZOverlay);
    lookOverlay_->setVisible(false);
    for (int k = 0; k < 4; ++k) {
        layerPictures_[k] = playLayer_->addChild(sprite(numbered(kLayerPicture, player_, k + 1), kFace));
        // Pictures 2 and 4, the foam and the face mask, wait out of sight until resetTexture puts
        // them at kFace beneath the layer.
        if (k == 1 || k == 3) park(layerPictures_[k]);
    }
    const PlayerPlaces& places = kPlayerPlaces[static_cast<size_t>(player_ - 1)];
    for (int k = 0; k < 3; ++k) {
        cuts_[k] = playLayer_->addChild(sprite(kCut, places.cuts[k]));
        bandages_[k] = playLayer_->addChild(sprite(kBandage, places.bandages[k]));
        // Visibility tells coverCuts which cuts are covered; once the bandage is taken off,
        // opacity kDone tells that too.
        bandages_[k]->setVisible(false);
        hairs_[k] = playLayer_->addChild(sprite(numbered(kHair, k + 1), places.hairs[k]));
    }
}

// The checkpoints that measure rubbing and the drops the towel wipes.
void Shaving_View::buildMarks() {
    for (size_t i = 0; i < kCheckpoints.size(); ++i) {
        auto* c = playLayer_->addChild(sprite(kDot, kCheckpoints[i]));
        c->setScale(kCheckpointScale);
        c->setGlobalZOrder(kGlobalZCheckpoint);
        // Checkpoints are never drawn. Their opacity still counts: kEnabled means not yet rubbed,
        // 0 means rubbed in this step.
        c->setVisible(false);
        checkpoints_[i] = c;
    }
    for (size_t i = 0; i < kDrops.size(); ++i) {
        auto* d = playLayer_->addChild(sprite(kDrop, kDrops[i]), kZDrop);
        d->setVisible(false);
        // Four numbers for each drop keep the drops out of time with each other and let width and
        // height shrink differently. With r1 = 0.5 the shrinking takes 0.8 + 0.2 * 0.5 = 0.9
        // seconds.
        float r1 = eng::random::unit(), r2 = eng::random::unit(), r3 = eng::random::unit(),
              r4 = eng::random::unit();
        d->runAction(act::repeatForever(
            act::sequence(act::scaleTo(kWobbleTime + kWobbleSpread * r1, kWobbleBase + kWobbleSpread * r2,
                                       kWobbleBase + kWobbleSpread * r3),
                          act::scaleTo(kWobbleTime + kWobbleSpread * r4, 1.0f))));
        drops_[i] = d;
    }
}

// The tool panel: two pages of four icons, the tools in hand and the page buttons.
void Shaving_View::buildPanel() {
    toolPanel_ = playLayer_->addChild(sprite(kToolPanel, kFace), kZPanel);
    for (int k = 0; k < kTools; ++k) {
        std::string picture = k == 4 ? std::string(kBandageIcon) : numbered(kToolIcon, k + 1);
        auto* icon = playLayer_->addChild(sprite(picture, kToolIcons[k]), kZPanel);
        // Only the first tool can be picked up at the start. Every later icon is enabled by the
        // handler that finishes the work before it.
        icon->setOpacity(k == 0 ? kEnabled : kDisabled);
        // The second page is hidden by scale, not by visibility, so that turnToPage can grow it;
        // hits refuses an icon of that size.
        if (k >= kToolsPerPage) icon->setScale(0);
        icons_[k] = icon;
    }
    for (int k = 0; k < kTools; ++k) {
        inHand_[k] = playLayer_->addChild(sprite(numbered(kToolInHand, k + 1), {}), kZInHand);
        park(inHand_[k]);
    }
    nextPage_ = playLayer_->addChild(sprite(kNextPicture, kPageNext), kZPanel);
    nextPage_->setScale(kPageButtonScale);
    previousPage_ = playLayer_->addChild(sprite(kPreviousPicture, kPagePrevious), kZPanel);
    previousPage_->setScale(kPageButtonScale);
    previousPage_->setOpacity(kDisabled);
}

// The finishing looks, lowest first, in a list that shows its top.
void Shaving_View::buildLookList() {
    auto list = eng::ScrollView::create({kLookViewWidth, kLookViewHeight});
    float stacked = 0, width = 0;
    for (int n = 0; n < kLooks; ++n) {
        auto item = eng::Sprite::create(numbered(kLookItem, n + 1));
        float h = item->contentSize().height;
        if (n == 0) width = item->contentSize().width;
        // Items are placed by their centres, from the bottom up. With items 100 high the centres
        // lie at 50, 190, 330 and so on, and eight of them stack to 1120.
        item->setPosition(kLookX, stacked + h / 2);
        stacked += h + kLookGap;
        looks_[n] = list->addContent(std::move(item));
    }
    list->setContentSize({width, stacked});
    list->setDirection(eng::ScrollView::Direction::Vertical);
    list->setPosition(kLookListFirst);
    // The offset moves the content down until its top meets the top of the view: a stack of 1120
    // in a view of 510 gives -610.
    list->setContentOffset({0, -(stacked - kLookViewHeight)}, false);
    list->setScale(layout().meanFactor());
    list->setPosition(kLookListPlace);
    lookList_ = sidePanel_->addChild(std::move(list));
}

// ---- The erasable layer -------------------------------------------------------------------------

void Shaving_View::resetTexture() {
    // Back where it stood afterwards: a banner may have come since the set-up placed it.
    const eng::Vec2 placed = playLayer_->position();
    playLayer_->setPosition(0, 0);

    erasable_->clear(0, 0, 0, 0);
    erasable_->begin();
    auto cutsAndHairs = [this] {
        for (int k = 0; k < 3; ++k) {
            drawIntoLayer(*cuts_[k]);
            drawIntoLayer(*hairs_[k]);
        }
    };
    switch (step_) {
        case Step::Trim:
            drawIntoLayer(*layerPictures_[0]);
            break;
        case Step::Foam:
            drawIntoLayer(*cricketer_);
            drawIntoLayer(*layerPictures_[2]);
            cutsAndHairs();
            layerPictures_[1]->setPosition(kFace);
            layerPictures_[1]->setLocalZOrder(kZLayerPictureBelow);
            break;
        case Step::Razor:
            cutsAndHairs();
            drawIntoLayer(*layerPictures_[1]);
            park(layerPictures_[2]);
            break;
        case Step::BandagesOff:
            drawIntoLayer(*cricketer_);
            cutsAndHairs();
            layerPictures_[3]->setPosition(kFace);
            break;
        default:
            break;
    }
    erasable_->end();

    playLayer_->setPosition(placed);
    scale_Change();

    // These pictures now live only in the erasable layer.
    if (step_ == Step::Trim) park(layerPictures_[0]);
    if (step_ == Step::Razor) park(layerPictures_[1]);
}

void Shaving_View::scale_Change() {
    // A banner never squeezes the scene: it keeps the place the screen fitting gives it (during the
    // set-up the scene is not on the stage yet).
    if (eng::Scene* own = scene()) fitScene(*own);
}

void Shaving_View::drawIntoLayer(eng::Node& node) {
    erasable_->visit(node);
}

// The brush's picture with its colour and scale, drawn once into a picture of its own: a stamp is
// then a plain copy onto whole pixels, which a move of up to one stamp per point can afford.
std::unique_ptr<eng::Sprite> Shaving_View::brushStamp() const {
    const eng::Size size = brush_->boundingBox().size;
    // Rounded up so that no edge of the brush is cut off, and at least 1 so that the surface is
    // never empty: a width of 12.3 gives 13.
    const int w = std::max(1, static_cast<int>(std::ceil(size.width))),
              h = std::max(1, static_cast<int>(std::ceil(size.height)));
    eng::RenderTarget drawn(w, h);
    auto brush = eng::Sprite::createWithPicture(brush_->picture());
    brush->setColor(brush_->color());
    brush->setScale(brush_->scaleX(), brush_->scaleY());
    brush->setPosition(static_cast<float>(w) / 2, static_cast<float>(h) / 2);
    drawn.visit(*brush);
    // The picture takes a surface of its own; the target keeps and frees its one.
    cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(copy);
    cairo_set_source_surface(cr, drawn.surface(), 0, 0);
    // SOURCE replaces the pixels with their alpha instead of blending them, so soft edges arrive
    // as they were drawn.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    return eng::Sprite::createWithPicture(eng::Picture::fromSurface(copy, "brush stamp", false));
}

void Shaving_View::stamp(Vec2 at) {
    // The stamp's corner on a whole pixel (half a point at most from the stroke).
    const float halfW = stamp_->contentSize().width / 2, halfH = stamp_->contentSize().height / 2;
    // Rounds the corner, then goes back to the centre. With a half width of 6.5, x = 100.2 gives a
    // corner of 93.7, rounded to 94, and a centre of 100.5.
    stamp_->setPosition(std::round(at.x - halfW) + halfW, std::round(at.y - halfH) + halfH);
    erasable_->erase(*stamp_);
}

// ---- The idle hint ------------------------------------------------------------------------------

// The step's tool (turning the page to it first), taken where it works next: an unwiped checkpoint,
// a hair, an open cut, the face mask, a drop. The bandage and the towel work with the picture in
// the hand, the other tools with their probe. Between the tools, the bandages and the looks.
IdleTarget Shaving_View::idleTarget() const {
    if (step_ == Step::BandagesOff) return idle::tap(bandages_);
    if (step_ == Step::Looks) {
        const eng::Node* look = itemInView(lookList_, chosenLook_ > 0 ? looks_[chosenLook_ - 1] : nullptr);
        return look ? idle::tap(look) : IdleTarget{};
    }
    for (int k = 1; k <= kTools; ++k) {
        const Tool& tool = toolOf(k);
        if (tool.step != step_ || icons_[k - 1]->opacity() != kEnabled) continue;
        const int page = k <= kToolsPerPage ? 1 : 2;
        if (page != page_) return idle::tap(page == 2 ? nextPage_ : previousPage_);
        const eng::Sprite* icon = icons_[k - 1];
        switch (tool.kind) {
            case ToolKind::Erase:
                for (const eng::Sprite* c : checkpoints_)
                    if (c->opacity() == kEnabled) return idle::drag(icon, c->position(), tool.offset);
                return {};
            case ToolKind::Hairs:
                return idle::drag(icon, hairs_, tool.offset);
            case ToolKind::Bandages:
                return idle::drag(icon, cuts_, kDragLift);
            case ToolKind::Shower:
                return idle::drag(icon, layerPictures_[3], tool.offset);
            case ToolKind::Towel:
                return idle::drag(icon, drops_, kDragLift);
        }
    }
    return {};
}

// ---- Touches ------------------------------------------------------------------------------------

// The frame delivers touch began only past the review and start locks.
void Shaving_View::touchBegan(const eng::Touch& touch) {
    Vec2 p = playPoint(touch);
    // Each stroke starts where its own touch began.
    previousStrokePoint_ = strokePoint_ = p;

    // A page button's opacity says whether it works: the dimmed one belongs to the page already
    // shown and is passed over.
    if (nextPage_->opacity() == kEnabled && nextPage_->boundingBox().containsPoint(p)) return turnToPage(2);
    if (previousPage_->opacity() == kEnabled && previousPage_->boundingBox().containsPoint(p))
        return turnToPage(1);
    for (int k = 0; k < kTools; ++k) {
        // The k < 3 test must come before bandages_[k], since this loop runs over the eight tools
        // and there are only three bandages.
        if (step_ == Step::BandagesOff && k < 3 && bandages_[k]->isVisible() &&
            bandages_[k]->boundingBox().containsPoint(p))
            return takeBandageOff(k);
        if (icons_[k]->opacity() == kEnabled && hits(icons_[k], p)) {
            return pickUpTool(k + 1, p);
        }
    }
}

void Shaving_View::touchMoved(const eng::Touch& touch) {
    Vec2 p = playPoint(touch);
    strokePoint_ = p;
    // A tool that finishes its work in the middle of a drag sets heldTool_ to 0, so the rest of
    // that touch does nothing here. Without this test toolOf would be asked for tool 0.
    if (heldTool_ == 0) return;
    // Must come before the handlers: coverCuts measures from the position of the tool in hand, and
    // dry uses its box.
    inHand_[heldTool_ - 1]->setPosition(p + kDragLift);
    const Tool& tool = toolOf(heldTool_);
    switch (tool.kind) {
        case ToolKind::Erase:
            return rub(tool);
        case ToolKind::Hairs:
            return pickHair(p);
        case ToolKind::Bandages:
            return coverCuts();
        case ToolKind::Shower:
            return rinse(p);
        case ToolKind::Towel:
            return dry(p);
    }
}

void Shaving_View::touchEnded(const eng::Touch& touch) {
    if (heldTool_ != 0) releaseTool();
    // A longer move is a scroll of the look list, not a tap. Both points are scene points, while
    // the list itself is searched by the raw location.
    if (scenePoint(touch).distance(touchStart()) < kTapSlop) lookTapped(touch.location);
}

// ---- Tool pages ---------------------------------------------------------------------------------

void Shaving_View::turnToPage(int page) {
    helper_class::Tap_sound();
    eng::Sprite* button = page == 2 ? nextPage_ : previousPage_;
    helper_class::Scale_in_out_2_once(button, kPageButtonScale);
    // Index of each page's first icon: going to page 2, icons 0 to 3 shrink and 4 to 7 grow.
    int leaving = page == 2 ? 0 : kToolsPerPage, coming = page == 2 ? kToolsPerPage : 0;
    for (int k = 0; k < kToolsPerPage; ++k) {
        icons_[leaving + k]->runAction(
            act::spawn(act::rotateBy(kPageTurn, -360), act::scaleTo(kPageTurn, 0)));
        // The new page waits until the old one is gone. Both halves take 0.25 seconds, 0.5 in all,
        // which is just as long as the touch gate below.
        icons_[coming + k]->runAction(act::sequence(
            act::delay(kPageTurn), act::spawn(act::rotateBy(kPageTurn, -360), act::scaleTo(kPageTurn, 1))));
    }
    setToucheOff(kPageGate);
    nextPage_->setOpacity(page == 2 ? kDisabled : kEnabled);
    previousPage_->setOpacity(page == 2 ? kEnabled : kDisabled);
    page_ = page;
}

// ---- Picking up and putting back ----------------------------------------------------------------

void Shaving_View::pickUpTool(int k, Vec2 touch) {
    helper_class::Tap_sound();
    heldTool_ = k;
    inHand_[k - 1]->setPosition(touch + kDragLift);
    // Only hidden, not disabled: the icon keeps its opacity, so releaseTool can bring it back
    // ready for another try.
    icons_[k - 1]->setVisible(false);
    if (k == 4) showGlows(true);
    if (k == 5) showGlows(false);
}

void Shaving_View::releaseTool() {
    // Puts back a tool whose work is unfinished. Its icon stays enabled and the counts stay as
    // they are, so the next touch carries on from there; putToolAway is the one that ends a tool's
    // use.
    eng::Audio::shared().stopAllEffects();
    park(probe_);
    park(inHand_[heldTool_ - 1]);
    icons_[heldTool_ - 1]->setVisible(true);
    hideGlows();
    if (heldTool_ == 7) park(spray_);
    heldTool_ = 0;
}

// Glows at the hairs still on the face, or at the cuts still open (covered cuts are parked).
void Shaving_View::showGlows(bool hairs) {
    for (int k = 0; k < 3; ++k) {
        eng::Sprite* target = hairs ? hairs_[k] : cuts_[k];
        if (!isDone(target)) glows_[k]->blink_hint(0, target->positionX(), target->positionY());
    }
}

void Shaving_View::hideGlows() {
    for (auto* glow : glows_) glow->hide_hint();
}

// ---- Rubbing: tools 1, 2, 3 and 6 ---------------------------------------------------------------

void Shaving_View::rub(const Tool& tool) {
    toolSound(tool);
    probe_->setScale(tool.probeScale);
    Vec2 from = previousStrokePoint_, to = strokePoint_;
    float d = from.distance(to);
    // The limit also keeps the division by d below away from zero.
    if (d > kMinStroke) {
        erasable_->begin();
        // One stamp for each whole point of the move, the end point left to the next move. From x
        // = 100 to 105 the stamps fall at 100 to 104, each shifted by the tool's offset, and the
        // probe stays on the last one.
        int stamps = static_cast<int>(std::floor(d));
        for (int i = 0; i < stamps; ++i) {
            Vec2 at = from + (to - from) * (static_cast<float>(i) / d) + tool.offset;
            stamp(at);
            probe_->setPosition(at);
        }
        erasable_->end();
    }
    // Only where the probe ended up counts: a fast swipe skips what it flew over.
    eng::Rect probeBox = probe_->boundingBox();
    for (auto* c : checkpoints_) {
        // A rubbed checkpoint drops to opacity 0, so going over it again does not count twice.
        if (c->opacity() == kEnabled && probeBox.intersectsRect(c->boundingBox())) {
            ++checkpointCount_;
            c->setOpacity(0);
        }
    }
    // The 23rd of the 25 checkpoints ends the step; two may be missed.
    if (checkpointCount_ > kCheckpointsToWipe) finishRubbing();
    previousStrokePoint_ = strokePoint_;
}

void Shaving_View::finishRubbing() {
    // The same checkpoints serve all four rubbing tools, so they are made ready again for the next
    // one.
    for (auto* c : checkpoints_) c->setOpacity(kEnabled);
    eng::Audio::shared().stopAllEffects();
    // Takes away the patches that the player missed, so the step ends with a clean picture.
    erasable_->clear(0, 0, 0, 0);
    // Kept because putToolAway sets heldTool_ to 0 before the next icon is chosen.
    int k = heldTool_;
    switch (k) {
        case 1:
            // The step must change before resetTexture, which chooses by step_ what to draw.
            step_ = Step::Foam;
            resetTexture();
            break;
        case 2:
            step_ = Step::Razor;
            resetTexture();
            break;
        case 3:
            step_ = Step::Hairs;
            break;
        default:  // tool 6: the shower comes next, in the same step
            break;
    }
    putToolAway(k);
    enableIcon(k + 1, true);
    park(probe_);
    particles_->parti_main(cricketer_->position(), 0);
    checkpointCount_ = 0;
}

// ---- Tweezers: tool 4 ---------------------------------------------------------------------------

void Shaving_View::pickHair(Vec2 touch) {
    const Tool& tool = toolOf(4);
    probe_->setPosition(touch + tool.offset);
    probe_->setScale(tool.probeScale);
    eng::Rect probeBox = probe_->boundingBox();
    for (int k = 0; k < 3; ++k) {
        eng::Sprite* hair = hairs_[k];
        // The scene layer's running action keeps a second hair from going within the gap.
        if (numberOfRunningActions() != 0) return;
        if (isDone(hair) || !probeBox.intersectsRect(hair->boundingBox())) continue;
        particles_->parti_main(hair->position(), 0);
        hair->stopAllActions();
        markDone(hair);
        glows_[k]->hide_hint();
        hair->runAction(act::moveTo(kHairFall, {hair->positionX(), kHairFallY}));
        inHand_[3]->setPictureName(kTweezersShut);
        runAction(act::sequence(act::delay(kHairGap), act::callFunc([this] { afterHair(); })));
    }
}

void Shaving_View::afterHair() {
    inHand_[3]->setPictureName(kTweezersOpen);
    if (!allDone(hairs_)) return;
    park(probe_);
    putToolAway(4);
    enableIcon(5, true);
    step_ = Step::Bandages;
}

// ---- Bandages: tool 5 ---------------------------------------------------------------------------

void Shaving_View::coverCuts() {
    Vec2 at = inHand_[4]->position();
    for (int k = 0; k < 3; ++k) {
        Vec2 cut = cuts_[k]->position();
        // The reach is a square around the cut. The tool hangs 50 above the finger, so the cut at
        // (231, 552) is covered with the finger at x 211 to 251 and y 482 to 522.
        if (std::fabs(at.x - cut.x) > kBandageReach || std::fabs(at.y - cut.y) > kBandageReach) continue;
        particles_->parti_main(bandages_[k]->position(), 0);
        bandages_[k]->setVisible(true);
        // Parking also moves the cut out of reach, so the next move does not cover it again.
        park(cuts_[k]);
        glows_[k]->hide_hint();
    }
    for (auto* b : bandages_)
        if (!b->isVisible()) return;
    // These glows outlast the touch: putToolAway empties the hand, so touchEnded does not call
    // releaseTool, which would hide them. No icon is enabled yet, as the bandages have to come off
    // first.
    for (int k = 0; k < 3; ++k)
        glows_[k]->blink_hint(0, bandages_[k]->positionX(), bandages_[k]->positionY());
    putToolAway(5);
    step_ = Step::BandagesOff;
}

void Shaving_View::takeBandageOff(int k) {
    helper_class::Tap_sound();
    eng::Audio::shared().playEffect(kBandageOffSound);
    eng::Sprite* bandage = bandages_[k];
    bandage->stopAllActions();
    markDone(bandage);
    glows_[k]->hide_hint();
    std::vector<std::string> frames(kBandageFrames.begin(), kBandageFrames.end());
    bandage->runAction(
        act::sequence(act::animate(frames, kBandageFrame), act::callFunc([bandage] { park(bandage); })));
    particles_->parti_main(bandage->position(), kBandageSparkle);
    setToucheOff(kBandageGate);
    if (!allDone(bandages_)) return;
    runAction(act::sequence(act::delay(kBandagesOffWait), act::callFunc([this] {
                                enableIcon(6, true);
                                // Still the bandage step: the layer takes a picture of the face
                                // and the face mask goes below it.
                                resetTexture();
                                step_ = Step::Lotion;
                            })));
}

// ---- Shower: tool 7 -----------------------------------------------------------------------------

void Shaving_View::rinse(Vec2 touch) {
    const Tool& tool = toolOf(7);
    spray_->setPosition(touch + kSprayOffset);
    probe_->setPosition(touch + tool.offset);
    probe_->setScale(tool.probeScale);
    toolSound(tool);
    // Water beside the face sprays and sounds but rinses nothing.
    if (!probe_->boundingBox().intersectsRect(kShowerFace)) return;
    eng::Sprite* mask = layerPictures_[3];
    if (mask->opacity() > 0) {
        // One move takes 5 off the opacity: from 255 the mask is gone after 51 moves, and the next
        // one on the face ends the step. A step that does not divide 255 would ask for a negative
        // opacity at the end.
        mask->setOpacity(mask->opacity() - kRinseStep);
        return;
    }
    eng::Audio::shared().stopAllEffects();
    for (auto* d : drops_) d->setVisible(true);
    park(probe_);
    park(spray_);
    step_ = Step::Towel;
    particles_->parti_main(mask->position(), 0);
    park(mask);
    putToolAway(7);
    enableIcon(8, true);
}

// ---- Towel: tool 8 ------------------------------------------------------------------------------

void Shaving_View::dry(Vec2 touch) {
    const Tool& tool = toolOf(8);
    probe_->setPosition(touch + tool.offset);
    probe_->setScale(tool.probeScale);
    toolSound(tool);
    // The towel's own picture does the wiping, so one move can take several drops.
    eng::Rect towel = inHand_[7]->boundingBox();
    for (auto* d : drops_) {
        // A wiped drop is hidden, which keeps it from being counted again.
        if (!d->isVisible() || !towel.intersectsRect(d->boundingBox())) continue;
        d->setVisible(false);
        park(d);
        park(probe_);
        ++towelCount_;
    }
    if (towelCount_ < static_cast<int>(drops_.size())) return;
    eng::Audio::shared().stopAllEffects();
    putToolAway(8);
    step_ = Step::Looks;
    particles_->parti_main(cricketer_->position(), 0);
    // Waiting 0.5 and sliding 0.75 seconds make the 1.25 of the gate below, so touches return when
    // the panel is in place.
    sidePanel_->runAction(act::sequence(act::delay(kSidePanelWait),
                                        act::easeBackInOut(act::moveTo(kSidePanelSlide, kSidePanelIn))));
    setToucheOff(kLooksGate);
}

// ---- Looks --------------------------------------------------------------------------------------

void Shaving_View::lookTapped(Vec2 world) {
    Vec2 inPanel = sidePanel_->convertToNodeSpace(world);
    // Items scrolled out of the view still have boxes in the list, so a tap must first fall inside
    // the view.
    eng::Rect view{lookList_->position(), lookList_->viewSize()};
    if (!view.containsPoint(inPanel)) return;
    // Taking the offset away turns a point in the view into one in the content: y = 100 at an
    // offset of -610 is 710 in the stack.
    Vec2 inList = lookList_->convertToNodeSpace(world) - lookList_->contentOffset();
    for (int n = 0; n < kLooks; ++n) {
        // The look already worn is passed over, so tapping it again gives no sound or burst.
        if (n + 1 == chosenLook_ || !looks_[n]->boundingBox().containsPoint(inList)) continue;
        if (step_ == Step::Looks) chooseLook(n + 1);
        return;
    }
}

void Shaving_View::chooseLook(int look) {
    eng::Audio::shared().playEffect(kTapSound);
    chosenLook_ = look;
    lookOverlay_->setPictureName(numbered(kLookOverlay, player_, look));
    lookOverlay_->setVisible(true);
    particles_->parti_main(lookOverlay_->position(), 0);
    // Once per visit: the background's opacity mark makes later looks change the overlay only.
    completeLevel(kPanelDelay);
}

// ---- Helpers ------------------------------------------------------------------------------------

// Sounds while moving are spaced by a delay that the tool panel runs.
void Shaving_View::toolSound(const Tool& tool) {
    // Tools 4 and 5 have no moving sound in the table and stop here. Putting a tool back silences
    // its sound but leaves the delay running, so a quick new grip stays quiet until the gap is
    // over.
    if (!tool.sound || toolPanel_->numberOfRunningActions() != 0) return;
    eng::Audio::shared().playEffect(tool.sound);
    toolPanel_->runAction(act::delay(tool.soundGap));
}

// A tool whose work is done leaves the hand for good: its icon shows again, disabled.
void Shaving_View::putToolAway(int k) {
    enableIcon(k, false);
    icons_[k - 1]->setVisible(true);
    park(inHand_[k - 1]);
    // An empty hand makes touchMoved and touchEnded ignore what is left of the current touch.
    heldTool_ = 0;
}

void Shaving_View::enableIcon(int k, bool enabled) {
    // The opacity is the permission itself: touchBegan lets a tool be picked up only at exactly
    // kEnabled.
    icons_[k - 1]->setOpacity(enabled ? kEnabled : kDisabled);
}

// An icon of the hidden page has scale 0: its box is a bare point that no touch should hit.
bool Shaving_View::hits(const eng::Node* node, Vec2 p) const {
    eng::Rect box = node->boundingBox();
    return box.size.width > 0 && box.size.height > 0 && box.containsPoint(p);
}

void Shaving_View::dumpExtra(nlohmann::json& j) const {
    // Written as the number of the step, from 1 for Trim to 9 for Looks, so a new step put in the
    // middle shifts the later numbers.
    j["step"] = static_cast<int>(step_);
    j["heldTool"] = heldTool_;
    j["checkpoints"] = checkpointCount_;
    j["towel"] = towelCount_;
    j["look"] = chosenLook_;
}
