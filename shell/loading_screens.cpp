/*
 * Builds the two waiting screens around one shared picture set: addLoadingPictures lays out the
 * art and hands back the empty bar, and each init fills it over kBarSeconds. The splash leaves by
 * a timer of its own, while the loading screen leaves from the end of the bar's action sequence,
 * so changing the bar's length moves that exit but not the splash's.
 */
#include "shell/loading_screens.h"

#include "app/globals.h"
#include "app/scene_registry.h"
#include "app/screen_fit.h"
#include "engine/core/actions.h"
#include "engine/core/input.h"
#include "engine/gfx/sprite.h"
#include "engine/ui/progress_timer.h"
#include "host/ad_network.h"
#include "host/comman_bridge.h"
#include "host/rate_popup.h"

namespace {
constexpr float kBarSeconds = 3.0f;
// Must stay above kBarSeconds: 3.1 against 3.0 leaves the full bar up for 0.1 s before the splash
// goes.
constexpr float kSplashHomeAfter = 3.1f;
constexpr float kFullAdAfter = 2.5f;
constexpr int kPictureZ = 10;
constexpr int kAdPlaceholderZ = 10000;

struct Placed {
    const char* picture;
    eng::Vec2 at;
};
constexpr Placed kLoadingPictures[] = {
    {.picture = "Sp_Title.png", .at = {320, 875}},
    {.picture = "Sp_Player.png", .at = {320, 445}},
    {.picture = "SP_Loading_Back.png", .at = {320, 135}},
};
// The same point as SP_Loading_Back.png in the table above; move both together or the bar leaves
// its frame.
constexpr eng::Vec2 kBarAt{320, 135};

void addIdleTouchListener(eng::Node* layer) {
    auto listener = eng::TouchListener::create();
    listener->onTouchesBegan = [](const std::vector<eng::Touch>&) {};
    listener->onTouchesMoved = [](const std::vector<eng::Touch>&) {};
    listener->onTouchesEnded = [](const std::vector<eng::Touch>&) {};
    layer->addTouchListener(std::move(listener));
}

template <class T>
std::unique_ptr<eng::Scene> wrap() {
    auto scene = eng::Scene::create();
    auto layer = std::make_unique<T>();
    // init runs before the layer has a parent, so it cannot reach its scene. If it returns false
    // the caller gets an empty scene, not null.
    if (layer->init()) scene->addChild(std::move(layer));
    return scene;
}
}  // namespace

eng::ProgressTimer* addLoadingPictures(eng::Node* layer) {
    auto bg = eng::Sprite::create("SP_Bg.png");
    bg->setPosition(visibleCentre());
    layer->addChild(std::move(bg), 0);
    for (const Placed& p : kLoadingPictures) {
        auto sprite = eng::Sprite::create(p.picture);
        sprite->setPosition(visibleMap(p.at.x, p.at.y));
        layer->addChild(std::move(sprite), kPictureZ);
    }
    auto bar = eng::ProgressTimer::create("SP_Loading_Progress.png");
    bar->setType(eng::ProgressTimer::Type::Bar);
    // The bar grows from its left edge and in x only, so 50 per cent shows the left half of the
    // picture at full height.
    bar->setMidpoint({0, 0.5f});
    bar->setBarChangeRate({1, 0});
    bar->setPercentage(0);
    bar->setPosition(visibleMap(kBarAt.x, kBarAt.y));
    return layer->addChild(std::move(bar), kPictureZ);
}

void addAdPlaceholder(eng::Node* layer) {
    auto ad = eng::Sprite::create("Ad_Size.png");
    ad->setAnchorPoint({0.5f, 1.0f});
    ad->setPosition(visibleMap(320, 0));
    layer->addChild(std::move(ad), kAdPlaceholderZ);
}

// ---- Splash ----

std::unique_ptr<eng::Scene> SplashScreen::createScene() {
    return wrap<SplashScreen>();
}

bool SplashScreen::init() {
    bar_ = addLoadingPictures(this);
    addIdleTouchListener(this);
    bar_->runAction(eng::act::progressFromTo(kBarSeconds, 0, 100));
    scheduleOnce([this] { gotoHome(); }, kSplashHomeAfter, "gotoHome");
    addAdPlaceholder(this);
    return true;
}

void SplashScreen::gotoHome() {
    CommanBridge::getInstance()->initAdServices();
    CommanBridge::getInstance()->loadAdServices();
    replaceSceneByName("Main_Scrren");
}

// ---- Loading ----

std::unique_ptr<eng::Scene> Loading_Screen::createScene() {
    return wrap<Loading_Screen>();
}

bool Loading_Screen::init() {
    bar_ = addLoadingPictures(this);
    addIdleTouchListener(this);
    using namespace eng::act;
    bar_->runAction(
        sequence(progressFromTo(kBarSeconds, 0, 100), callFunc([] { replaceSceneByName("LevelScreen"); })));
    // Nothing left over from the previous scene may block the next one; a rate-us popup still up
    // stays above the scenes until it is answered, and keeps them waiting.
    if (!RatePopup::current()) globals().isReviewRunning = false;
    // Runs on the layer beside the bar's own sequence, so both count from the same start: the
    // request comes at 2.5 s, half a second before the scene change. kFullAdAfter has to stay
    // below kBarSeconds.
    runAction(sequence(delay(kFullAdAfter), callFunc([] { AdNetwork::getInstance()->showFullAd(); })));
    return true;
}

WG_REGISTER_SCENE(SplashScreen)
WG_REGISTER_SCENE(Loading_Screen)
