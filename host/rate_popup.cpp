/*
 * Builds the rating dialog as one tree of nodes and answers touches by testing those nodes itself.
 * The tree runs from a menu through the stretched backdrop to the panel, which holds the stars and
 * two buttons sharing one place. Choosing a star gives one of the two its size; that button then
 * asks the parental gate, which leads on to the bridge. The flag isReviewRunning is raised in
 * init() and lowered in onExit(), unless closing() has left that to the bridge.
 */
#include "host/rate_popup.h"

#include <nlohmann/json.hpp>

#include "app/globals.h"
#include "app/screen_fit.h"
#include "engine/audio/audio.h"
#include "engine/core/actions.h"
#include "engine/gfx/draw_context.h"
#include "engine/gfx/pictures.h"
#include "engine/gfx/sprite.h"
#include "engine/ui/menu.h"
#include "host/comman_bridge.h"
#include "host/parental_gate.h"

namespace {
constexpr int kBackdropOpacity = 150;
constexpr eng::Vec2 kCloseAt{537, 368};
constexpr float kStarX[5] = {93, 192, 291, 390, 489};
constexpr float kStarHeight = 0.55f;  // of the panel's height
constexpr float kTitleHeight = 0.83f;
constexpr float kButtonHeight = 0.25f;
constexpr float kLitStarHeight = 0.49f;  // of the star's height
constexpr float kJellyStep = 0.2f;

void tapSound() {
    eng::Audio::shared().playEffect("tap button.mp3");
}

// The dimmed backdrop: its own picture at opacity 150, its children (the panel, the stars and the
// buttons) at full opacity. A node's opacity would carry into the whole panel.
class Backdrop : public eng::MenuItemImage {
  public:
    static std::unique_ptr<Backdrop> create(const std::string& picture) {
        auto item = std::make_unique<Backdrop>();
        item->setNormalPictureName(picture);
        item->setPressedPictureName(picture);
        item->setEnabled(false);
        return item;
    }
    // Draws with its own fade, 150 / 255 or about 0.59, so that it touches this picture alone; if
    // no picture is found, nothing is drawn.
    void drawSelf(eng::DrawContext& ctx) const override {
        if (eng::PicturePtr p = eng::Pictures::get(pictureName())) {
            ctx.drawPicture(*p, false, false, kBackdropOpacity / 255.0f);
        }
    }
    void dumpExtra(nlohmann::json& j) const override {
        eng::MenuItemImage::dumpExtra(j);
        j["imageOpacity"] = kBackdropOpacity;
    }
};

// A button at scale 0 has an empty box: not hittable, even at its very centre.
bool hit(const eng::Node* node, eng::Vec2 local) {
    // The box is in the parent's space, so for the nodes tested here the point must be in the
    // panel's space.
    if (!node) return false;
    const eng::Rect box = node->boundingBox();
    // A node still wobbling from jelly() is not hit, so a second tap within those 0.6 seconds does
    // not ask again.
    return box.size.width > 0 && box.size.height > 0 && box.containsPoint(local) &&
           node->numberOfRunningActions() == 0;
}
}  // namespace

std::unique_ptr<RatePopup> RatePopup::create() {
    auto popup = std::make_unique<RatePopup>();
    popup->init();
    return popup;
}

bool RatePopup::init() {
    const ScreenFit& fit = layout();
    auto menu = eng::Menu::create();
    menu->setPosition(0, 0);
    auto backdrop = Backdrop::create("RP_BG.png");
    // The backdrop dims the whole visible area, whatever the screen's shape; the panel sits in its
    // middle, so in the middle of the screen, and undoes the stretch to keep its own shape.
    const eng::Size backSize = backdrop->contentSize();
    const FitSize visible = fit.ViewResolutionSize;
    // A backdrop 1000 wide on a visible width of 1500 gives 1.5, and the panel takes 1 / 1.5 to
    // cancel it. A size of 0 falls back to 1 rather than dividing by it.
    const float stretchX = backSize.width > 0 ? visible.width / backSize.width : 1.0f;
    const float stretchY = backSize.height > 0 ? visible.height / backSize.height : 1.0f;
    backdrop->setPosition(visibleCentre());
    // The panel's counter-scale below leaves out the fit's factors, so they still apply to the
    // panel.
    backdrop->setScale(stretchX * fit.widthFactor(), stretchY * fit.heightFactor());
    eng::MenuItemImage* back = menu->addItem(std::move(backdrop));
    backdrop_ = back;
    addChild(std::move(menu));

    auto panel = eng::Sprite::create("RP_Back_Panel.png");
    panel->setPosition(backSize.width / 2, backSize.height / 2);
    panel->setScale(1.0f / stretchX, 1.0f / stretchY);
    panel_ = back->addChild(std::move(panel));
    const eng::Size p = panel_->contentSize();

    auto title = eng::Sprite::create("RP_Rate_Us.png");
    title->setPosition(p.width / 2, kTitleHeight * p.height);
    panel_->addChild(std::move(title));

    auto close = eng::MenuItemImage::create("Rate_Close_Button.png", "Rate_Close_Button.png");
    close->setPosition(kCloseAt);
    close_ = panel_->addChild(std::move(close));

    for (int k = 0; k < 5; ++k) {
        auto star = eng::MenuItemImage::create("RP_Star_Off.png", "RP_Star_Off.png");
        star->setPosition(kStarX[k], kStarHeight * p.height);
        stars_[k] = panel_->addChild(std::move(star), 0, kStarTag + k);
        auto lit = eng::Sprite::create("RP_Star_On.png");
        const eng::Size s = stars_[k]->contentSize();
        lit->setPosition(s.width / 2, kLitStarHeight * s.height);
        lit->setVisible(false);
        lit_[k] = stars_[k]->addChild(std::move(lit));
    }

    auto contact = eng::MenuItemImage::create("RP_Contect.png", "RP_Contect.png");
    contact->setPosition(p.width / 2, kButtonHeight * p.height);
    // Both buttons start without size, so neither can be hit before a star is chosen.
    contact->setScale(0);
    contact_ = panel_->addChild(std::move(contact), 0, kContactTag);
    auto rate = eng::MenuItemImage::create("RP_Rate.png", "RP_Rate.png");
    rate->setPosition(p.width / 2, kButtonHeight * p.height);
    rate->setScale(0);
    rate_ = panel_->addChild(std::move(rate), 0, kRateTag);

    globals().isReviewRunning = true;
    return true;
}

void RatePopup::onExit() {
    if (!closing_) globals().isReviewRunning = false;
    OverlayDialog::onExit();
}

void RatePopup::jelly(eng::Node* node) {
    using namespace eng::act;
    // Ends at scale 1, so it suits only nodes that rest at full size; hit() ensures that for the
    // two buttons by refusing one of scale 0.
    node->runAction(sequence(scaleTo(kJellyStep, 0.9f, 1.0f), scaleTo(kJellyStep, 1.0f, 0.9f),
                             scaleTo(kJellyStep, 1.0f)));
}

// The popup only answers the beginning of a touch; the mail and the store page are for grown-ups.
void RatePopup::touchBegan(const eng::Touch& touch) {
    const eng::Vec2 local = panel_->convertToNodeSpace(touch.location);
    if (hit(contact_, local)) {
        tapSound();
        jelly(contact_);
        // The callback captures nothing of the popup; passing this as the owner is what ties the
        // gate to it.
        ParentalGate::ask([] { CommanBridge::getInstance()->contactUs(); }, this);
        return;
    }
    if (hit(rate_, local)) {
        tapSound();
        jelly(rate_);
        ParentalGate::ask([] { CommanBridge::getInstance()->giveRate(); }, this);
        return;
    }
    if (hit(close_, local)) {
        tapSound();
        jelly(close_);
        // The bridge may take the popup down here, so no member is touched after this call.
        CommanBridge::getInstance()->Remove_ReviewPopUP();
        return;
    }
    for (int k = 0; k < 5; ++k) {
        if (!hit(stars_[k], local)) continue;
        if (k + 1 != chosen_) chooseStars(k + 1);
        return;
    }
}

// Takes 1 to 5. With 3, lit_[0] to lit_[2] show and the contact button gets scale 1; with 4, the
// rate button gets it and the contact button drops to 0. The two stand on the same spot, so only
// one may have size at a time.
void RatePopup::chooseStars(int count) {
    for (int k = 0; k < 5; ++k) lit_[k]->setVisible(k < count);
    chosen_ = count;
    const bool happy = count >= 4;
    contact_->setScale(happy ? 0.0f : 1.0f);
    rate_->setScale(happy ? 1.0f : 0.0f);
}
