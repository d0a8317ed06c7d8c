/*
 * Turns a property list into a particle description and simulates the particles it describes. The
 * emitter keeps its own copy of the description and works from that. Each update first emits new
 * particles through emitOne, which draws their random values and works out rates of change per
 * second, then ages and moves all the living ones, the new included, and closes the gaps left by
 * the dead. Stopping and resetting act on the same emission state that update reads.
 */
#include "engine/fx/particle_emitter.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace eng {
namespace {

constexpr int kMostParticles = 5000;  // a description asking for more is held to this

// Returns the fallback for a missing key as well as for a value that is no number, not finite or
// too large for a float, so callers need no error path.
float num(const PlistValue& d, const char* key, float fallback) {
    auto it = d.entries.find(key);
    if (it == d.entries.end()) return fallback;
    auto v = it->second.asNumber();
    // Beyond a float's range the value would turn infinite and every particle would be lost.
    if (!v || !std::isfinite(*v) || std::fabs(*v) > std::numeric_limits<float>::max()) return fallback;
    return static_cast<float>(*v);
}

ParticleColor color(const PlistValue& d, const char* prefix, ParticleColor fallback) {
    std::string p = prefix;
    return {num(d, (p + "Red").c_str(), fallback.r), num(d, (p + "Green").c_str(), fallback.g),
            num(d, (p + "Blue").c_str(), fallback.b), num(d, (p + "Alpha").c_str(), fallback.a)};
}

float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

}  // namespace

// Fills a local description and moves it to `out` only at the end, so a failed read leaves the
// caller's object as it was. Only the root's kind and maxParticles can make it fail; other bad
// values take their fallbacks.
bool ParticleDescription::fromPlist(const PlistValue& root, ParticleDescription& out, std::string* error) {
    auto fail = [&](const char* why) {
        if (error) *error = why;
        return false;
    };
    if (root.kind != PlistValue::Kind::Dict) return fail("the property list is not a dictionary");
    if (!root.entries.count("maxParticles")) return fail("no maxParticles");
    ParticleDescription d;
    std::optional<double> maxp = root.entries.at("maxParticles").asNumber();
    if (!maxp || !(*maxp >= 1) || std::isinf(*maxp)) return fail("maxParticles is not a positive number");
    // The cap is applied as a double, before the cast, since converting a double beyond int's
    // range is undefined. 12.7 becomes 12 and 1e12 becomes 5000.
    d.maxParticles = static_cast<int>(std::min<double>(*maxp, kMostParticles));
    d.duration = num(root, "duration", -1);
    d.lifespan = std::max(0.0f, num(root, "particleLifespan", 0));
    d.lifespanVariance = num(root, "particleLifespanVariance", 0);
    d.emissionRate = std::max(0.0f, num(root, "emissionRate", 0));
    d.angle = num(root, "angle", 0);
    d.angleVariance = num(root, "angleVariance", 0);
    d.startSize = num(root, "startParticleSize", 0);
    d.startSizeVariance = num(root, "startParticleSizeVariance", 0);
    d.finishSize = num(root, "finishParticleSize", -1);
    d.finishSizeVariance = num(root, "finishParticleSizeVariance", 0);
    d.rotationStart = num(root, "rotationStart", 0);
    d.rotationStartVariance = num(root, "rotationStartVariance", 0);
    d.rotationEnd = num(root, "rotationEnd", 0);
    d.rotationEndVariance = num(root, "rotationEndVariance", 0);
    d.startColor = color(root, "startColor", {1, 1, 1, 1});
    d.startColorVariance = color(root, "startColorVariance", {0, 0, 0, 0});
    d.finishColor = color(root, "finishColor", {1, 1, 1, 1});
    d.finishColorVariance = color(root, "finishColorVariance", {0, 0, 0, 0});
    d.sourceX = num(root, "sourcePositionx", 0);
    d.sourceY = num(root, "sourcePositiony", 0);
    d.positionVarianceX = num(root, "sourcePositionVariancex", 0);
    d.positionVarianceY = num(root, "sourcePositionVariancey", 0);
    d.emitter = num(root, "emitterType", 0) == 1 ? Emitter::Radius : Emitter::Gravity;
    d.speed = num(root, "speed", 0);
    d.speedVariance = num(root, "speedVariance", 0);
    d.gravityX = num(root, "gravityx", 0);
    d.gravityY = num(root, "gravityy", 0);
    d.radialAcceleration = num(root, "radialAcceleration", 0);
    d.radialAccelerationVariance = num(root, "radialAccelVariance", 0);
    d.tangentialAcceleration = num(root, "tangentialAcceleration", 0);
    d.tangentialAccelerationVariance = num(root, "tangentialAccelVariance", 0);
    d.maxRadius = num(root, "maxRadius", 0);
    d.maxRadiusVariance = num(root, "maxRadiusVariance", 0);
    d.minRadius = num(root, "minRadius", 0);
    d.minRadiusVariance = num(root, "minRadiusVariance", 0);
    d.rotatePerSecond = num(root, "rotatePerSecond", 0);
    d.rotatePerSecondVariance = num(root, "rotatePerSecondVariance", 0);
    if (auto it = root.entries.find("textureFileName");
        it != root.entries.end() && it->second.kind == PlistValue::Kind::String)
        d.textureFileName = it->second.text;
    // GL blend factors are small numbers; anything out of an int's range keeps the usual blending.
    auto factor = [&](const char* key, int fallback) {
        float v = num(root, key, static_cast<float>(fallback));
        return std::fabs(v) < 1e9f ? static_cast<int>(v) : fallback;
    };
    d.blendSource = factor("blendFuncSource", 770);
    d.blendDestination = factor("blendFuncDestination", 771);
    out = std::move(d);
    return true;
}

ParticleEmitter::ParticleEmitter(ParticleDescription description, Uniform uniform)
    : description_(std::move(description)), uniform_(std::move(uniform)) {
    particles_.reserve(static_cast<size_t>(description_.maxParticles));
    active_ = description_.maxParticles > 0;
}

void ParticleEmitter::stop() {
    active_ = false;
    elapsed_ = description_.duration;
    emitCounter_ = 0;
}

void ParticleEmitter::reset() {
    particles_.clear();
    active_ = description_.maxParticles > 0;
    elapsed_ = 0;
    emitCounter_ = 0;
}

// Random values are drawn in a fixed order, braced initialisers running left to right, so moving
// or adding a draw changes the particles a given seed yields. Without a generator random11 gives 0
// and the values are the description's own, without variance.
void ParticleEmitter::emitOne() {
    const ParticleDescription& d = description_;
    Particle p;
    p.originX = originX_;
    p.originY = originY_;
    // The floor keeps life above zero because the rates below divide by it. With lifespan 2,
    // variance 0.5 and a draw of -1, life is 1.5 seconds.
    p.life = std::max(0.0001f, d.lifespan + d.lifespanVariance * random11());
    p.x = d.positionVarianceX * random11();
    p.y = d.positionVarianceY * random11();

    ParticleColor s{clamp01(d.startColor.r + d.startColorVariance.r * random11()),
                    clamp01(d.startColor.g + d.startColorVariance.g * random11()),
                    clamp01(d.startColor.b + d.startColorVariance.b * random11()),
                    clamp01(d.startColor.a + d.startColorVariance.a * random11())};
    ParticleColor e{clamp01(d.finishColor.r + d.finishColorVariance.r * random11()),
                    clamp01(d.finishColor.g + d.finishColorVariance.g * random11()),
                    clamp01(d.finishColor.b + d.finishColorVariance.b * random11()),
                    clamp01(d.finishColor.a + d.finishColorVariance.a * random11())};
    p.color = s;
    // Change per second, so the colour arrives at `e` as life runs out: red from 0.2 to 0.8 over
    // 1.5 seconds gives 0.4.
    p.deltaColor = {(e.r - s.r) / p.life, (e.g - s.g) / p.life, (e.b - s.b) / p.life, (e.a - s.a) / p.life};

    p.size = std::max(0.0f, d.startSize + d.startSizeVariance * random11());
    // With -1 the finish variance is ignored and its random draw isn't made.
    if (d.finishSize == -1) {
        p.deltaSize = 0;
    } else {
        float end = std::max(0.0f, d.finishSize + d.finishSizeVariance * random11());
        p.deltaSize = (end - p.size) / p.life;
    }
    p.rotation = d.rotationStart + d.rotationStartVariance * random11();
    float endRotation = d.rotationEnd + d.rotationEndVariance * random11();
    p.deltaRotation = (endRotation - p.rotation) / p.life;

    float a = static_cast<float>((d.angle + d.angleVariance * random11()) * M_PI / 180.0);
    if (d.emitter == ParticleDescription::Emitter::Gravity) {
        float speed = d.speed + d.speedVariance * random11();
        p.dirX = std::cos(a) * speed;
        p.dirY = std::sin(a) * speed;
        p.radialAccel = d.radialAcceleration + d.radialAccelerationVariance * random11();
        p.tangentialAccel = d.tangentialAcceleration + d.tangentialAccelerationVariance * random11();
    } else {
        float start = d.maxRadius + d.maxRadiusVariance * random11();
        float end = d.minRadius + d.minRadiusVariance * random11();
        p.radius = start;
        p.deltaRadius = (end - start) / p.life;
        p.angle = a;
        // Converted here, so despite its name the field holds radians per second, as update adds
        // it to an angle in radians.
        p.degreesPerSecond =
            static_cast<float>((d.rotatePerSecond + d.rotatePerSecondVariance * random11()) * M_PI / 180.0);
        // The same formula as in update, so the particle starts on its circle; this replaces the
        // position variance drawn above.
        p.x = -std::cos(p.angle) * p.radius;
        p.y = -std::sin(p.angle) * p.radius;
    }
    particles_.push_back(p);
}

void ParticleEmitter::update(float dt) {
    const ParticleDescription& d = description_;
    if (active_) {
        // An explicit rate wins; otherwise it is maxParticles over lifespan, which about fills the
        // cap: 100 particles of 2 seconds give 50 per second. With neither, the rate is 0 and
        // nothing is emitted.
        float rate = d.emissionRate > 0 ? d.emissionRate : (d.lifespan > 0 ? d.maxParticles / d.lifespan : 0);
        if (rate > 0) {
            float every = 1.0f / rate;
            // Time is saved up only while there is room, so a full system doesn't burst with the
            // backlog when places free up. At 100 per second `every` is 0.01: a dt of 0.035 emits
            // three and leaves about 0.005 for the next update.
            if (static_cast<int>(particles_.size()) < d.maxParticles) emitCounter_ += dt;
            while (static_cast<int>(particles_.size()) < d.maxParticles && emitCounter_ > every) {
                emitOne();
                emitCounter_ -= every;
            }
        }
        elapsed_ += dt;
        if (d.duration != -1 && d.duration < elapsed_) active_ = false;
    }

    // Survivors are moved down over the dead in one pass. `kept` never passes `i`, so nothing
    // unread is overwritten, and the order of emission stays.
    size_t kept = 0;
    for (size_t i = 0; i < particles_.size(); ++i) {
        Particle p = particles_[i];
        p.life -= dt;
        if (p.life <= 0) continue;
        if (d.emitter == ParticleDescription::Emitter::Gravity) {
            float rx = 0, ry = 0;
            float len = std::sqrt(p.x * p.x + p.y * p.y);
            // At the exact origin there is no outward direction, so both accelerations stay 0 and
            // only gravity acts.
            if (len > 0) rx = p.x / len, ry = p.y / len;
            // The tangent is the outward unit vector turned a quarter counter-clockwise: at (3, 4)
            // outward is (0.6, 0.8) and the tangent (-0.8, 0.6). It must be taken before rx and ry
            // are scaled below.
            float tx = -ry * p.tangentialAccel, ty = rx * p.tangentialAccel;
            rx *= p.radialAccel;
            ry *= p.radialAccel;
            p.dirX += (rx + tx + d.gravityX) * dt;
            p.dirY += (ry + ty + d.gravityY) * dt;
            p.x += p.dirX * dt;
            p.y += p.dirY * dt;
        } else {
            p.angle += p.degreesPerSecond * dt;
            p.radius += p.deltaRadius * dt;
            p.x = -std::cos(p.angle) * p.radius;
            p.y = -std::sin(p.angle) * p.radius;
        }
        p.color.r += p.deltaColor.r * dt;
        p.color.g += p.deltaColor.g * dt;
        p.color.b += p.deltaColor.b * dt;
        p.color.a += p.deltaColor.a * dt;
        p.size = std::max(0.0f, p.size + p.deltaSize * dt);
        p.rotation += p.deltaRotation * dt;
        particles_[kept++] = p;
    }
    particles_.resize(kept);
}

}  // namespace eng
