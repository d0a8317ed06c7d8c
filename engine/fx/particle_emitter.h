#pragma once
// Particle simulation in the common particle description format, without any drawing.
//
// The emitter lives in its own space (the particle system node's space): particles start around
// its origin and keep moving in that space. Emission runs at maxParticles / particleLifespan per
// second (or the description's emissionRate) for `duration` seconds (-1: for ever); a system of
// short duration therefore gives one burst per restart. Every random draw comes from the generator
// handed in, so the same seed gives the same particles.

#include <functional>
#include <string>
#include <vector>

#include "engine/fx/plist.h"

namespace eng {

struct ParticleColor {
    float r = 1, g = 1, b = 1, a = 1;
};

struct ParticleDescription {
    enum class Emitter { Gravity, Radius };

    int maxParticles = 0;
    float duration = -1;     // seconds; -1 emits for ever
    float emissionRate = 0;  // particles per second; 0: maxParticles / lifespan
    float lifespan = 0, lifespanVariance = 0;
    float angle = 0, angleVariance = 0;  // degrees, counter-clockwise from +x
    float startSize = 0, startSizeVariance = 0;
    float finishSize = -1, finishSizeVariance = 0;  // -1: keeps its start size
    float rotationStart = 0, rotationStartVariance = 0, rotationEnd = 0, rotationEndVariance = 0;
    ParticleColor startColor, startColorVariance{0, 0, 0, 0}, finishColor, finishColorVariance{0, 0, 0, 0};
    float sourceX = 0, sourceY = 0;  // where the description puts the emitter
    float positionVarianceX = 0, positionVarianceY = 0;
    Emitter emitter = Emitter::Gravity;
    // Gravity emitter.
    float speed = 0, speedVariance = 0;
    float gravityX = 0, gravityY = 0;
    float radialAcceleration = 0, radialAccelerationVariance = 0;
    float tangentialAcceleration = 0, tangentialAccelerationVariance = 0;
    // Radius emitter: particles circle the origin, their radius going from max to min.
    float maxRadius = 0, maxRadiusVariance = 0, minRadius = 0, minRadiusVariance = 0;
    float rotatePerSecond = 0, rotatePerSecondVariance = 0;
    // Drawing.
    std::string textureFileName;
    int blendSource = 770, blendDestination = 771;  // GL blend factors as the description gives them

    // Reads a description from a property list's root dictionary; missing keys keep their
    // defaults. Returns false (with a reason) when it is not a usable description.
    static bool fromPlist(const PlistValue& root, ParticleDescription& out, std::string* error = nullptr);
};

struct Particle {
    float x = 0, y = 0;
    float dirX = 0, dirY = 0;  // gravity emitter: velocity
    float radialAccel = 0, tangentialAccel = 0;
    float angle = 0, radius = 0, deltaRadius = 0, degreesPerSecond = 0;  // radius emitter (radians)
    ParticleColor color, deltaColor;
    float size = 0, deltaSize = 0;
    float rotation = 0, deltaRotation = 0;  // degrees, clockwise
    float life = 0;
    float originX = 0, originY = 0;  // where the emitter was (world points) when it was emitted
};

class ParticleEmitter {
  public:
    // A uniform random number in [0, 1).
    using Uniform = std::function<float()>;

    ParticleEmitter() = default;
    ParticleEmitter(ParticleDescription description, Uniform uniform);

    const ParticleDescription& description() const { return description_; }
    const std::vector<Particle>& particles() const { return particles_; }
    bool isActive() const { return active_; }
    float elapsed() const { return elapsed_; }

    // Emits and moves the particles by dt seconds.
    void update(float dt);
    // Where the emitter stands now (world points); new particles remember it.
    void setOrigin(float x, float y) { originX_ = x, originY_ = y; }
    // Stops emitting; living particles run out their lives.
    void stop();
    // Starts again from the beginning: no particles, emission from time 0.
    void reset();

  private:
    float random11() { return uniform_ ? uniform_() * 2.0f - 1.0f : 0.0f; }
    void emitOne();

    ParticleDescription description_;
    Uniform uniform_;
    std::vector<Particle> particles_;
    bool active_ = false;
    float elapsed_ = 0;
    float emitCounter_ = 0;
    float originX_ = 0, originY_ = 0;
};

}  // namespace eng
