/*
 * Fades a set of pictures under a dragged tool, one step per move event. The lists filled by add
 * grow together, so index k names a patch, its original place and its hint layer. Each event
 * enters through rub, which tries the gated sound, hides the touched patch's hint and lowers its
 * opacity; a patch that reaches 0 goes on to clear.
 */
#include "common/rub_patches.h"

#include <algorithm>
#include <utility>

#include "common/helper_class.h"
#include "common/parking.h"
#include "engine/audio/audio.h"
#include "engine/core/actions.h"
#include "engine/gfx/sprite.h"

RubPatches::RubPatches(eng::Node* soundGate, Sound sound, helper_class* burst,
                       std::vector<helper_class*> patchHints)
    : gate_(soundGate), sound_(sound), burst_(burst), hints_(std::move(patchHints)) {}

eng::Sprite* RubPatches::add(eng::Node* parent, const Piece& row) {
    eng::Sprite* patch = addPiece(parent, row);
    patches_.push_back(patch);
    // Kept separately because parking moves the sprite, while the burst and the hints need the
    // original spot.
    places_.push_back(row.place);
    return patch;
}

RubPatches::Rub RubPatches::rub(const eng::Rect& toolBox) {
    Rub result = Rub::Missed;
    for (int k = 0; k < size(); ++k) {
        eng::Sprite* patch = patches_[static_cast<size_t>(k)];
        // A cleared patch is parked, far from any tool.
        if (!patch->boundingBox().intersectsRect(toolBox)) continue;
        playGated();
        if (helper_class* hint = hintFor(k)) hint->hide_hint();
        // Clamped to land on exactly 0, the value the test below and clean look for: opacity 3
        // gives 0, not -2.
        patch->setOpacity(std::max(0, patch->opacity() - kStep));
        result = Rub::Rubbed;
        if (patch->opacity() == 0) clear(k);
    }
    // Only the event that clears the last patch reports it: the set is all parked afterwards.
    if (result == Rub::Rubbed && clean()) result = Rub::Cleared;
    return result;
}

void RubPatches::clear(int k) {
    if (burst_) burst_->parti_main(places_[static_cast<size_t>(k)], 0);
    park(patches_[static_cast<size_t>(k)]);
}

bool RubPatches::clean() const {
    // An empty set counts as clean, yet rub returns Missed for it because nothing was touched.
    return std::all_of(patches_.begin(), patches_.end(),
                       [](const eng::Sprite* p) { return p->opacity() == 0; });
}

void RubPatches::showHints() const {
    for (int k = 0; k < size(); ++k) {
        helper_class* hint = hintFor(k);
        if (!hint || patches_[static_cast<size_t>(k)]->opacity() == 0) continue;
        const eng::Vec2 at = places_[static_cast<size_t>(k)];
        hint->hide_hint();
        hint->blink_hint(0, at.x, at.y);
    }
}

void RubPatches::hideHints() const {
    for (int k = 0; k < size(); ++k)
        if (helper_class* hint = hintFor(k)) hint->hide_hint();
}

void RubPatches::playGated() {
    // Any action on the gate keeps it shut, not just this delay. With a gap of 0.75, rubs at 0 and
    // 0.5 s give one sound.
    if (!gate_ || gate_->numberOfRunningActions() > 0) return;
    effect_ = eng::Audio::shared().playEffect(sound_.file, sound_.loop);
    gate_->runAction(eng::act::delay(sound_.gap));
}

void RubPatches::stopSound() {
    if (effect_ != 0) eng::Audio::shared().stopEffect(effect_);
    effect_ = 0;
}

helper_class* RubPatches::hintFor(int k) const {
    return k < static_cast<int>(hints_.size()) ? hints_[static_cast<size_t>(k)] : nullptr;
}
