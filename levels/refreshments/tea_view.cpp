/*
 * Sets up the tea variant of the making scene by giving initMaking its pictures and adding one
 * list of cup designs.
 */
#include "levels/refreshments/tea_view.h"

#include "app/scene_registry.h"
#include "engine/ui/scroll_view.h"

namespace {

constexpr MakingLook kTea{.machineFrames = "TC_Machine_Tea_Ani_%d.png",
                          .powder = "TC_Use_Tea.png",
                          .cupFrames = "TC_Tea_Glass_Ani_%d.png"};
constexpr const char* kCupDesigns = "TC_Panel_%d_%d.png";
// Fills the first number of the pattern, giving TC_Panel_2_1.png to TC_Panel_2_8.png.
constexpr int kCupDesignList = 2;
constexpr int kListSize = 8;
constexpr float kStartLock = 1.0f;

}  // namespace

WG_REGISTER_SCENE(Tea_View)

bool Tea_View::init() {
    if (!initMaking(kTea)) return false;
    lists_.push_back(addPanelList(kCupDesigns, kCupDesignList, kListSize));
    // addPanelList parks a list out of view; this one is shown at once.
    lists_[0].view->setPosition(kListShown);
    return finishFrame(kStartLock);
}
