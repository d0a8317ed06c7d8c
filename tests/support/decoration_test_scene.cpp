/*
 * Registers a factory that builds a fresh scene around one layer, and routes that layer's touches
 * to a decoration panel. The setup's callbacks run at fixed points while init() assembles the
 * layer, each able to use what was built before it. The touch listener comes last, as its handlers
 * use decoration_ unchecked.
 */
#include "tests/support/decoration_test_scene.h"

#include <utility>
#include <vector>

#include "app/screen_fit.h"
#include "engine/core/input.h"
#include "engine/core/scene_registry.h"
#include "engine/store/store.h"

bool DecorationTestScene::add(const Setup& setup) {
    return eng::SceneRegistry::shared().add(setup.name, [&setup] {
        auto scene = eng::Scene::create();
        auto layer = std::make_unique<DecorationTestScene>(setup);
        layer->init();
        scene->addChild(std::move(layer));
        return scene;
    });
}

void DecorationTestScene::init() {
    background_ = addChild(eng::Sprite::create(setup_.background));
    background_->setPosition(visibleCentre());
    play_ = addChild(eng::Layer::create(), 1);
    play_->setPosition(gameLayerOffset());
    hints_ = play_->addChild(std::make_unique<helper_class>(), 101);
    hints_->Hint_main();

    nodes_ = {.sceneLayer = this, .playLayer = play_, .hints = hints_, .marker = background_};
    // Runs before the panel is created, because the panel is built from the nodes this callback
    // fills in.
    if (setup_.place) setup_.place(*this, nodes_);
    DecorationHooks hooks = setup_.hooks ? setup_.hooks(*this) : DecorationHooks{};
    // The capture moves the setup's own callback out before the assignment replaces it, so the
    // wrapper can still call it.
    hooks.onComplete = [own = std::move(hooks.onComplete), key = setup_.doneKey] {
        if (own) own();
        eng::Store::shared().setInt(key, 1);
        eng::Store::shared().flush();
    };
    decoration_ = addChild(DecorationPanel::create(*setup_.table, nodes_, std::move(hooks)));
    if (setup_.finish) setup_.finish(*this);

    auto listener = eng::TouchListener::create();
    listener->onTouchesBegan = [this](const std::vector<eng::Touch>& t) {
        decoration_->tapCategoryButtons(t.front().location);
        decoration_->beginTouch(t.front().location);
    };
    listener->onTouchesEnded = [this](const std::vector<eng::Touch>& t) {
        eng::Vec2 at = t.front().location;
        // Short-circuits: tapColumn() runs only if endTouch() returns true and tapList() then
        // returns false.
        if (decoration_->endTouch(at) && !decoration_->tapList(at)) decoration_->tapColumn(at);
    };
    addTouchListener(std::move(listener));
}
