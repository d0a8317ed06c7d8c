#pragma once
// Image buttons and the menu that makes them pressable.
//
// A button shows its normal picture, its pressed picture while a finger holds it, and (if it has
// one) its disabled picture while disabled. Its content size is its normal picture's size and its
// anchor the centre. A button does nothing on its own: a menu holding it takes a touch that begins
// on it (enabled, visible, with every ancestor visible), so the scene's own listener never sees
// that touch, and calls the button back when the finger is lifted over it.

#include <functional>
#include <memory>
#include <string>

#include "engine/core/input.h"
#include "engine/core/node.h"
#include "engine/gfx/picture.h"

namespace eng {

class MenuItemImage : public Node {
  public:
    using Callback = std::function<void(MenuItemImage* sender)>;

    MenuItemImage();
    static std::unique_ptr<MenuItemImage> create(const std::string& normal, const std::string& pressed,
                                                 Callback callback = {});
    static std::unique_ptr<MenuItemImage> create(const std::string& normal, const std::string& pressed,
                                                 const std::string& disabled, Callback callback);

    const char* className() const override { return "MenuItemImage"; }

    // Changing the normal picture changes the content size.
    void setNormalPictureName(const std::string& name);
    void setPressedPictureName(const std::string& name);
    void setDisabledPictureName(const std::string& name);
    const std::string& normalPictureName() const { return normalName_; }
    const std::string& pressedPictureName() const { return pressedName_; }
    void setCallback(Callback callback) { callback_ = std::move(callback); }

    void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }
    bool isSelected() const { return selected_; }
    // What a menu does with its buttons (the game may also call them).
    void selected() { selected_ = true; }
    void unselected() { selected_ = false; }
    void activate();

    // The picture shown now.
    std::string pictureName() const override;
    void dumpExtra(nlohmann::json& j) const override;
    void drawSelf(DrawContext& ctx) const override;
    bool drawState(DrawState& state) const override;

  private:
    const PicturePtr& shown() const;

    std::string normalName_, pressedName_, disabledName_;
    PicturePtr normal_, pressed_, disabled_;
    Callback callback_;
    bool enabled_ = true;
    bool selected_ = false;
};

class Menu : public Node {
  public:
    Menu();
    static std::unique_ptr<Menu> create();
    const char* className() const override { return "Menu"; }

    // Buttons are the menu's direct children.
    MenuItemImage* addItem(std::unique_ptr<MenuItemImage> item, int localZ = 0, int tag = kNoTag) {
        return addChild(std::move(item), localZ, tag);
    }
    // A disabled menu takes no touches at all.
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }

  private:
    MenuItemImage* itemAt(Vec2 world);
    void release();

    bool enabled_ = true;
    NodeHandle held_;
};

// True when the node and every ancestor are visible.
bool isShownInTree(const Node* node);

}  // namespace eng
