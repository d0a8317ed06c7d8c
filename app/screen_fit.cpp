/*
 * Turns a window size into layout values and maps design points with them. `computeScreenFit` just
 * calculates; `setLayout` stores a result in one shared instance. The mapping functions read that
 * instance at each call, so a point mapped earlier does not follow a later layout.
 */
#include "app/screen_fit.h"

#include <nlohmann/json.hpp>

ScreenFit computeScreenFit(float width, float height) {
    // Written as negated comparisons so that NaN is caught too, before the divisions below.
    if (!(width > 0) || !(height > 0)) {
        width = kDesignWidth;
        height = kDesignHeight;
    }
    ScreenFit fit;
    fit.CurscreenSize = {width, height};
    fit.designResolutionScale = kDesignWidth / kDesignHeight;
    fit.deviceResolutionScale = width / height;
    fit.tall = fit.designResolutionScale >= fit.deviceResolutionScale;
    // A 1080 x 2340 window is tall: it shows 640 x 1386.7, the play layer moves up 125.3, and
    // 1386.7 is above 1161, so the long-device offset is 35. A 768 x 1024 window is wide: it shows
    // 852 x 1136 and the layer moves right 106.
    if (fit.tall) {
        fit.ViewResolutionSize = {kDesignWidth, height * (kDesignWidth / width)};
    } else {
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

eng::Vec2 visibleMap(float x, float y) {
    const ScreenFit& f = layout();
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
        {"designResolutionScale", f.designResolutionScale},
        {"deviceResolutionScale", f.deviceResolutionScale},
        {"ViewResolutionSize", size(f.ViewResolutionSize)},
        {"GameLayerPositionX", f.GameLayerPositionX},
        {"GameLayerPositionY", f.GameLayerPositionY},
        {"LongdeviceScaleYDiff", f.LongdeviceScaleYDiff},
        {"tall", f.tall},
    };
}
