// The splash screen (first scene at launch) and the loading screen (on the way to the level list):
// the same title picture and a loading bar that fills in 3 s.
//
// Splash: at 3.1 s it starts the advertising services and shows the home screen.
// Loading: clears `isReviewRunning` (unless the rate-us popup is up); at 2.5 s it asks for a full-screen
// advertisement; when the bar is full (3 s) it shows the level list. Neither has back-key handling; their
// touches do nothing.
#pragma once

#include <memory>

#include "engine/core/node.h"

namespace eng {
class ProgressTimer;
}

class SplashScreen : public eng::Layer {
  public:
    static std::unique_ptr<eng::Scene> createScene();
    const char* className() const override { return "SplashScreen"; }
    bool init();
    void gotoHome();
    eng::ProgressTimer* loadingBar() const { return bar_; }

  private:
    eng::ProgressTimer* bar_ = nullptr;
};

class Loading_Screen : public eng::Layer {
  public:
    static std::unique_ptr<eng::Scene> createScene();
    const char* className() const override { return "Loading_Screen"; }
    bool init();
    eng::ProgressTimer* loadingBar() const { return bar_; }

  private:
    eng::ProgressTimer* bar_ = nullptr;
};

// The bar frame, title, player and bar shared by both screens; returns the bar.
eng::ProgressTimer* addLoadingPictures(eng::Node* layer);
// The picture "Ad_Size.png" just below the visible area: behind a banner, in the band it covers.
void addAdPlaceholder(eng::Node* layer);
