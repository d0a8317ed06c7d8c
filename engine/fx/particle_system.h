#pragma once
// A particle system node: a ParticleEmitter loaded from a particle description (plist) and drawn
// as small textured squares (coloured discs without a texture) in the node's own space; by default
// particles already emitted do not follow the system when it moves.
//
// A new system runs at once; `stopSystem` ends emission (living particles run out), and
// `resetSystem` starts again from the beginning (for a system of limited duration: one more
// burst). Every random draw comes from eng::random, so a seed replays a burst exactly. A missing
// or malformed description gives an empty, inactive system and one warning.

#include <cairo.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/node.h"
#include "engine/fx/particle_emitter.h"
#include "engine/gfx/picture.h"

namespace eng {

class ParticleSystem : public Node {
  public:
    // Free: particles stay where they were emitted when the system moves (a moving system leaves
    // a trail). Grouped: they move with the system.
    enum class PositionType { Free, Grouped };

    ParticleSystem();
    ~ParticleSystem() override;
    // `file` is a name in the asset folder (or an absolute path).
    static std::unique_ptr<ParticleSystem> create(const std::string& file);
    static std::unique_ptr<ParticleSystem> createWithDescription(ParticleDescription description,
                                                                 const std::string& name = {});

    const char* className() const override { return "ParticleSystem"; }

    void stopSystem() { emitter_.stop(); }
    void resetSystem() { emitter_.reset(); }
    bool isActive() const { return emitter_.isActive(); }
    int particleCount() const { return static_cast<int>(emitter_.particles().size()); }
    const ParticleEmitter& emitter() const { return emitter_; }
    // Removes the node once it has stopped and its last particle is gone.
    void setAutoRemoveOnFinish(bool remove) { autoRemove_ = remove; }
    void setPositionType(PositionType type) { positionType_ = type; }
    PositionType positionType() const { return positionType_; }
    const std::string& file() const { return file_; }
    // The picture the particles are drawn with; null for plain discs.
    const PicturePtr& texture() const { return texture_; }

    // Advances the simulation (the stage calls this every frame while the node runs).
    void update(float dt);

    void dumpExtra(nlohmann::json& j) const override;
    void drawSelf(DrawContext& ctx) const override;
    bool drawState(DrawState& state) const override;

  private:
    // Where a particle is drawn in the node's own points.
    struct Placer {
        bool free;
        Affine toNode;
        Vec2 now;
        Vec2 operator()(const Particle& p) const;
    };
    Placer placer() const;
    void setDescription(ParticleDescription description, const std::string& folder);
    // The texture's shape at a whole-pixel size, made once per size.
    cairo_surface_t* coverageAt(int w, int h) const;

    ParticleEmitter emitter_;
    PicturePtr texture_;
    std::string file_;
    bool autoRemove_ = false;
    bool additive_ = false;
    PositionType positionType_ = PositionType::Free;
    mutable std::unordered_map<int, cairo_surface_t*> coverage_;
    // Where each particle lands on the device, found once per update and transform (a frame draws
    // the system in as many parts as it repaints).
    struct Stamp {
        cairo_surface_t* mask;  // an upright stamp at whole pixels, or null: drawn by `toDevice`
        Affine toDevice;
        Color4F color;
        int x0, y0, x1, y1;  // the device pixels it can touch
    };
    const std::vector<Stamp>& stampsFor(const Affine& nodeToDevice, float opacity) const;
    std::uint64_t updates_ = 0;
    mutable std::vector<Stamp> stamps_;
    mutable bool stampsValid_ = false;
    mutable std::uint64_t stampsUpdate_ = 0;
    mutable float stampsOpacity_ = 0;
    mutable Affine stampsTo_;
};

}  // namespace eng
