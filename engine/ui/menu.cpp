/*
 * Routes touches to image buttons and picks the picture each one shows. The menu's constructor
 * registers one listener whose four callbacks share held_, a handle to the button under the
 * finger: begin and move look it up through itemAt, end and cancel clear it. A button itself
 * carries only flags, pictures and a callback. Drawing, the draw state and the reported name
 * follow the same choice from those flags, disabled before pressed before normal.
 */
#include "engine/ui/menu.h"

#include <nlohmann/json.hpp>

#include "engine/core/stage.h"
#include "engine/gfx/draw_context.h"
#include "engine/gfx/draw_state.h"
#include "engine/gfx/pictures.h"

namespace eng {

// The walk starts at the node itself; a null pointer answers true.
bool isShownInTree(const Node* node) {
    for (; node; node = node->parent())
        if (!node->isVisible()) return false;
    return true;
}

// ---- MenuItemImage ----

MenuItemImage::MenuItemImage() {
    setAnchorPoint({0.5f, 0.5f});
}

std::unique_ptr<MenuItemImage> MenuItemImage::create(const std::string& normal, const std::string& pressed,
                                                     Callback callback) {
    // The empty name leaves the disabled picture null, so a button made here keeps its normal
    // picture when disabled.
    return create(normal, pressed, {}, std::move(callback));
}

std::unique_ptr<MenuItemImage> MenuItemImage::create(const std::string& normal, const std::string& pressed,
                                                     const std::string& disabled, Callback callback) {
    auto item = std::make_unique<MenuItemImage>();
    item->setNormalPictureName(normal);
    item->setPressedPictureName(pressed);
    item->setDisabledPictureName(disabled);
    item->callback_ = std::move(callback);
    return item;
}

void MenuItemImage::setNormalPictureName(const std::string& name) {
    normalName_ = name;
    normal_ = name.empty() ? nullptr : Pictures::get(name);
    // itemAt tests touches against this size, so the touch area follows the normal picture even
    // while another one is shown.
    setContentSize(normal_ ? Size(static_cast<float>(normal_->width()), static_cast<float>(normal_->height()))
                           : Size());
}

void MenuItemImage::setPressedPictureName(const std::string& name) {
    pressedName_ = name;
    pressed_ = name.empty() ? nullptr : Pictures::get(name);
}

void MenuItemImage::setDisabledPictureName(const std::string& name) {
    disabledName_ = name;
    disabled_ = name.empty() ? nullptr : Pictures::get(name);
}

void MenuItemImage::setEnabled(bool enabled) {
    enabled_ = enabled;
    // If a finger is on the button, the menu goes on holding it until the next move or lift, and
    // onTouchEnded then finds it disabled and skips the callback.
    if (!enabled) selected_ = false;
}

void MenuItemImage::activate() {
    if (enabled_ && callback_) {
        // The callback may replace the button's pictures or remove the button: call a copy.
        Callback cb = callback_;
        cb(this);
    }
}

const PicturePtr& MenuItemImage::shown() const {
    if (!enabled_ && disabled_) return disabled_;
    if (selected_ && pressed_) return pressed_;
    return normal_;
}

// Keep these tests in step with shown(), or the name reported would differ from the picture drawn.
std::string MenuItemImage::pictureName() const {
    if (!enabled_ && disabled_) return disabledName_;
    if (selected_ && pressed_) return pressedName_;
    return normalName_;
}

void MenuItemImage::dumpExtra(nlohmann::json& j) const {
    j["enabled"] = enabled_;
    j["pressed"] = selected_;
}

void MenuItemImage::drawSelf(DrawContext& ctx) const {
    if (const PicturePtr& p = shown()) ctx.drawPicture(*p);
}

bool MenuItemImage::drawState(DrawState& state) const {
    const PicturePtr& p = shown();
    if (!p || DrawContext::notInYet(*p) || p->trimWidth() == 0) return false;
    // The flags need no entry of their own: they affect the drawing only through which picture,
    // and so which serial, is chosen.
    state.add(p->serial());
    state.bounds = DrawContext::keptRect(*p);
    return true;
}

// ---- Menu ----

Menu::Menu() {
    setIgnoreAnchorForPosition(true);
    setAnchorPoint({0.5f, 0.5f});
    setContentSize(Stage::shared().winSize());

    auto listener = ClaimingTouchListener::create();
    listener->swallowTouches = true;
    listener->onTouchBegan = [this](const Touch& t) {
        if (!enabled_ || !isShownInTree(this)) return false;
        MenuItemImage* item = itemAt(t.location);
        if (!item) return false;
        item->selected();
        // The game may remove the button while the finger is down, so the later callbacks ask the
        // handle again and test for null.
        held_ = item->handle();
        return true;
    };
    listener->onTouchMoved = [this](const Touch& t) {
        // Sliding off a button lets it go; sliding onto another presses that one.
        MenuItemImage* item = itemAt(t.location);
        auto* held = static_cast<MenuItemImage*>(held_.get());
        // Also true over empty space with nothing held, where both are null.
        if (item == held) return;
        if (held) held->unselected();
        held_ = item ? item->handle() : NodeHandle();
        if (item) item->selected();
    };
    listener->onTouchEnded = [this](const Touch& t) {
        auto* held = static_cast<MenuItemImage*>(held_.get());
        // Cleared before activate, whose callback may remove the button.
        held_ = NodeHandle();
        if (!held) return;
        held->unselected();
        // The button may have been disabled, hidden or moved to another parent since it was
        // pressed. The finger's position is not tested again: the last begin or move decided which
        // button is held.
        if (held->parent() == this && held->isEnabled() && isShownInTree(held)) held->activate();
    };
    listener->onTouchCancelled = [this](const Touch&) { release(); };
    addClaimingTouchListener(std::move(listener));
}

std::unique_ptr<Menu> Menu::create() {
    return std::make_unique<Menu>();
}

void Menu::release() {
    if (auto* held = static_cast<MenuItemImage*>(held_.get())) held->unselected();
    held_ = NodeHandle();
}

MenuItemImage* Menu::itemAt(Vec2 world) {
    // Front-most first.
    sortChildren();
    const auto& kids = children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        auto* item = dynamic_cast<MenuItemImage*>(it->get());
        // A hidden or disabled button does not block the touch, which can still reach a button
        // behind it. Ancestors are checked by the callbacks, not here.
        if (!item || !item->isVisible() || !item->isEnabled()) continue;
        // In the button's own space its corner is (0, 0), so a plain rectangle test also works for
        // a turned or scaled button.
        Vec2 local = item->convertToNodeSpace(world);
        Size s = item->contentSize();
        if (Rect(0, 0, s.width, s.height).containsPoint(local)) return item;
    }
    return nullptr;
}

}  // namespace eng
