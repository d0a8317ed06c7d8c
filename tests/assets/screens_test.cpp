// Every screen of the game, on a phone of the design ratio, a long phone and a tablet, as drawn:
// no black band where the pictures stop short of the window's edge, every picture the pack places
// (place=) inside the design rectangle, and every scroll list long enough for all its items; and with
// the stand-in banner up, no picture a child touches under it, on the screen it came to or on any
// screen started afterwards, and the whole window used again once it goes. Scene classes come from
// the registry, so screens added later are looked at too.
#include <gtest/gtest.h>

#include <cairo.h>

#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/screen_fit.h"
#include "engine/core/scene_registry.h"
#include "engine/core/stage.h"
#include "engine/gfx/renderer.h"
#include "engine/platform/host.h"
#include "engine/ui/scroll_view.h"
#include "host/host_interface.h"
#include "host/stand_in_ads.h"
#include "tests/support/game_fixture.h"
#include "tools/manifest.h"

namespace {

struct Window {
    int width, height;
};
constexpr Window kWindows[] = {{640, 1136}, {1080, 2400}, {768, 1024}};
// The frame is looked at in a quarter of the window's pixels: a band is many pixels wide.
constexpr int kShrink = 4;
// The screen's fixed start-up time and most intros are over by then.
constexpr double kSettle = 1.5;

bool pureBlack(uint32_t argb) {
    return (argb & 0xffffff) == 0;
}

// "" or which edge of the frame is black along more than half its length.
std::string blackBand(cairo_surface_t* frame) {
    cairo_surface_flush(frame);
    const int w = cairo_image_surface_get_width(frame), h = cairo_image_surface_get_height(frame);
    const int stride = cairo_image_surface_get_stride(frame);
    const unsigned char* data = cairo_image_surface_get_data(frame);
    auto at = [&](int x, int y) { return *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4); };
    auto rowBlack = [&](int y) {
        int n = 0;
        for (int x = 0; x < w; ++x) n += pureBlack(at(x, y));
        return n * 2 > w;
    };
    auto columnBlack = [&](int x) {
        int n = 0;
        for (int y = 0; y < h; ++y) n += pureBlack(at(x, y));
        return n * 2 > h;
    };
    if (rowBlack(0)) return "top";
    if (rowBlack(h - 1)) return "bottom";
    if (columnBlack(0)) return "left";
    if (columnBlack(w - 1)) return "right";
    return "";
}

const artgen::Manifest& manifest() {
    static artgen::Manifest m = [] {
        std::string error;
        auto parsed = artgen::readManifest(std::string(WG_SOURCE_DIR) + "/assets/manifest", error);
        return parsed ? std::move(*parsed) : artgen::Manifest{};
    }();
    return m;
}

// Pictures that must lie inside the design rectangle wherever the game puts them.
const std::map<std::string, const artgen::Entry*>& placedPictures() {
    static const std::map<std::string, const artgen::Entry*> k = [] {
        std::map<std::string, const artgen::Entry*> out;
        for (auto& e : manifest().entries)
            if (e.row->has("place")) out[e.name] = &e;
        return out;
    }();
    return k;
}

eng::Rect meet(const eng::Rect& a, const eng::Rect& b) {
    const float x0 = std::max(a.minX(), b.minX()), y0 = std::max(a.minY(), b.minY());
    const float x1 = std::min(a.maxX(), b.maxX()), y1 = std::min(a.maxY(), b.maxY());
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// Pictures a child touches or drops things on.
const std::set<std::string>& touchablePictures() {
    static const std::set<std::string> k = [] {
        std::set<std::string> out;
        for (auto& e : manifest().entries)
            if (e.row->has("touch")) out.insert(e.name);
        return out;
    }();
    return k;
}

class EveryScreen : public GameFixture {
  protected:
    // Pictures of the running scene that reach out of the design rectangle of its play layer.
    void outOfScreen(const eng::Node& node, std::vector<std::string>& bad) {
        auto it = placedPictures().find(node.pictureName());
        if (it != placedPictures().end() && node.isVisible()) {
            const eng::Rect box = node.worldBoundingBox();
            const eng::Vec2 low = runner().worldToDesign(box.origin);
            const eng::Vec2 high =
                runner().worldToDesign({box.origin.x + box.size.width, box.origin.y + box.size.height});
            constexpr float kRounding = 0.5f;
            if (low.x < -kRounding || low.y < -kRounding || high.x > artgen::kDesignWidth + kRounding ||
                high.y > artgen::kDesignHeight + kRounding)
                bad.push_back(node.pictureName() + " reaches out of the screen");
        }
        for (auto& child : node.children()) outOfScreen(*child, bad);
    }

    // Scroll lists whose content is shorter than their items: the last ones could never be
    // scrolled into view.
    void cutLists(const eng::Node& node, std::vector<std::string>& bad) {
        if (auto* list = dynamic_cast<const eng::ScrollView*>(&node)) {
            const eng::Size content = list->containerSize();
            constexpr float kRounding = 0.5f;
            for (auto& item : list->container()->children()) {
                const eng::Rect box = item->boundingBox();
                const bool vertical = list->direction() == eng::ScrollView::Direction::Vertical;
                const float low = vertical ? box.minY() : box.minX(),
                            high = vertical ? box.maxY() : box.maxX();
                if (low < -kRounding || high > (vertical ? content.height : content.width) + kRounding)
                    bad.push_back("a list's content is cut short of " + item->pictureName());
            }
        }
        for (auto& child : node.children()) cutLists(*child, bad);
    }
};

TEST_F(EveryScreen, FillsTheWindowAndKeepsPlacedPicturesOnIt) {
    const std::vector<std::string> classes = eng::SceneRegistry::shared().names();
    ASSERT_FALSE(classes.empty());
    std::vector<std::string> bad;
    std::string checked;
    for (const std::string& name : classes) {
        checked += (checked.empty() ? "" : ", ") + name;
        for (const Window& window : kWindows) {
            const std::string where =
                name + " at " + std::to_string(window.width) + "x" + std::to_string(window.height);
            options().windowSize = {float(window.width), float(window.height)};
            if (!startScene(name)) {
                bad.push_back(where + ": does not start");
                continue;
            }
            advance(kSettle);
            cairo_surface_t* frame =
                eng::Renderer::shared().renderFrame(window.width / kShrink, window.height / kShrink);
            const std::string band = blackBand(frame);
            cairo_surface_destroy(frame);
            if (!band.empty())
                bad.push_back(where + " (now " + sceneClass() + "): a black band at the " + band);
            std::vector<std::string> out;
            if (scene()) outOfScreen(*scene(), out);
            if (scene()) cutLists(*scene(), out);
            for (auto& o : out) bad.push_back(where + ": " + o);
        }
    }
    std::cout << "[ screens  ] " << classes.size() << " scene classes at " << std::size(kWindows)
              << " window sizes: " << checked << "\n";
    EXPECT_TRUE(bad.empty()) << [&] {
        std::string s;
        for (auto& b : bad) s += "  " + b + "\n";
        return s;
    }();
}

class UnderTheBanner : public GameFixture {
  protected:
    static constexpr float kBanner = 100;                // the stand-in banner's height in window pixels
    static constexpr const char* kNetwork = "APPLOVIN";  // first in the default banner sequence

    // Touchable pictures the running scene draws that reach more than half a point into the banner.
    void expectNoneUnder(const std::string& where, std::vector<std::string>& bad) {
        const eng::Node* banner = StandInAds::current().banner(kNetwork);
        if (!banner) {
            bad.push_back(where + ": no banner");
            return;
        }
        const eng::Rect band = banner->worldBoundingBox();
        std::vector<eng::DrawItem> items;
        std::vector<eng::ClipRegion> clips;
        eng::collectDrawList(*scene(), eng::Affine::identity(), items, &clips);
        for (const eng::DrawItem& item : items) {
            if (item.opacity <= 0 || !touchablePictures().count(item.node->pictureName())) continue;
            const eng::Size size = item.node->contentSize();
            eng::Rect box = item.world.applyToRect({0, 0, size.width, size.height});
            // A list's items are seen, and touched, only within the list's own window.
            for (int c = item.clip; c >= 0 && box.size.height > 0; c = clips[size_t(c)].parent)
                box = meet(box, clips[size_t(c)].world.applyToRect(clips[size_t(c)].rect));
            if (box.size.width <= 0 || box.size.height <= 0) continue;
            const float across = std::min(box.maxX(), band.maxX()) - std::max(box.minX(), band.minX());
            const float into = band.maxY() - box.minY();
            if (across > 0.5f && into > 0.5f && box.maxY() > band.minY())
                bad.push_back(where + ": " + item.node->pictureName() + " lies " + std::to_string(into) +
                              " points under the banner");
        }
    }
};

TEST_F(UnderTheBanner, NoTouchablePictureOfAnyScreenLiesUnderTheStandInBanner) {
    const std::vector<std::string> classes = eng::SceneRegistry::shared().names();
    std::vector<std::string> bad;
    for (const Window& window : kWindows) {
        const std::string size = " at " + std::to_string(window.width) + "x" + std::to_string(window.height);
        options().windowSize = {float(window.width), float(window.height)};
        options().extra["ads"] = "all";
        ASSERT_TRUE(launch());
        advance(3.2 + 0.6);  // the splash starts the services; the banner comes to the home screen
        ASSERT_EQ(sceneClass(), "Main_Scrren") << size;
        const eng::Node* banner = StandInAds::current().banner(kNetwork);
        ASSERT_NE(banner, nullptr) << size;
        EXPECT_NEAR(layout().bannerHeight, kBanner, 0.01f) << size;
        // The banner stands at the window's bottom edge, as wide as the window.
        const eng::Rect box = banner->worldBoundingBox();
        const eng::Vec2 low = eng::Stage::shared().worldToPixel(box.origin);
        const eng::Vec2 high = eng::Stage::shared().worldToPixel({box.maxX(), box.maxY()});
        EXPECT_NEAR(low.y, window.height, 0.05f) << size;
        EXPECT_NEAR(high.y, window.height - kBanner, 0.05f) << size;
        EXPECT_NEAR(high.x - low.x, window.width, 0.05f) << size;
        expectNoneUnder("Main_Scrren" + size + " (on screen when the banner came)", bad);
        for (const std::string& name : classes) {
            ASSERT_TRUE(runner().start(name));
            advance(kSettle);
            expectNoneUnder(name + size + " (now " + sceneClass() + ")", bad);
        }

        // The banner goes: the next screen has the whole window again.
        eng::Host::shared().call(host_method::appLovinBannerUnLoad.name);
        AppActivity::resetviewscale1();
        frames(1);
        const ScreenFit whole = computeScreenFit(float(window.width), float(window.height));
        EXPECT_FLOAT_EQ(layout().bannerHeight, 0) << size;
        EXPECT_FLOAT_EQ(eng::Stage::shared().visibleSize().height, whole.ViewResolutionSize.height) << size;
        EXPECT_FLOAT_EQ(eng::Stage::shared().visibleSize().width, whole.ViewResolutionSize.width) << size;
        ASSERT_TRUE(runner().start("LevelScreen"));
        advance(kSettle);
        const eng::Vec2 bottom = eng::Stage::shared().worldToPixel({0, 0});
        EXPECT_NEAR(bottom.y, window.height, 0.01f)
            << size << ": the visible area reaches the window's bottom";
        cairo_surface_t* frame =
            eng::Renderer::shared().renderFrame(window.width / kShrink, window.height / kShrink);
        EXPECT_EQ(blackBand(frame), "") << size;
        cairo_surface_destroy(frame);
    }
    EXPECT_TRUE(bad.empty()) << [&] {
        std::string s;
        for (auto& b : bad) s += "  " + b + "\n";
        return s;
    }();
}

TEST(BlackBand, FindsABandAtAnyEdgeAndNotInAFilledFrame) {
    struct Case {
        const char* name;
        int x, y, w, h;  // the painted part of a 40 x 80 frame
        const char* band;
    };
    const Case cases[] = {
        {"filled", 0, 0, 40, 80, ""},
        {"band above", 0, 10, 40, 70, "top"},
        {"band below", 0, 0, 40, 70, "bottom"},
        {"bands at the sides", 6, 0, 28, 80, "left"},
        {"band at the right", 0, 0, 34, 80, "right"},
    };
    for (const Case& c : cases) {
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 40, 80);
        cairo_t* cr = cairo_create(s);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_paint(cr);
        // A very dark picture is not a band.
        cairo_set_source_rgb(cr, 0.05, 0.08, 0.2);
        cairo_rectangle(cr, c.x, c.y, c.w, c.h);
        cairo_fill(cr);
        cairo_destroy(cr);
        EXPECT_EQ(blackBand(s), c.band) << c.name;
        cairo_surface_destroy(s);
    }
}

}  // namespace
