/*
 * Turns a particle description into a node that steps its particles and paints them. The factories
 * pass a parsed description to setDescription, which settles blending and texture and builds the
 * emitter; update then advances that emitter and bumps a counter. With a texture and a direct
 * canvas, drawSelf lays down device-space stamps prepared by stampsFor; otherwise cairo paints
 * textured masks or discs one by one. The counter, opacity and node transform decide whether the
 * cached stamps still hold, and those stamps borrow their masks from coverage_, so a mask must
 * outlive the stamps using it.
 */
#include "engine/fx/particle_system.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/gfx/blit.h"
#include "engine/gfx/draw_context.h"
#include "engine/gfx/draw_state.h"
#include "engine/gfx/pictures.h"

namespace eng {

ParticleSystem::ParticleSystem() {
    setAnchorPoint({0.5f, 0.5f});
    scheduleUpdate([this](float dt) { update(dt); });
}

ParticleSystem::~ParticleSystem() {
    // The map holds raw cairo references owned by this object, so they have to be released by
    // hand.
    for (auto& [size, surface] : coverage_) cairo_surface_destroy(surface);
}

cairo_surface_t* ParticleSystem::coverageAt(int w, int h) const {
    // The key is unique while h stays below 4096: 12 x 20 gives 12 * 4096 + 20 = 49172. The caller
    // keeps both sides within 256.
    int key = w * 4096 + h;
    if (auto it = coverage_.find(key); it != coverage_.end()) return it->second;
    cairo_surface_t* a8 = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    cairo_t* cr = cairo_create(a8);
    // Drawing happens in full texture pixels, trimmed margins included, so a 64-pixel-wide texture
    // at w = 16 is scaled by 0.25 and the kept pixels land at their trimmed offset.
    cairo_scale(cr, static_cast<double>(w) / texture_->width(), static_cast<double>(h) / texture_->height());
    cairo_set_source_surface(cr, texture_->surface(), texture_->trimLeft(), texture_->trimTop());
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(a8);
    coverage_.emplace(key, a8);
    return a8;
}

namespace {

// A description may name any path as its texture (an editor writes where it was made): the
// texture is always looked up beside the description, so only the asset folder is ever read.
std::string textureName(const std::string& asked, const std::string& folder) {
    // A relative name without ".." keeps its subfolders: "img/a.png" in folder "fx" becomes
    // "fx/img/a.png". An absolute path, or one with ".." anywhere in it, is cut to its last
    // component.
    std::filesystem::path path(asked);
    bool leaves = path.is_absolute();
    for (const auto& part : path) leaves = leaves || part == "..";
    std::string name = leaves ? path.filename().string() : asked;
    if (leaves)
        log::warnOnce("particle texture:" + asked, "particle texture \"" + asked +
                                                       "\" is outside the asset folder; looking for \"" +
                                                       name + "\" beside its description instead");
    // A path ending in a slash or in ".." leaves no file name; the empty result makes
    // setDescription go on without a texture.
    if (name.empty() || name == "..") return {};
    return folder.empty() ? name : folder + "/" + name;
}

}  // namespace

// Failure does not return null: the caller gets a system whose emitter was never given a
// description.
std::unique_ptr<ParticleSystem> ParticleSystem::create(const std::string& file) {
    auto ps = std::make_unique<ParticleSystem>();
    ps->file_ = file;
    std::string path = Pictures::pathOf(file);
    std::string why;
    auto plist = readPlistFile(path, &why);
    ParticleDescription d;
    if (plist && ParticleDescription::fromPlist(*plist, d, &why)) {
        // The folder comes from the asset name, not the resolved path, because the texture name
        // built from it is itself looked up through Pictures.
        std::string folder = std::filesystem::path(file).parent_path().string();
        ps->setDescription(std::move(d), folder);
        // The description has been moved into the emitter by now, so the source position is read
        // back from there.
        ps->setPosition(ps->emitter_.description().sourceX, ps->emitter_.description().sourceY);
    } else {
        log::warnOnce("particles:" + file,
                      "particle description \"" + file + "\" is " +
                          (why == "missing" ? std::string("missing") : "unusable: " + why) + " (" + path +
                          "); showing no particles");
    }
    return ps;
}

std::unique_ptr<ParticleSystem> ParticleSystem::createWithDescription(ParticleDescription description,
                                                                      const std::string& name) {
    // Unlike create, this leaves the node's position alone, and the empty folder means the texture
    // name is used without a prefix.
    auto ps = std::make_unique<ParticleSystem>();
    ps->file_ = name;
    ps->setDescription(std::move(description), {});
    return ps;
}

void ParticleSystem::setDescription(ParticleDescription d, const std::string& folder) {
    additive_ = d.blendDestination == 1;
    if (!d.textureFileName.empty()) {
        std::string name = textureName(d.textureFileName, folder);
        if (!name.empty()) {
            texture_ = Pictures::get(name);
            if (texture_->isPlaceholder()) texture_.reset();  // discs instead of magenta squares
        }
    }
    // Moving the description has to come last, since the blend and texture choices above still
    // read it.
    emitter_ = ParticleEmitter(std::move(d), [] { return random::unit(); });
}

void ParticleSystem::update(float dt) {
    Vec2 origin = convertToWorldSpace({0, 0});
    // The emitter learns the node's current world place before it advances, so this step does not
    // work from the previous frame's place.
    emitter_.setOrigin(origin.x, origin.y);
    emitter_.update(dt);
    // A new count makes stampsFor rebuild its list at the next draw.
    ++updates_;
    if (autoRemove_ && !emitter_.isActive() && emitter_.particles().empty()) removeFromParent();
}

void ParticleSystem::dumpExtra(nlohmann::json& j) const {
    j["active"] = isActive();
    j["particles"] = particleCount();
    j["file"] = file_;
}

ParticleSystem::Placer ParticleSystem::placer() const {
    // Free particles: shifted back by how far the system has moved since each was emitted, in
    // the node's own points.
    bool free = positionType_ == PositionType::Free;
    // Grouped particles skip the matrix work, as their stored coordinates are already the ones to
    // draw at.
    return {free, free ? worldToNodeTransform() : Affine(), free ? convertToWorldSpace({0, 0}) : Vec2()};
}

Vec2 ParticleSystem::Placer::operator()(const Particle& p) const {
    if (!free) return Vec2(p.x, p.y);
    // Subtracting two mapped points cancels the translation, leaving the movement in node units.
    // Emitted with the system at world x 100 and now at 130, without turn or scale, a particle at
    // x 5 is drawn at -25, which is still world x 105.
    Vec2 shift = toNode.apply(Vec2(p.originX, p.originY)) - toNode.apply(now);
    return Vec2(p.x + shift.x, p.y + shift.y);
}

bool ParticleSystem::drawState(DrawState& state) const {
    const auto& particles = emitter_.particles();
    // Returning false leaves the state untouched: there is nothing to show yet.
    if (particles.empty() || (texture_ && DrawContext::notInYet(*texture_))) return false;
    state.add(additive_);
    state.add(texture_ ? texture_->serial() : 0);
    // The texture's height to width: a particle's box must hold its turned texture.
    float aspect = 1;
    if (texture_ && texture_->width() > 0)
        aspect =
            std::max(1.0f, static_cast<float>(texture_->height()) / static_cast<float>(texture_->width()));
    Placer place = placer();
    for (const Particle& p : particles) {
        // Node opacity is not counted here, whereas the drawing code multiplies it in before its
        // own cut-off.
        if (p.color.a <= 0.004f || p.size <= 0.1f) continue;
        Vec2 at = place(p);
        state.add(at.x);
        state.add(at.y);
        state.add(p.size);
        state.add(p.rotation);
        state.add(p.color.r);
        state.add(p.color.g);
        state.add(p.color.b);
        state.add(p.color.a);
        // Half the texture's longer side; turned, half the diagonal of its square and a little more.
        float half = p.size * aspect * (p.rotation == 0 ? 0.5f : 0.75f);
        // For size 10 and a 32 x 64 texture, aspect is 2 and half is 10 upright or 15 turned; the
        // 20-point square's half diagonal is about 14.1.
        if (state.pieces) state.pieces->push_back(Rect(at.x - half, at.y - half, 2 * half, 2 * half));
    }
    return true;
}

const std::vector<ParticleSystem::Stamp>& ParticleSystem::stampsFor(const Affine& n, float opacity) const {
    // Drawn in many parts of a frame, the particles are placed once a frame.
    if (stampsValid_ && stampsUpdate_ == updates_ && stampsOpacity_ == opacity && stampsTo_ == n)
        return stamps_;
    // Emptied before any surface is destroyed below, because the old stamps hold plain pointers to
    // those masks.
    stamps_.clear();
    // Sizes change smoothly; an odd description should not pile them up (cleared only here, between
    // the frames' stamps, which point into it).
    if (coverage_.size() > 256) {
        for (auto& [k, surface] : coverage_) cairo_surface_destroy(surface);
        coverage_.clear();
    }
    stampsValid_ = true;
    stampsUpdate_ = updates_;
    stampsOpacity_ = opacity;
    stampsTo_ = n;
    Placer place = placer();
    float tw = static_cast<float>(texture_->width()), th = static_cast<float>(texture_->height());
    // Puts the middle of the untrimmed texture at the origin: with width 64 and trimLeft 10, the
    // first kept column starts at -22.
    Affine centre{1, 0, 0, 1, -tw / 2 + texture_->trimLeft(), -th / 2 + texture_->trimTop()};
    // Upright and unmirrored on screen: stamps of whole-pixel sizes at whole-pixel places.
    bool upright = n.b == 0 && n.c == 0 && n.a > 0 && n.d < 0;
    // The sum of all four magnitudes is at least as large as the transform's growth along either
    // device axis, so it gives a simple upper bound for the boxes below.
    float stretch = std::fabs(n.a) + std::fabs(n.b) + std::fabs(n.c) + std::fabs(n.d);
    for (const Particle& p : emitter_.particles()) {
        float a = p.color.a * opacity;
        if (a <= 0.004f || p.size <= 0.1f) continue;
        Color4F colour{p.color.r, p.color.g, p.color.b, a};
        Vec2 at = place(p);
        if (upright && p.rotation == 0) {
            // The particle's size is its width; height follows the texture's proportions. Size 10
            // with a 32 x 64 texture at n.a = 2 and n.d = -2 gives 20 x 40 pixels.
            float pw = p.size * n.a, ph = p.size * th / tw * -n.d;
            int w = std::max(1, static_cast<int>(std::lround(pw))),
                h = std::max(1, static_cast<int>(std::lround(ph)));
            Vec2 c = n.apply(at);
            // Larger stamps fall through to the transformed path, which keeps cached masks small.
            // The limits on the centre also keep the integer conversions below in range.
            if (w <= 256 && h <= 256 && std::fabs(c.x) < 1e6f && std::fabs(c.y) < 1e6f) {
                // Rounding the corner rather than the centre keeps the mask on whole pixels:
                // centre 100.3 with w = 20 starts at 90 and ends before 110.
                int x = static_cast<int>(std::lround(c.x - w / 2.0f)),
                    y = static_cast<int>(std::lround(c.y - h / 2.0f));
                stamps_.push_back({coverageAt(w, h), {}, colour, x, y, x + w, y + h});
                continue;
            }
        }
        float s = p.size / tw;
        float c = 1, sn = 0;
        if (p.rotation != 0) {
            // Rotation is in degrees and negated, so positive values turn clockwise where y points
            // up.
            double r = -p.rotation * M_PI / 180.0;
            c = static_cast<float>(std::cos(r));
            sn = static_cast<float>(std::sin(r));
        }
        // Place, turn, scale with rows running down, centre the texture.
        Affine m = n * Affine{c * s, sn * s, sn * s, -c * s, at.x, at.y} * centre;
        Vec2 mid = n.apply(at);
        // Deliberately roomy, as an overlarge box only costs a wasted draw attempt while a tight
        // one could drop visible pixels. Size 10 with a square texture and a plain double scale
        // (stretch 4) reaches 40 pixels, though its upright half width is 10.
        float reach = p.size * std::max(1.0f, th / tw) * stretch;
        // Written as a negated test so that NaN, which fails every comparison, is skipped too,
        // before the casts to int.
        if (!(std::fabs(mid.x) < 1e6f && std::fabs(mid.y) < 1e6f && reach < 1e6f)) continue;
        stamps_.push_back({nullptr, m, colour, static_cast<int>(std::floor(mid.x - reach)),
                           static_cast<int>(std::floor(mid.y - reach)),
                           static_cast<int>(std::ceil(mid.x + reach)),
                           static_cast<int>(std::ceil(mid.y + reach))});
    }
    return stamps_;
}

void ParticleSystem::drawSelf(DrawContext& ctx) const {
    const auto& particles = emitter_.particles();
    if (particles.empty() || ctx.opacity() <= 0) return;
    cairo_t* cr = ctx.cairo();
    BlendMode saved = ctx.blend();
    // The additive choice applies only over the normal mode; another mode already set on the
    // context wins.
    if (additive_ && saved == BlendMode::Normal) ctx.setBlend(BlendMode::Additive);
    cairo_operator_t op = ctx.blendOperator();
    blit::Op bop = ctx.blitOp();
    // Both operators have been read, so the context gets its own blend back before anything is
    // drawn.
    ctx.setBlend(saved);
    float opacity = ctx.opacity();
    cairo_surface_t* tex = texture_ ? texture_->surface() : nullptr;

    if (tex && ctx.direct()) {
        const blit::Canvas& canvas = *ctx.direct();
        const std::vector<Stamp>& stamps = stampsFor(ctx.nodeToDevice(), opacity);
        const blit::Clip& clip = canvas.clip;
        for (const Stamp& st : stamps) {
            // Most stamps miss the part of the frame being drawn.
            if (st.x0 >= clip.x1 || st.y0 >= clip.y1 || st.x1 <= clip.x0 || st.y1 <= clip.y0) continue;
            if (st.mask)
                blit::coverage(canvas, st.mask, st.x0, st.y0, st.color, bop);
            else
                blit::stamp(canvas, tex, st.toDevice, st.color, bop);
        }
        return;
    }

    Placer place = placer();
    cairo_save(cr);
    ctx.applyNodeMatrix();
    cairo_set_operator(cr, op);
    cairo_matrix_t base;
    // Each particle restarts from this saved matrix; otherwise the moves, turns and scales would
    // pile up from one to the next.
    cairo_get_matrix(cr, &base);
    cairo_pattern_t* mask = nullptr;
    float tw = 1, th = 1;
    if (tex) {
        mask = cairo_pattern_create_for_surface(tex);
        cairo_pattern_set_filter(mask, CAIRO_FILTER_BILINEAR);
        tw = static_cast<float>(texture_->width());
        th = static_cast<float>(texture_->height());
    }
    for (const Particle& p : particles) {
        float a = p.color.a * opacity;
        if (a <= 0.004f || p.size <= 0.1f) continue;
        cairo_set_source_rgba(cr, p.color.r, p.color.g, p.color.b, a);
        cairo_set_matrix(cr, &base);
        Vec2 at = place(p);
        // Cairo applies the latest call to the coordinates first, so the order here of place,
        // turn, scale and centre matches the matrix product in stampsFor.
        cairo_translate(cr, at.x, at.y);
        if (mask) {
            // The texture's shape in the particle's colour (particle textures are white shapes).
            if (p.rotation != 0) cairo_rotate(cr, -p.rotation * M_PI / 180.0);
            double s = p.size / tw;
            // The negative y scale is needed because texture rows run down while the node's y runs
            // up.
            cairo_scale(cr, s, -s);
            cairo_translate(cr, -tw / 2 + texture_->trimLeft(), -th / 2 + texture_->trimTop());
            cairo_mask(cr, mask);
        } else {
            // Size is the disc's diameter, so size 10 gives radius 5. The fill also clears the
            // path, so the next arc starts afresh.
            cairo_arc(cr, 0, 0, p.size / 2, 0, 2 * M_PI);
            cairo_fill(cr);
        }
    }
    if (mask) cairo_pattern_destroy(mask);
    cairo_restore(cr);
}

}  // namespace eng
