/*
 * Works out how the design plane sits on a window and keeps the result as the one layout in force.
 * The computation is pure; fitScreen feeds it the stage's window, stores the result, sets the
 * stage to match and then places the scenes again. The mapping helpers read the stored layout at
 * each call, so a point computed before a refit keeps its old value.
 */
#include "app/screen_fit.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "engine/core/stage.h"

ScreenFit computeScreenFit(float width, float height, float bannerPixels) {
    // Written as negated comparisons so that a side that is not a number also falls back to the
    // design size.
    if (!(width > 0) || !(height > 0)) {
        width = kDesignWidth;
        height = kDesignHeight;
    }
    ScreenFit fit;
    fit.CurscreenSize = {width, height};
    // The same rule as the stage's bands, so that the layout and the stage agree.
    if (bannerPixels > 0 && bannerPixels < height - 1) fit.bannerHeight = bannerPixels;
    // From here on height is the window less the banner, while CurscreenSize keeps the whole
    // window.
    height -= fit.bannerHeight;
    fit.designResolutionScale = kDesignWidth / kDesignHeight;
    fit.deviceResolutionScale = width / height;
    fit.tall = fit.designResolutionScale >= fit.deviceResolutionScale;
    if (fit.tall) {
        // A 1080 x 2340 window has ratio 0.46 against the design's 0.56, so it is tall: the view
        // is 640 x 1386.7, the layer moves up by 125.3, and as 1386.7 exceeds 1161 the long-device
        // offset applies.
        fit.ViewResolutionSize = {kDesignWidth, height * (kDesignWidth / width)};
    } else {
        // A 768 x 1024 window is wide: the view is 852 x 1136 and the play layer moves right by
        // 106.
        fit.ViewResolutionSize = {width * kDesignHeight / height, kDesignHeight};
    }
    fit.screenSize = {kDesignWidth, kDesignHeight};
    if (fit.tall) {
        fit.GameLayerPositionY = (fit.ViewResolutionSize.height - kDesignHeight) * 0.5f;
        if (fit.ViewResolutionSize.height > kDesignHeight + kLongDeviceMargin) {
            fit.LongdeviceScaleYDiff = kLongDeviceOffset;
        }
    } else {
        fit.GameLayerPositionX = (fit.ViewResolutionSize.width - kDesignWidth) * 0.5f;
    }
    return fit;
}

namespace {
ScreenFit& current() {
    // Filled on first use, so layout() gives design-size values even before fitScreen has run.
    static ScreenFit fit = [] {
        ScreenFit f;
        f.screenSize = {kDesignWidth, kDesignHeight};
        return f;
    }();
    return fit;
}
}  // namespace

const ScreenFit& layout() {
    return current();
}
void setLayout(const ScreenFit& fit) {
    current() = fit;
}

void fitScreen(float bannerPixels) {
    eng::Stage& stage = eng::Stage::shared();
    const eng::Size window = stage.frameSize();
    const ScreenFit fit = computeScreenFit(window.width, window.height, bannerPixels);
    setLayout(fit);
    stage.setDesignResolution({kDesignWidth, kDesignHeight}, fit.tall ? eng::ResolutionPolicy::FixedWidth
                                                                      : eng::ResolutionPolicy::FixedHeight);
    stage.setFrameInsets(fit.bannerHeight, 0);
    // A scene on its way out is refitted too. This follows the stage's new resolution and insets
    // because fitScene reads the visible size.
    for (eng::Scene* scene : {stage.runningScene(), stage.outgoingScene()}) {
        if (scene) fitScene(*scene);
    }
}

void fitScene(eng::Scene& scene) {
    const eng::Size built = scene.contentSize();
    const eng::Size visible = eng::Stage::shared().visibleSize();
    // A scene without a size cannot be fitted and would lead to a division by zero below.
    if (!(built.width > 0) || !(built.height > 0)) return;
    // A scene built 640 x 1420 and shown in 640 x 1136 gets scale 0.8 and y -142, which puts its
    // centre at 568, the middle. The 1 in the list keeps smaller scenes from growing.
    const float scale = std::min({1.0f, visible.width / built.width, visible.height / built.height});
    // The scene scales about its centre: the centres' distance places it in the middle.
    scene.setPosition((visible.width - built.width) / 2, (visible.height - built.height) / 2);
    scene.setScale(scale);
}

eng::Vec2 visibleMap(float x, float y) {
    const ScreenFit& f = layout();
    // On a view 852 wide, x 320 becomes 426, so the middle of the design stays the middle of the
    // view.
    return {x * f.ViewResolutionSize.width / kDesignWidth, y * f.ViewResolutionSize.height / kDesignHeight};
}

eng::Vec2 visibleMapTop(float x, float y) {
    eng::Vec2 p = visibleMap(x, y);
    p.y -= layout().LongdeviceScaleYDiff;
    return p;
}

eng::Vec2 visibleCentre() {
    const ScreenFit& f = layout();
    return {f.ViewResolutionSize.width / 2, f.ViewResolutionSize.height / 2};
}

eng::Vec2 gameLayerOffset() {
    const ScreenFit& f = layout();
    return {f.GameLayerPositionX * f.widthFactor(), f.GameLayerPositionY * f.heightFactor()};
}

nlohmann::json layoutJson() {
    const ScreenFit& f = layout();
    auto size = [](FitSize s) { return nlohmann::json::array({s.width, s.height}); };
    return {
        {"screenSize", size(f.screenSize)},
        {"CurscreenSize", size(f.CurscreenSize)},
        {"bannerHeight", f.bannerHeight},
        {"designResolutionScale", f.designResolutionScale},
        {"deviceResolutionScale", f.deviceResolutionScale},
        {"ViewResolutionSize", size(f.ViewResolutionSize)},
        {"GameLayerPositionX", f.GameLayerPositionX},
        {"GameLayerPositionY", f.GameLayerPositionY},
        {"LongdeviceScaleYDiff", f.LongdeviceScaleYDiff},
        {"tall", f.tall},
    };
}
