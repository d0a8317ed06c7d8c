#include "engine/fx/particle_system.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/gfx/draw_context.h"
#include "engine/gfx/pictures.h"

namespace eng {

ParticleSystem::ParticleSystem() {
    setAnchorPoint({0.5f, 0.5f});
    scheduleUpdate([this](float dt) { update(dt); });
}

std::unique_ptr<ParticleSystem> ParticleSystem::create(const std::string& file) {
    auto ps = std::make_unique<ParticleSystem>();
    ps->file_ = file;
    std::string path = Pictures::pathOf(file);
    std::string why;
    auto plist = readPlistFile(path, &why);
    ParticleDescription d;
    if (plist && ParticleDescription::fromPlist(*plist, d, &why)) {
        std::string folder = std::filesystem::path(file).parent_path().string();
        ps->setDescription(std::move(d), folder);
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
    auto ps = std::make_unique<ParticleSystem>();
    ps->file_ = name;
    ps->setDescription(std::move(description), {});
    return ps;
}

void ParticleSystem::setDescription(ParticleDescription d, const std::string& folder) {
    additive_ = d.blendDestination == 1;
    if (!d.textureFileName.empty()) {
        std::string name = d.textureFileName;
        if (!folder.empty() && name.front() != '/') name = folder + "/" + name;
        texture_ = Pictures::get(name);
        if (texture_->isPlaceholder()) texture_.reset();  // discs instead of magenta squares
    }
    emitter_ = ParticleEmitter(std::move(d), [] { return random::unit(); });
}

void ParticleSystem::update(float dt) {
    emitter_.update(dt);
    if (autoRemove_ && !emitter_.isActive() && emitter_.particles().empty()) removeFromParent();
}

void ParticleSystem::dumpExtra(nlohmann::json& j) const {
    j["active"] = isActive();
    j["particles"] = particleCount();
    j["file"] = file_;
}

void ParticleSystem::drawSelf(DrawContext& ctx) const {
    const auto& particles = emitter_.particles();
    if (particles.empty() || ctx.opacity() <= 0) return;
    cairo_t* cr = ctx.cairo();
    cairo_save(cr);
    ctx.applyNodeMatrix();
    BlendMode saved = ctx.blend();
    if (additive_ && saved == BlendMode::Normal) ctx.setBlend(BlendMode::Additive);
    cairo_set_operator(cr, ctx.blendOperator());
    ctx.setBlend(saved);
    cairo_matrix_t base;
    cairo_get_matrix(cr, &base);
    float opacity = ctx.opacity();
    cairo_pattern_t* mask = nullptr;
    float tw = 1, th = 1;
    if (texture_ && texture_->surface()) {
        mask = cairo_pattern_create_for_surface(texture_->surface());
        cairo_pattern_set_filter(mask, CAIRO_FILTER_BILINEAR);
        tw = static_cast<float>(texture_->width());
        th = static_cast<float>(texture_->height());
    }
    for (const Particle& p : particles) {
        float a = p.color.a * opacity;
        if (a <= 0.004f || p.size <= 0.1f) continue;
        cairo_set_source_rgba(cr, p.color.r, p.color.g, p.color.b, a);
        cairo_set_matrix(cr, &base);
        cairo_translate(cr, p.x, p.y);
        if (mask) {
            // The texture's shape in the particle's colour (particle textures are white shapes).
            if (p.rotation != 0) cairo_rotate(cr, -p.rotation * M_PI / 180.0);
            double s = p.size / tw;
            cairo_scale(cr, s, -s);
            cairo_translate(cr, -tw / 2 + texture_->trimLeft(), -th / 2 + texture_->trimTop());
            cairo_mask(cr, mask);
        } else {
            cairo_arc(cr, 0, 0, p.size / 2, 0, 2 * M_PI);
            cairo_fill(cr);
        }
    }
    if (mask) cairo_pattern_destroy(mask);
    cairo_restore(cr);
}

}  // namespace eng
