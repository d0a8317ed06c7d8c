// Screen fitting: how the 640 x 1136 portrait design space is shown on a window of any size.
//
// Two placements come out of it. Scene-layer nodes (backgrounds, corner buttons, the settings
// panel) are stretched to the visible area with `visibleMap`; play-layer nodes use design points
// unchanged inside a layer placed at the game-layer offset (`gameLayerOffset`), so the design
// rectangle is centred and never distorted. Items near the top edge subtract the long-device
// offset (`visibleMapTop`).
//
// A banner covers a band at the bottom of the window: the design space is then fitted into the rest
// (`fitScreen`), and every scene is placed above the banner. Scenes built afterwards use the new
// layout; a scene on the stage that was built for another area is shown whole in the new one
// (`fitScene`). Nothing squeezes a scene.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include "engine/core/geometry.h"

namespace eng {
class Scene;
}

struct FitSize {
    float width = 0;
    float height = 0;
};

// The layout globals, computed once at launch from the window size in device pixels.
struct ScreenFit {
    FitSize screenSize{0, 0};               // the design size every factor divides by
    FitSize CurscreenSize{0, 0};            // the window in device pixels (banner placement)
    float bannerHeight = 0;                 // window pixels at the bottom that a banner covers
    float designResolutionScale = 0;        // design width / height
    float deviceResolutionScale = 0;        // width / height of the window less the banner
    FitSize ViewResolutionSize{640, 1136};  // the part of the design plane the screen shows
    float GameLayerPositionX = 0;           // centring offset of the play layer on wide screens
    float GameLayerPositionY = 0;           // centring offset of the play layer on tall screens
    float LongdeviceScaleYDiff = 0;         // pulled off the y of top-edge items on long phones
    bool tall = true;                       // fixed width (tall) or fixed height (wide) policy

    // Screen-fit factors: always 1 because the design size is fixed, kept so scales read as designed.
    float widthFactor() const { return screenSize.width > 0 ? screenSize.width / 640.0f : 1.0f; }
    float heightFactor() const { return screenSize.height > 0 ? screenSize.height / 1136.0f : 1.0f; }
    float meanFactor() const { return (widthFactor() + heightFactor()) * 0.5f; }
};

constexpr float kDesignWidth = 640.0f;
constexpr float kDesignHeight = 1136.0f;
// A tall screen counts as long once it shows this much more than the design height.
constexpr float kLongDeviceMargin = 25.0f;
constexpr float kLongDeviceOffset = 35.0f;

// Pure computation of the layout for a window of width x height device pixels whose bottom
// `bannerPixels` a banner covers: the design space is fitted into the rest. A window with a zero or
// negative side is treated as exactly the design size; a band that leaves less than a pixel, or is
// not a number, as no band.
ScreenFit computeScreenFit(float width, float height, float bannerPixels = 0);

// The layout in force (set at launch; the design size itself before).
const ScreenFit& layout();
void setLayout(const ScreenFit& fit);

// Fits the design space to the stage's window less a banner's band: the layout, the stage's design
// resolution and band, and the scenes on the stage (`fitScene`). 0 gives the whole window back.
void fitScreen(float bannerPixels = 0);
// Shows a scene built for another visible area (its content size) whole in the one in force:
// centred, and scaled down, never up, where it would not fit. A scene built for this area is left
// as it is.
void fitScene(eng::Scene& scene);

// Scene layer: a design point stretched to the visible area.
eng::Vec2 visibleMap(float x, float y);
// The same for items near the top edge: the long-device offset comes off y.
eng::Vec2 visibleMapTop(float x, float y);
// The centre of the visible area (where backgrounds go).
eng::Vec2 visibleCentre();
// Where a play layer sits in its scene layer.
eng::Vec2 gameLayerOffset();

// The layout values for the runner's dump.
nlohmann::json layoutJson();
