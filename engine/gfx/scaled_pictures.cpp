/*
 * Caches resampled copies of pictures by serial, all at one screen scale, and keeps a running sum
 * of their bytes. A copy arrives either with the picture's own pixels or from a job posted to the
 * stage's workers, whose second function stores the result. Each new frame advances a counter,
 * entries are dated with it when drawn, and trimming uses those dates to choose what to drop. A
 * change of scale empties the cache, and a job's result for another scale is discarded.
 */
#include "engine/gfx/scaled_pictures.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/core/stage.h"
#include "engine/gfx/picture.h"
#include "engine/gfx/pictures.h"

namespace eng {
namespace {

// A frame of the screen's pixels.
constexpr std::size_t kBytesPerScreenPixel = 4;
// Frames a copy drawn stays for, whatever the budget.
constexpr std::uint64_t kKeptFrames = 8;

// An entry may exist without a copy, to remember when its picture was drawn and whether a job is
// under way. The weak pointer does not keep the picture alive, which is how trimming finds the
// entries to remove.
struct Entry {
    std::weak_ptr<const Picture> picture;
    std::shared_ptr<const ScaledCopy> copy;
    std::uint64_t drawn = 0;  // the frame it was last drawn in
    bool coming = false;      // a worker is making it
};

struct State {
    float scale = 1;                                  // of the copies kept
    std::unordered_map<std::uint64_t, Entry> copies;  // by picture serial
    std::size_t bytes = 0;
    std::size_t allowance = 0;  // 0: the screen's own
    std::uint64_t frame = 1;
};

State& state() {
    static State s;
    return s;
}

void erase(State& st, std::unordered_map<std::uint64_t, Entry>::iterator it) {
    // The bytes have to come off the sum before the entry, and with it the size of its copy, is
    // gone.
    if (it->second.copy) st.bytes -= it->second.copy->bytes();
    st.copies.erase(it);
}

// The copies of pictures gone go at once. Over the budget, pictures no node shows go first, with
// their copies, then the copies drawn longest ago, none drawn in the last few frames.
void trim(State& st) {
    for (auto it = st.copies.begin(); it != st.copies.end();) {
        auto next = std::next(it);
        if (it->second.picture.expired()) erase(st, it);
        it = next;
    }
    const std::size_t budget = Pictures::budget() + ScaledPictures::allowance();
    if (st.bytes + Pictures::cachedBytes() <= budget) return;
    // Pictures that go here may take their entries with them through forget, so no iterator into
    // the copies is held across this call.
    Pictures::keepToBudget();
    while (st.bytes + Pictures::cachedBytes() > budget) {
        auto oldest = st.copies.end();
        for (auto it = st.copies.begin(); it != st.copies.end(); ++it) {
            // With the frame at 100, a copy drawn in frame 93 stays (93 + 8 is over 100) and one
            // drawn in 92 may go. Entries without a copy are passed over, as dropping them would
            // free no bytes.
            if (!it->second.copy || it->second.drawn + kKeptFrames > st.frame) continue;
            if (oldest == st.copies.end() || it->second.drawn < oldest->second.drawn) oldest = it;
        }
        // What is left was drawn too recently, so the cache stays over its budget for now.
        if (oldest == st.copies.end()) return;
        erase(st, oldest);
    }
}

// The copy must not be null and the entry must not hold one yet, or the sum of bytes would go
// wrong.
void keep(State& st, Entry& e, std::shared_ptr<const ScaledCopy> copy) {
    e.copy = std::move(copy);
    e.coming = false;
    st.bytes += e.copy->bytes();
    trim(st);
}

// The copies are of one scale: a new one lets the others go.
void follow(State& st, float scale) {
    if (scale == st.scale) return;
    st.copies.clear();
    st.bytes = 0;
    st.scale = scale;
}

bool fits(const blit::Resampled& grid, int width, int height) {
    return grid.span.x1 - grid.span.x0 <= width && grid.span.y1 - grid.span.y0 <= height;
}

}  // namespace

std::size_t ScaledCopy::bytes() const {
    // An ARGB32 copy of 100 by 50 pixels counts as 400 bytes a row times 50 rows, 20000 bytes.
    return static_cast<std::size_t>(cairo_image_surface_get_stride(pixels_)) *
           static_cast<std::size_t>(cairo_image_surface_get_height(pixels_));
}

std::shared_ptr<const ScaledCopy> ScaledCopy::make(cairo_surface_t* kept, const blit::Resampled& grid) {
    return make(kept, grid, grid.span);
}

std::shared_ptr<const ScaledCopy> ScaledCopy::make(cairo_surface_t* kept, const blit::Resampled& grid,
                                                   const blit::Clip& part) {
    const blit::Clip held = meet(part, grid.span);
    if (!kept || held.empty()) return nullptr;
    cairo_surface_t* pixels =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, held.x1 - held.x0, held.y1 - held.y0);
    // On failure cairo gives a surface in an error state rather than null, so the status has to be
    // asked for.
    if (cairo_surface_status(pixels) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(pixels);
        return nullptr;
    }
    // Cairo requires a flush before its pixels are written directly and a mark as dirty
    // afterwards; the finished surface then belongs to the copy, which destroys it.
    cairo_surface_flush(pixels);
    blit::resample(kept, grid, held, cairo_image_surface_get_data(pixels),
                   cairo_image_surface_get_stride(pixels));
    cairo_surface_mark_dirty(pixels);
    return std::make_shared<const ScaledCopy>(pixels, grid, held);
}

float ScaledPictures::screenScale() {
    const Stage& stage = Stage::shared();
    const float sx = stage.scaleX(), sy = stage.scaleY();
    return sx == sy && std::isfinite(sx) && sx > 0 ? sx : 1;
}

ScaledPictures::Screen ScaledPictures::screen() {
    const Size frame = Stage::shared().frameSize();
    return {screenScale(), static_cast<int>(frame.width), static_cast<int>(frame.height)};
}

std::shared_ptr<const ScaledCopy> ScaledPictures::madeWith(const Picture& picture, const Screen& screen) {
    // The screen comes in as an argument and the stage is not read here, so a worker can make the
    // copy.
    if (screen.scale == 1 || !picture.surface()) return nullptr;
    const blit::Resampled grid = gridOf(picture, screen.scale);
    return fits(grid, screen.width, screen.height) ? ScaledCopy::make(picture.surface(), grid) : nullptr;
}

blit::Resampled ScaledPictures::gridOf(const Picture& picture, float scale) {
    return blit::resampledAt(scale, picture.trimLeft(), picture.trimTop(), picture.trimWidth(),
                             picture.trimHeight());
}

const ScaledCopy* ScaledPictures::copyOf(const Picture& picture, const blit::Clip& shown) {
    const Screen on = screen();
    State& st = state();
    follow(st, on.scale);
    if (on.scale == 1 || !picture.surface()) return nullptr;
    auto [it, fresh] = st.copies.try_emplace(picture.serial());
    Entry& e = it->second;
    if (fresh) e.picture = picture.weak_from_this();
    e.drawn = st.frame;
    // The copy may hold only the part shown when it was asked for. It is not compared with `shown`
    // here, so the caller has to check what it holds.
    if (e.copy) return e.copy.get();
    // Made with the pixels, if the screen was known when they were decoded.
    if (fresh) {
        if (auto made = picture.takeScaledCopy(); made && made->grid().scale == on.scale) {
            // The entry was dated with the current frame above, so the trimming inside keep does
            // not drop this copy for the budget before it is returned.
            keep(st, e, std::move(made));
            return e.copy.get();
        }
    }
    // One job at a time for each entry: later draws get null until its copy is in.
    if (e.coming) return nullptr;
    e.coming = true;
    const blit::Resampled grid = gridOf(picture, on.scale);
    const blit::Clip part = fits(grid, on.width, on.height) ? grid.span : shown;
    // The job holds its own reference to the pixels, so they outlive the picture if it goes
    // meanwhile; the job releases it when done.
    cairo_surface_t* kept = cairo_surface_reference(picture.surface());
    // Both functions share this slot: the first fills it, the second empties it into the cache.
    auto made = std::make_shared<std::shared_ptr<const ScaledCopy>>();
    const std::uint64_t serial = picture.serial();
    const float scale = on.scale;
    Stage::shared().workers().post(
        [kept, grid, part, made] {
            *made = ScaledCopy::make(kept, grid, part);
            cairo_surface_destroy(kept);
        },
        [serial, scale, made] {
            State& s = state();
            auto at = s.copies.find(serial);
            // The entry is looked up again by serial because it may have been dropped since.
            // Requiring `coming` also keeps a second result for the same picture from being
            // counted twice.
            if (at == s.copies.end() || !at->second.coming || s.scale != scale || !*made) return;
            keep(s, at->second, std::move(*made));
        });
    return nullptr;
}

void ScaledPictures::adopt(const Picture& picture) {
    auto made = picture.takeScaledCopy();
    State& st = state();
    // The scale is brought up to date before the comparison, so a copy made for an earlier one is
    // dropped.
    follow(st, screenScale());
    if (!made || made->grid().scale != st.scale || st.scale == 1) return;
    Entry& e = st.copies[picture.serial()];
    if (e.copy) return;
    e.picture = picture.weak_from_this();
    // As if drawn in the last frame but one: a picture decoded ahead of its scene, not drawn yet,
    // is the first to lose its copy when the budget is short.
    e.drawn = st.frame > kKeptFrames ? st.frame - kKeptFrames + 2 : 0;
    // With the frame at 100 the date just set is 94: 94 + 8 is over 100 and 101, so the budget
    // spares the copy in those frames and may take it from 102 on.
    keep(st, e, std::move(made));
}

void ScaledPictures::forget(std::uint64_t serial) {
    State& st = state();
    if (auto it = st.copies.find(serial); it != st.copies.end()) erase(st, it);
}

void ScaledPictures::beginFrame() {
    State& st = state();
    // The counter moves first, so that trimming measures ages from the new frame.
    ++st.frame;
    trim(st);
}

std::size_t ScaledPictures::allowance() {
    if (state().allowance) return state().allowance;
    const Screen on = screen();
    if (on.scale == 1) return 0;
    // A screen of 1920 by 1080 gives 8294400 bytes; a negative side counts as 0.
    return static_cast<std::size_t>(std::max(0, on.width)) *
           static_cast<std::size_t>(std::max(0, on.height)) * kBytesPerScreenPixel;
}

void ScaledPictures::setAllowance(std::size_t bytes) {
    state().allowance = bytes;
    trim(state());
}

std::size_t ScaledPictures::bytes() {
    return state().bytes;
}

void ScaledPictures::clear() {
    State& st = state();
    st.copies.clear();
    st.bytes = 0;
}

}  // namespace eng
