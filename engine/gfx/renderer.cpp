#include "engine/gfx/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <unordered_map>

#include "engine/core/log.h"
#include "engine/core/stage.h"
#include "engine/gfx/png_file.h"

namespace eng {
namespace {

void fillBlack(cairo_t* cr) {
    cairo_save(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_restore(cr);
}

blit::Clip wholeOf(cairo_surface_t* s) {
    return {0, 0, cairo_image_surface_get_width(s), cairo_image_surface_get_height(s)};
}

// The frame under the stage's fade (whose colour covers it by `amount`).
void applyFade(cairo_surface_t* dst, cairo_surface_t* src) {
    Stage& st = Stage::shared();
    float fade = st.fadeAmount();
    if (fade > 0)
        blit::fade(dst, src, st.fadeColor(), fade > 1 ? 1 : fade);
    else if (dst != src)
        blit::fade(dst, src, {0, 0, 0}, 0);
}

}  // namespace

Renderer& Renderer::shared() {
    static Renderer r;
    return r;
}

Affine Renderer::worldToSurface(int width, int height) {
    Stage& st = Stage::shared();
    Size frame = st.frameSize();
    float fw = frame.width > 0 ? frame.width : 1, fh = frame.height > 0 ? frame.height : 1;
    // Stage::worldToPixel as a matrix: x' = sx x + ox, y' = fh - (sy y + oy).
    Vec2 o = st.worldToPixel({0, 0});
    Vec2 ex = st.worldToPixel({1, 0}) - o, ey = st.worldToPixel({0, 1}) - o;
    Affine toWindow{ex.x, ex.y, ey.x, ey.y, o.x, o.y};
    Affine stretch{width / fw, 0, 0, height / fh, 0, 0};
    return stretch * toWindow;
}

void Renderer::survey(Node& root, const Affine& rootToWorld, const Affine& worldToDevice, int width,
                      int height, bool includeRootHidden, std::vector<Drawn>& drawn,
                      std::vector<blit::Clip>& pieces) {
    bool rootHidden = includeRootHidden && !root.isVisible();
    if (rootHidden) root.setVisible(true);
    collectDrawList(root, rootToWorld, items_, &clips_);
    if (rootHidden) root.setVisible(false);

    const blit::Clip target{0, 0, width, height};
    // Each clip region's pixels, within its parent's.
    std::vector<blit::Clip>& clipBoxes = clipBoxes_;
    clipBoxes.assign(clips_.size(), {});
    straightClip_.assign(clips_.size(), false);
    std::vector<std::uint64_t> clipHashes(clips_.size());
    for (size_t c = 0; c < clips_.size(); ++c) {
        const ClipRegion& region = clips_[c];
        blit::Clip within = region.parent >= 0 ? clipBoxes[static_cast<size_t>(region.parent)] : target;
        Affine m = worldToDevice * region.world;
        if (m.b == 0 && m.c == 0 &&
            (region.parent < 0 || straightClip_[static_cast<size_t>(region.parent)])) {
            clipBoxes[c] = meet(roundedPixels(m, region.rect), within);
            straightClip_[c] = true;
        } else {
            clipBoxes[c] = pixelsOf(m, region.rect, within);
        }
        DrawState h;
        if (region.parent >= 0) h.add(clipHashes[static_cast<size_t>(region.parent)]);
        h.add(region.world);
        h.add(region.rect);
        clipHashes[c] = h.hash;
    }

    drawn.clear();
    pieces.clear();
    itemOf_.assign(items_.size(), -1);
    std::vector<Rect> own;
    for (size_t i = 0; i < items_.size(); ++i) {
        const DrawItem& item = items_[i];
        if (item.opacity <= 0) continue;
        DrawState state;
        Size size = item.node->contentSize();
        state.bounds = Rect(0, 0, size.width, size.height);
        own.clear();
        state.pieces = &own;
        if (!item.node->drawState(state)) continue;
        Affine toDevice = worldToDevice * item.world;
        state.add(toDevice);
        state.add(item.opacity);
        blit::Clip within = target;
        if (item.clip >= 0) {
            within = clipBoxes[static_cast<size_t>(item.clip)];
            state.add(clipHashes[static_cast<size_t>(item.clip)]);
        }
        Drawn d{item.node, state.hash, state.version, {}, static_cast<int>(pieces.size()), 0, 0};
        if (!own.empty()) {
            for (const Rect& r : own) {
                blit::Clip b = pixelsOf(toDevice, r, within);
                if (b.empty()) continue;
                pieces.push_back(b);
                d.box = join(d.box, b);
                ++d.pieces;
            }
        } else {
            d.box = pixelsOf(toDevice, state.bounds, within);
        }
        if (d.box.empty()) continue;
        itemOf_[i] = static_cast<int>(drawn.size());
        drawn.push_back(d);
    }
}

void Renderer::paint(cairo_t* cr, DrawContext& ctx, const std::vector<Drawn>& drawn, const blit::Clip& area,
                     bool clearFirst, size_t from, size_t to, cairo_surface_t* under) {
    if (area.empty()) return;
    bool direct = direct_;
    blit::Canvas canvas = direct ? blit::canvasOf(cr, area) : blit::Canvas{};
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_rectangle(cr, area.x0, area.y0, area.x1 - area.x0, area.y1 - area.y0);
    cairo_clip(cr);

    auto ours = [&](int e) {
        return e >= 0 && static_cast<size_t>(e) >= from && static_cast<size_t>(e) < to;
    };
    // What lies under the last picture that hides all of the area is never seen: start there.
    size_t first = 0;
    bool covered = false;
    for (size_t i = items_.size(); i-- > 0;) {
        int e = itemOf_[i];
        const DrawItem& item = items_[i];
        if (!ours(e) || item.clip >= 0 || !holds(drawn[static_cast<size_t>(e)].box, area)) continue;
        ctx.setNode(item.world, item.opacity);
        Rect c = item.node->opaqueCover(ctx);
        if (c.size.width > 0 && c.minX() <= static_cast<float>(area.x0) &&
            c.minY() <= static_cast<float>(area.y0) && c.maxX() >= static_cast<float>(area.x1) &&
            c.maxY() >= static_cast<float>(area.y1)) {
            first = i;
            covered = true;
            break;
        }
    }
    if (!covered && under) {
        blit::copy(blit::canvasOf(cr, area), under, 0, 0);
    } else if (!covered && clearFirst) {
        fillBlack(cr);
    }

    for (size_t i = first; i < items_.size(); ++i) {
        int e = itemOf_[i];
        if (!ours(e) || !meets(drawn[static_cast<size_t>(e)].box, area)) continue;
        const DrawItem& item = items_[i];
        if (item.clip >= 0) {
            cairo_save(cr);
            if (straightClip_[static_cast<size_t>(item.clip)]) {
                // Whole pixels: the engine's compositor can keep to them itself.
                blit::Clip within = meet(area, clipBoxes_[static_cast<size_t>(item.clip)]);
                if (within.empty()) {
                    cairo_restore(cr);
                    continue;
                }
                cairo_rectangle(cr, within.x0, within.y0, within.x1 - within.x0, within.y1 - within.y0);
                cairo_clip(cr);
                blit::Canvas inClip = direct ? blit::within(canvas, within) : blit::Canvas{};
                ctx.setDirect(direct ? &inClip : nullptr);
                ctx.setNode(item.world, item.opacity);
                item.node->drawSelf(ctx);
                cairo_restore(cr);
                continue;
            }
            for (int c = item.clip; c >= 0; c = clips_[static_cast<size_t>(c)].parent) {
                cairo_matrix_t m = toCairo(ctx.worldToDevice() * clips_[static_cast<size_t>(c)].world);
                cairo_set_matrix(cr, &m);
                const Rect& r = clips_[static_cast<size_t>(c)].rect;
                cairo_rectangle(cr, r.origin.x, r.origin.y, r.size.width, r.size.height);
                cairo_identity_matrix(cr);
                cairo_clip(cr);
            }
            ctx.setDirect(nullptr);
        } else {
            ctx.setDirect(direct ? &canvas : nullptr);
        }
        ctx.setNode(item.world, item.opacity);
        item.node->drawSelf(ctx);
        if (item.clip >= 0) cairo_restore(cr);
    }
    ctx.setDirect(nullptr);
    cairo_restore(cr);
    cairo_identity_matrix(cr);
}

// Painting with the engine's compositor writes behind cairo's back: cairo is told before, or it may
// take a surface it still thinks empty for one (and lay a colour over it by plain copy), and after,
// so that nothing it keeps of the surface goes stale.
Renderer::Painting::Painting(Renderer& r, cairo_t* cr) : renderer_(r), cr_(cr), was_(r.direct_) {
    r.direct_ = blit::canDrawDirect(cr);
    if (r.direct_) cairo_surface_mark_dirty(cairo_get_target(cr));
}

Renderer::Painting::~Painting() {
    if (renderer_.direct_) cairo_surface_mark_dirty(cairo_get_target(cr_));
    renderer_.direct_ = was_;
}

blit::Clip Renderer::drawTree(cairo_t* cr, Node& root, const Affine& rootToWorld, const Affine& worldToDevice,
                              BlendMode blend, bool includeRootHidden) {
    cairo_surface_t* target = cairo_get_target(cr);
    blit::Clip whole = cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_IMAGE
                           ? wholeOf(target)
                           : blit::Clip{0, 0, 1 << 20, 1 << 20};
    std::vector<Drawn> drawn;
    std::vector<blit::Clip> pieces;
    survey(root, rootToWorld, worldToDevice, whole.x1, whole.y1, includeRootHidden, drawn, pieces);
    DrawContext ctx(cr, worldToDevice);
    ctx.setBlend(blend);
    Painting painting(*this, cr);
    paint(cr, ctx, drawn, whole, false);
    blit::Clip touched;
    for (const Drawn& d : drawn) touched = join(touched, d.box);
    return touched;
}

void Renderer::renderToSurface(cairo_surface_t* surface) {
    int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    cairo_t* cr = cairo_create(surface);
    Stage& st = Stage::shared();
    if (Scene* scene = st.sceneToDraw()) {
        std::vector<Drawn> drawn;
        std::vector<blit::Clip> pieces;
        Affine toDevice = worldToSurface(w, h);
        survey(*scene, Affine::identity(), toDevice, w, h, false, drawn, pieces);
        DrawContext ctx(cr, toDevice);
        Painting painting(*this, cr);
        paint(cr, ctx, drawn, wholeOf(surface), true);
    } else {
        fillBlack(cr);
    }
    cairo_surface_flush(surface);
    applyFade(surface, surface);
    if (st.hasOverlayNodes()) drawTree(cr, st.overlay(), Affine::identity(), worldToSurface(w, h));
    cairo_destroy(cr);
    cairo_surface_flush(surface);
}

cairo_surface_t* Renderer::renderFrame(int width, int height) {
    Size frame = Stage::shared().frameSize();
    if (width <= 0 || height <= 0) {
        width = static_cast<int>(frame.width);
        height = static_cast<int>(frame.height);
    }
    cairo_surface_t* s =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width > 0 ? width : 1, height > 0 ? height : 1);
    renderToSurface(s);
    return s;
}

bool Renderer::saveFrame(const std::string& path) {
    cairo_surface_t* s = renderFrame();
    bool ok = savePng(s, path);
    cairo_surface_destroy(s);
    return ok;
}

// ---- Frames drawn again where they changed ----

void Renderer::markTiles(const blit::Clip& box) {
    if (box.empty()) return;
    int tx0 = std::max(0, box.x0 / kTile), ty0 = std::max(0, box.y0 / kTile);
    int tx1 = std::min(tilesWide_ - 1, (box.x1 - 1) / kTile),
        ty1 = std::min(tilesHigh_ - 1, (box.y1 - 1) / kTile);
    markedFrom_ = std::min(markedFrom_, ty0);
    markedTo_ = std::max(markedTo_, ty1 + 1);
    for (int ty = ty0; ty <= ty1; ++ty)
        std::fill_n(tiles_.begin() + static_cast<std::ptrdiff_t>(ty) * tilesWide_ + tx0,
                    std::max(0, tx1 - tx0 + 1), std::uint8_t{1});
}

std::vector<blit::Clip> Renderer::markedAreas() const {
    // Runs of marked tiles in each row, a run growing downwards while the next row has the same.
    struct Open {
        int tx0, tx1;
        size_t area;
    };
    std::vector<blit::Clip> out;
    std::vector<Open> open, next;
    int w = cairo_image_surface_get_width(scene_), h = cairo_image_surface_get_height(scene_);
    for (int ty = markedFrom_; ty < markedTo_; ++ty) {
        next.clear();
        const std::uint8_t* row = tiles_.data() + static_cast<std::ptrdiff_t>(ty) * tilesWide_;
        const std::uint8_t* end = row + tilesWide_;
        for (int tx = 0; tx < tilesWide_;) {
            if (!row[tx]) {
                tx = static_cast<int>(std::find(row + tx, end, std::uint8_t{1}) - row);
                continue;
            }
            int start = tx;
            while (tx < tilesWide_ && row[tx]) ++tx;
            auto same = std::find_if(open.begin(), open.end(),
                                     [&](const Open& o) { return o.tx0 == start && o.tx1 == tx; });
            int y1 = std::min(h, (ty + 1) * kTile);
            if (same != open.end()) {
                out[same->area].y1 = y1;
                next.push_back(*same);
            } else {
                out.push_back({start * kTile, ty * kTile, std::min(w, tx * kTile), y1});
                next.push_back({start, tx, out.size() - 1});
            }
        }
        open.swap(next);
    }
    return out;
}

void Renderer::compare(const std::vector<Drawn>& before, const std::vector<blit::Clip>& piecesBefore,
                       std::vector<Drawn>& now, const std::vector<blit::Clip>& piecesNow,
                       std::vector<bool>& changed) {
    changed.assign(now.size(), true);
    auto mark = [this](const Drawn& d, const std::vector<blit::Clip>& pieces) {
        if (d.pieces == 0) {
            markTiles(d.box);
            return;
        }
        for (int p = 0; p < d.pieces; ++p) markTiles(pieces[static_cast<size_t>(d.firstPiece + p)]);
    };
    std::unordered_map<const Node*, size_t> where;
    where.reserve(before.size());
    for (size_t i = 0; i < before.size(); ++i) where.emplace(before[i].node, i);
    std::vector<bool> matched(before.size(), false);
    // The entries drawn the same in both frames, by their place in the last one.
    std::vector<size_t> order, orderNow;
    for (size_t j = 0; j < now.size(); ++j) {
        const Drawn& d = now[j];
        auto it = where.find(d.node);
        if (it == where.end() || matched[it->second]) {
            mark(d, piecesNow);
            continue;
        }
        changed[j] = false;
        const Drawn& old = before[it->second];
        matched[it->second] = true;
        now[j].since = old.since;
        if (old.hash != d.hash || old.box != d.box || old.pieces != d.pieces) {
            mark(old, piecesBefore);
            mark(d, piecesNow);
            changed[j] = true;
            continue;
        }
        if (old.version != d.version) {
            changed[j] = true;
            // Drawn into since: only where it was drawn into changed, if the node can tell.
            Rect changed;
            const DrawItem* item = nullptr;
            for (size_t i = 0; i < items_.size(); ++i)
                if (itemOf_[i] == static_cast<int>(j)) {
                    item = &items_[i];
                    break;
                }
            if (item && d.node->changedSince(old.version, changed)) {
                markTiles(meet(pixelsOf(lastToDevice_ * item->world, changed, d.box), d.box));
            } else {
                mark(d, piecesNow);
            }
        }
        order.push_back(it->second);
        orderNow.push_back(j);
    }
    for (size_t i = 0; i < before.size(); ++i)
        if (!matched[i]) mark(before[i], piecesBefore);

    // Entries that kept their look but changed places in the order: the longest run that kept its
    // order needs nothing, every other entry is drawn again where it is.
    std::vector<size_t> tailsAt, back(order.size(), SIZE_MAX);
    for (size_t k = 0; k < order.size(); ++k) {
        auto pos = std::lower_bound(tailsAt.begin(), tailsAt.end(), order[k],
                                    [&](size_t t, size_t v) { return order[t] < v; });
        size_t len = static_cast<size_t>(pos - tailsAt.begin());
        if (len > 0) back[k] = tailsAt[len - 1];
        if (pos == tailsAt.end())
            tailsAt.push_back(k);
        else
            *pos = k;
    }
    std::vector<bool> kept(order.size(), false);
    for (size_t k = tailsAt.empty() ? SIZE_MAX : tailsAt.back(); k != SIZE_MAX; k = back[k]) kept[k] = true;
    for (size_t k = 0; k < order.size(); ++k)
        if (!kept[k]) {
            mark(now[orderNow[k]], piecesNow);
            changed[orderNow[k]] = true;
        }
}

size_t Renderer::keepBase(const std::vector<bool>& changed, bool all) {
    ++frames_;
    // When each node last changed; a node seen for the first time changes now.
    for (size_t j = 0; j < now_.size(); ++j)
        if (all || changed[j]) now_[j].since = frames_;
    // The longest run of entries from the bottom that have kept still for a while.
    size_t still = 0;
    while (still < now_.size() && now_[still].pieces == 0 && frames_ - now_[still].since >= kStillFrames)
        ++still;
    if (all) {
        baseEntries_.clear();
        return 0;
    }
    // The base holds what it holds as long as that is still the bottom of the list, unchanged: up
    // to the first entry that differs.
    size_t same = 0;
    while (same < baseEntries_.size() && same < now_.size()) {
        const Drawn& a = baseEntries_[same];
        const Drawn& b = now_[same];
        if (!(a.node == b.node && a.hash == b.hash && a.box == b.box && a.version == b.version &&
              a.pieces == b.pieces && !changed[same]))
            break;
        ++same;
    }
    int w = cairo_image_surface_get_width(scene_), h = cairo_image_surface_get_height(scene_);
    auto drawInto = [&](const std::function<void(cairo_t*, DrawContext&)>& draw) {
        if (!base_ || cairo_image_surface_get_width(base_) != w ||
            cairo_image_surface_get_height(base_) != h) {
            if (base_) cairo_surface_destroy(base_);
            base_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        }
        cairo_t* cr = cairo_create(base_);
        DrawContext ctx(cr, lastToDevice_);
        {
            Painting painting(*this, cr);
            draw(cr, ctx);
        }
        cairo_destroy(cr);
        cairo_surface_flush(base_);
    };
    if (same < baseEntries_.size()) {
        // Less of it holds: drawn again, from what still holds, where the rest had drawn.
        size_t keep = std::min(same, still);
        if (keep == 0) {
            baseEntries_.clear();
            return 0;
        }
        drawInto([&](cairo_t* cr, DrawContext& ctx) {
            for (size_t j = keep; j < baseEntries_.size(); ++j)
                paint(cr, ctx, now_, meet(baseEntries_[j].box, {0, 0, w, h}), true, 0, keep);
        });
        baseEntries_.resize(keep);
    } else if (baseEntries_.empty()) {
        if (still == 0) return 0;
        drawInto([&](cairo_t* cr, DrawContext& ctx) { paint(cr, ctx, now_, {0, 0, w, h}, true, 0, still); });
        baseEntries_.assign(now_.begin(), now_.begin() + static_cast<std::ptrdiff_t>(still));
        baseBuiltAt_ = frames_;
    } else if (still > baseEntries_.size() && frames_ - baseBuiltAt_ >= kStillFrames) {
        // More has kept still since: laid over what the base holds, within where it lands.
        size_t from = baseEntries_.size();
        blit::Clip area;
        for (size_t j = from; j < still; ++j) area = join(area, now_[j].box);
        drawInto([&](cairo_t* cr, DrawContext& ctx) { paint(cr, ctx, now_, area, false, from, still); });
        baseEntries_.assign(now_.begin(), now_.begin() + static_cast<std::ptrdiff_t>(still));
        baseBuiltAt_ = frames_;
    }
    return baseEntries_.size();
}

cairo_surface_t* Renderer::updateFrame(int width, int height, std::vector<blit::Clip>* changed) {
    width = std::max(1, width);
    height = std::max(1, height);
    if (!scene_ || cairo_image_surface_get_width(scene_) != width ||
        cairo_image_surface_get_height(scene_) != height) {
        if (scene_) cairo_surface_destroy(scene_);
        if (output_) cairo_surface_destroy(output_);
        output_ = nullptr;
        scene_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        tilesWide_ = (width + kTile - 1) / kTile;
        tilesHigh_ = (height + kTile - 1) / kTile;
        tiles_.assign(static_cast<size_t>(tilesWide_) * static_cast<size_t>(tilesHigh_), 0);
        markedFrom_ = tilesHigh_;
        markedTo_ = 0;
        valid_ = false;
        lastGiven_ = nullptr;
    }
    const blit::Clip whole{0, 0, width, height};
    Stage& st = Stage::shared();
    Scene* scene = st.sceneToDraw();
    Affine toDevice = worldToSurface(width, height);
    bool all = !valid_ || scene != lastScene_ || toDevice != lastToDevice_;
    lastToDevice_ = toDevice;

    std::vector<blit::Clip> areas;
    cairo_t* cr = cairo_create(scene_);
    if (!scene) {
        fillBlack(cr);
        before_.clear();
        piecesBefore_.clear();
        areas.push_back(whole);
    } else {
        survey(*scene, Affine::identity(), toDevice, width, height, false, now_, piecesNow_);
        std::vector<bool> changedNow(now_.size(), true);
        if (all) {
            areas.push_back(whole);
        } else {
            if (markedTo_ > markedFrom_)
                std::fill(tiles_.begin() + static_cast<std::ptrdiff_t>(markedFrom_) * tilesWide_,
                          tiles_.begin() + static_cast<std::ptrdiff_t>(markedTo_) * tilesWide_,
                          std::uint8_t{0});
            markedFrom_ = tilesHigh_;
            markedTo_ = 0;
            compare(before_, piecesBefore_, now_, piecesNow_, changedNow);
            areas = markedAreas();
        }
        size_t base = keepBase(changedNow, all);
        DrawContext ctx(cr, toDevice);
        Painting painting(*this, cr);
        repainted_ = 0;
        for (const blit::Clip& area : areas) {
            if (base > 0)
                paint(cr, ctx, now_, area, true, base, SIZE_MAX, base_);
            else
                paint(cr, ctx, now_, area, true);
            repainted_ += static_cast<long>(area.x1 - area.x0) * (area.y1 - area.y0);
        }
        before_.swap(now_);
        piecesBefore_.swap(piecesNow_);
    }
    cairo_destroy(cr);
    cairo_surface_flush(scene_);
    valid_ = true;
    lastScene_ = scene;

    cairo_surface_t* given = scene_;
    // Nodes above every scene that draw nothing now (an empty holder) need no frame of their own.
    bool overlay = false;
    if (st.hasOverlayNodes()) {
        std::vector<Drawn> drawn;
        std::vector<blit::Clip> pieces;
        survey(st.overlay(), Affine::identity(), toDevice, width, height, false, drawn, pieces);
        overlay = !drawn.empty();
    }
    if (st.fadeAmount() > 0 || overlay) {
        if (!output_) output_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        applyFade(output_, scene_);
        if (overlay) {
            cairo_t* out = cairo_create(output_);
            drawTree(out, st.overlay(), Affine::identity(), toDevice);
            cairo_destroy(out);
            cairo_surface_flush(output_);
        }
        given = output_;
    }
    // What the last call gave was another picture, or one laid over the scene: all of it is new.
    if (given != lastGiven_ || given == output_) areas.assign(1, whole);
    lastGiven_ = given;
    if (changed) *changed = std::move(areas);
    return given;
}

bool Renderer::checkLastFrame(std::string* difference) {
    if (!lastGiven_) return true;
    int w = cairo_image_surface_get_width(lastGiven_), h = cairo_image_surface_get_height(lastGiven_);
    if (!checked_ || cairo_image_surface_get_width(checked_) != w ||
        cairo_image_surface_get_height(checked_) != h) {
        if (checked_) cairo_surface_destroy(checked_);
        checked_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    }
    cairo_surface_t* whole = checked_;
    renderToSurface(whole);
    cairo_surface_flush(lastGiven_);
    const unsigned char* a = cairo_image_surface_get_data(lastGiven_);
    const unsigned char* b = cairo_image_surface_get_data(whole);
    int sa = cairo_image_surface_get_stride(lastGiven_), sb = cairo_image_surface_get_stride(whole);
    bool same = true;
    for (int y = 0; y < h && same; ++y) {
        auto* ra = reinterpret_cast<const std::uint32_t*>(a + static_cast<std::ptrdiff_t>(y) * sa);
        auto* rb = reinterpret_cast<const std::uint32_t*>(b + static_cast<std::ptrdiff_t>(y) * sb);
        if (std::memcmp(ra, rb, static_cast<size_t>(w) * 4) == 0) continue;
        for (int x = 0; x < w; ++x) {
            if (ra[x] == rb[x]) continue;
            same = false;
            if (difference) {
                char text[160];
                std::snprintf(text, sizeof text, "pixel (%d, %d) from the top-left is %08x, drawn whole %08x",
                              x, y, static_cast<unsigned>(ra[x]), static_cast<unsigned>(rb[x]));
                *difference = text;
                // The nodes that drew there, to know where to look.
                for (const Drawn& d : before_)
                    if (x >= d.box.x0 && x < d.box.x1 && y >= d.box.y0 && y < d.box.y1)
                        *difference += std::string("; ") + d.node->className() + " \"" + d.node->name() +
                                       "\" " + d.node->pictureName();
            }
            break;
        }
    }
    return same;
}

}  // namespace eng
