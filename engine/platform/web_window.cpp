// The WebAssembly build's window: the page's canvas when the program is linked for the browser
// (web/page/), nothing under Node, where only the headless runner plays. The canvas fills the page at
// the device's pixel ratio; frames come on the display's own (requestAnimationFrame) and the game
// steps once per 1/60 s of real time between them; only the rectangles that changed are put on the
// canvas. Fingers are touches with their ids, the mouse one finger, the history's back the back key,
// a hidden page the background. The saved state's file goes to localStorage whenever a flush changed
// it, in the same frame, so a tab closed right after keeps it.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio/web_audio.h"
#include "engine/core/log.h"
#include "engine/core/stage.h"
#include "engine/gfx/renderer.h"
#include "engine/platform/host.h"
#include "engine/platform/window.h"
#include "engine/store/store.h"

// clang-format off
EM_JS(int, wg_page_present, (), { return typeof document !== "undefined" && !!Module["canvas"]; });

// The canvas's backing size: its CSS size at the device's pixel ratio, held portrait by the page.
EM_JS(int, wg_page_fit_canvas, (int* width, int* height), {
  var canvas = Module["canvas"];
  var ratio = window.devicePixelRatio || 1;
  var w = Math.max(1, Math.round(canvas.clientWidth * ratio));
  var h = Math.max(1, Math.round(canvas.clientHeight * ratio));
  var changed = canvas.width !== w || canvas.height !== h;
  if (changed) { canvas.width = w; canvas.height = h; }
  HEAP32[width >> 2] = w;
  HEAP32[height >> 2] = h;
  return changed ? 1 : 0;
});

// CSS pixels of the canvas to its backing pixels.
EM_JS(double, wg_page_pixel_ratio, (), {
  var canvas = Module["canvas"];
  return canvas.clientWidth > 0 ? canvas.width / canvas.clientWidth : 1;
});

EM_JS(void, wg_page_put, (const uint8_t* rgba, int x, int y, int width, int height), {
  var context = Module["wgContext"] || (Module["wgContext"] = Module["canvas"].getContext("2d", {alpha: false}));
  var pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
  context.putImageData(new ImageData(pixels, width, height), x, y);
});

// Each back of the history is one press of the back key; a fresh entry keeps the page to catch the next.
EM_JS(void, wg_page_watch_history, (), {
  Module["wgBacks"] = 0;
  history.pushState({whirligo: 1}, "");
  window.addEventListener("popstate", function() {
    Module["wgBacks"]++;
    history.pushState({whirligo: 1}, "");
  });
});
EM_JS(int, wg_page_take_backs, (), { var n = Module["wgBacks"] | 0; Module["wgBacks"] = 0; return n; });

// The saved state's file into localStorage when it differs from what was kept; 0 when kept or
// unchanged, 1 when storage is full or refused.
EM_JS(int, wg_page_keep_store, (const char* path), {
  var file = UTF8ToString(path);
  var bytes;
  try { bytes = FS.readFile(file); } catch (e) { return 0; }
  var last = Module["wgKeptStore"];
  if (last && last.length === bytes.length && last.every(function(b, i) { return b === bytes[i]; })) return 0;
  var text = "";
  for (var i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  try {
    localStorage.setItem(Module["wgStoreKey"], btoa(text));
  } catch (e) {
    Module["wgStoreError"] = String(e && e.name || e);
    return 1;
  }
  Module["wgKeptStore"] = bytes;
  return 0;
});
EM_JS(char*, wg_page_store_error, (), { return allocateUTF8(Module["wgStoreError"] || "refused"); });

EM_JS(void, wg_page_frame_time, (double ms), {
  if (Module["wgTesting"]) (Module["wgFrames"] = Module["wgFrames"] || []).push(ms);
});
EM_JS(void, wg_page_shown, (), { if (Module["wgShown"]) Module["wgShown"](); });
// clang-format on

namespace eng {

namespace {

// After a stall the page catches up this many frames at most, then lets the rest go.
constexpr int kMostFramesAtOnce = 4;
constexpr double kFrameMs = Stage::kFrameInterval * 1000.0;

class PageRun {
  public:
    explicit PageRun(const RunOptions& options) : options_(options) {}

    bool start(const ApplicationFactory& factory);
    void frame();

  private:
    static EM_BOOL onTouch(int type, const EmscriptenTouchEvent* e, void* self);
    static EM_BOOL onMouse(int type, const EmscriptenMouseEvent* e, void* self);
    static EM_BOOL onVisibility(int type, const EmscriptenVisibilityChangeEvent* e, void* self);
    static EM_BOOL onResize(int type, const EmscriptenUiEvent* e, void* self);
    static void loop(void* self) { static_cast<PageRun*>(self)->frame(); }

    void touch(TouchPhase phase, int id, double cssX, double cssY);
    void background(bool hidden);
    void refit();
    void keepStore();
    void present(cairo_surface_t* frame);

    RunOptions options_;
    std::unique_ptr<Application> app_;
    std::vector<blit::Clip> changed_;
    std::vector<uint8_t> rgba_;
    bool mouseDown_ = false, background_ = false, resized_ = false, storeWarned_ = false, shown_ = false;
    std::uint64_t keptCommits_ = 0;
    std::vector<int> fingers_;
    double nextFrame_ = 0;
};

bool PageRun::start(const ApplicationFactory& factory) {
    int w = 0, h = 0;
    wg_page_fit_canvas(&w, &h);
    options_.windowSize = {static_cast<float>(w), static_cast<float>(h)};
    std::string error;
    if (!prepareRun(options_, WebAudio::create(), std::make_unique<DesktopHost>(), &error)) {
        std::fprintf(stderr, "whirligo: %s\n", error.c_str());
        return false;
    }
    // Frames go at the pace of the clock: a scene change waits for its pictures, not the frame.
    Stage::shared().setRealTime(true);
    if (!startApplication(factory, app_, nullptr)) {
        std::fprintf(stderr, "whirligo: the application did not start\n");
        return false;
    }
    emscripten_set_touchstart_callback("#canvas", this, true, onTouch);
    emscripten_set_touchmove_callback("#canvas", this, true, onTouch);
    emscripten_set_touchend_callback("#canvas", this, true, onTouch);
    emscripten_set_touchcancel_callback("#canvas", this, true, onTouch);
    emscripten_set_mousedown_callback("#canvas", this, true, onMouse);
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, onMouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, onMouse);
    emscripten_set_visibilitychange_callback(this, true, onVisibility);
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, onResize);
    wg_page_watch_history();
    nextFrame_ = emscripten_get_now();
    emscripten_set_main_loop_arg(loop, this, 0, false);
    return true;
}

void PageRun::frame() {
    const double began = emscripten_get_now();
    for (int n = wg_page_take_backs(); n > 0; --n) {
        Stage::shared().dispatcher().dispatchKey(kKeyBack, true);
        Stage::shared().dispatcher().dispatchKey(kKeyBack, false);
    }
    if (resized_) refit();
    int due = 0;
    while (!background_ && nextFrame_ <= began && due < kMostFramesAtOnce) {
        stepStage();
        nextFrame_ += kFrameMs;
        ++due;
    }
    // Once for all the frames caught up: kept before the frame is shown, as a tab may close then.
    if (due > 0) keepStore();
    if (nextFrame_ <= began) nextFrame_ = began + kFrameMs;
    if (due == 0) return;
    const Size size = Stage::shared().frameSize();
    present(Renderer::shared().updateFrame(static_cast<int>(size.width), static_cast<int>(size.height),
                                           &changed_));
    if (!shown_) wg_page_shown();
    shown_ = true;
    wg_page_frame_time(emscripten_get_now() - began);
}

void PageRun::present(cairo_surface_t* frame) {
    // Cairo's ARGB32 is BGRA in memory, the canvas takes RGBA; the frame is opaque, so the
    // premultiplied values are the plain ones.
    const unsigned char* data = cairo_image_surface_get_data(frame);
    const int stride = cairo_image_surface_get_stride(frame);
    for (const blit::Clip& c : changed_) {
        const int w = c.x1 - c.x0, h = c.y1 - c.y0;
        if (w <= 0 || h <= 0) continue;
        rgba_.resize(static_cast<size_t>(w) * h * 4);
        uint32_t* out = reinterpret_cast<uint32_t*>(rgba_.data());
        for (int y = 0; y < h; ++y) {
            const uint32_t* in =
                reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(c.y0 + y) * stride) + c.x0;
            for (int x = 0; x < w; ++x) {
                const uint32_t p = in[x];
                *out++ = 0xff000000u | (p & 0x0000ff00u) | ((p & 0xffu) << 16) | ((p >> 16) & 0xffu);
            }
        }
        wg_page_put(rgba_.data(), c.x0, c.y0, w, h);
    }
}

void PageRun::touch(TouchPhase phase, int id, double cssX, double cssY) {
    const double ratio = wg_page_pixel_ratio();
    const Vec2 pixel{static_cast<float>(cssX * ratio), static_cast<float>(cssY * ratio)};
    Stage::shared().dispatcher().dispatchTouches(phase, {{id, Stage::shared().pixelToWorld(pixel)}});
}

EM_BOOL PageRun::onTouch(int type, const EmscriptenTouchEvent* e, void* self) {
    auto* run = static_cast<PageRun*>(self);
    const TouchPhase phase = type == EMSCRIPTEN_EVENT_TOUCHSTART  ? TouchPhase::Began
                             : type == EMSCRIPTEN_EVENT_TOUCHMOVE ? TouchPhase::Moved
                             : type == EMSCRIPTEN_EVENT_TOUCHEND  ? TouchPhase::Ended
                                                                  : TouchPhase::Cancelled;
    if (run->background_) return true;
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        if (!t.isChanged) continue;
        // Ids the browser gives can be large; the game's touches are small numbers, 1 up (0 is the mouse).
        const int id = static_cast<int>(t.identifier % 1000000) + 1;
        auto known = std::find(run->fingers_.begin(), run->fingers_.end(), id);
        if (phase == TouchPhase::Began) {
            if (known == run->fingers_.end()) run->fingers_.push_back(id);
        } else if (known == run->fingers_.end()) {
            continue;
        } else if (phase != TouchPhase::Moved) {
            run->fingers_.erase(known);
        }
        run->touch(phase, id, t.targetX, t.targetY);
    }
    return true;  // no scrolling, zooming, long-press menu or mouse events made up from the touch
}

EM_BOOL PageRun::onMouse(int type, const EmscriptenMouseEvent* e, void* self) {
    auto* run = static_cast<PageRun*>(self);
    if (run->background_ || e->button != 0) return false;
    if (type == EMSCRIPTEN_EVENT_MOUSEDOWN && !run->mouseDown_) {
        run->mouseDown_ = true;
        run->touch(TouchPhase::Began, 0, e->targetX, e->targetY);
    } else if (type == EMSCRIPTEN_EVENT_MOUSEMOVE && run->mouseDown_) {
        run->touch(TouchPhase::Moved, 0, e->targetX, e->targetY);
    } else if (type == EMSCRIPTEN_EVENT_MOUSEUP && run->mouseDown_) {
        run->mouseDown_ = false;
        run->touch(TouchPhase::Ended, 0, e->targetX, e->targetY);
    } else {
        return false;
    }
    return true;
}

EM_BOOL PageRun::onVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* self) {
    static_cast<PageRun*>(self)->background(e->hidden);
    return false;
}

EM_BOOL PageRun::onResize(int, const EmscriptenUiEvent*, void* self) {
    static_cast<PageRun*>(self)->resized_ = true;
    return false;
}

void PageRun::background(bool hidden) {
    if (hidden == background_) return;
    background_ = hidden;
    if (hidden) {
        // Fingers down when the page goes away never come up.
        for (int id : fingers_)
            Stage::shared().dispatcher().dispatchTouches(TouchPhase::Cancelled, {{id, {}}});
        if (mouseDown_) Stage::shared().dispatcher().dispatchTouches(TouchPhase::Cancelled, {{0, {}}});
        fingers_.clear();
        mouseDown_ = false;
        app_->applicationDidEnterBackground();
        Store::shared().flush();
        keepStore();
    } else {
        app_->applicationWillEnterForeground();
        nextFrame_ = emscripten_get_now();
    }
}

void PageRun::refit() {
    resized_ = false;
    int w = 0, h = 0;
    if (!wg_page_fit_canvas(&w, &h)) return;
    Stage::shared().setFrameSize({static_cast<float>(w), static_cast<float>(h)});
    app_->applicationDidChangeFrameSize();
    Renderer::shared().invalidate();
    nextFrame_ = std::min(nextFrame_, emscripten_get_now());
}

void PageRun::keepStore() {
    Store& store = Store::shared();
    if (!store.persistent() || store.commits() == keptCommits_) return;
    // The browser keeps the file alone: what the journal holds goes into it first.
    store.settleIntoFile();
    if (wg_page_keep_store(store.path().c_str()) == 0) {
        keptCommits_ = store.commits();
        return;
    }
    if (storeWarned_) return;
    storeWarned_ = true;
    char* why = wg_page_store_error();
    log::warn("the browser's storage is full or refused (%s): progress is kept only until the page is closed",
              why);
    std::free(why);
}

}  // namespace

WindowResult runWindow(const RunOptions& options, ApplicationFactory factory, std::function<bool()>,
                       Recorder*) {
    if (!wg_page_present()) {
        std::fprintf(
            stderr,
            "whirligo: this build has no window; run it without one: whirligo --headless --script FILE\n");
        return {.noDisplay = true, .ok = false};
    }
    // The page's run lasts as long as the page: the main loop goes on after main has returned.
    static PageRun* run = new PageRun(options);
    if (!run->start(factory)) return {.ok = false};
    emscripten_exit_with_live_runtime();
    return {};
}

}  // namespace eng

extern "C" {

// What the page's testers (`?test`) ask of the game between their touches: the stage's clock, where
// a point of the design rectangle (`design`) or of the world is in the canvas's CSS pixels, a value
// put in the saved state as the runner's `store` does (flushed and kept; a reload then launches on it).
EMSCRIPTEN_KEEPALIVE double wg_page_time() {
    return eng::Stage::shared().time();
}

EMSCRIPTEN_KEEPALIVE void wg_page_to_css(double x, double y, int design, double* out) {
    const eng::Vec2 p{static_cast<float>(x), static_cast<float>(y)};
    const eng::Vec2 pixel = eng::Stage::shared().worldToPixel(design ? eng::designPointToWorld(p) : p);
    const double ratio = wg_page_pixel_ratio();
    out[0] = pixel.x / ratio;
    out[1] = pixel.y / ratio;
}

// The design point at the middle of the n-th picture of that name on screen, as a runner's script
// aims a touch at "@picture#n"; 0 when none shows.
EMSCRIPTEN_KEEPALIVE int wg_page_picture_at(const char* picture, int n, double* out) {
    const std::optional<eng::Vec2> at = eng::pictureCentreInDesign(picture, n);
    if (!at) return 0;
    out[0] = at->x;
    out[1] = at->y;
    return 1;
}

EMSCRIPTEN_KEEPALIVE int wg_page_store_set(const char* key, const char* type, const char* value) {
    eng::StoreType t;
    eng::StoreValue v;
    if (!eng::parseStoreType(type, t) || !eng::parseStoreValue(t, value, v)) return 0;
    eng::Store::shared().set(key, v);
    eng::Store& store = eng::Store::shared();
    return store.flush() && store.settleIntoFile() && wg_page_keep_store(store.path().c_str()) == 0;
}

// The runner's dump for the page's testers (`?test`), as JSON; the caller frees it.
EMSCRIPTEN_KEEPALIVE char* wg_page_dump() {
    const std::string text = eng::dumpState().dump();
    char* out = static_cast<char*>(std::malloc(text.size() + 1));
    std::copy(text.begin(), text.end(), out);
    out[text.size()] = '\0';
    return out;
}
}
