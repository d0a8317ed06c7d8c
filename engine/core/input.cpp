/*
 * Delivers touches and keys to the listeners of the running scene and the overlay. A touch event
 * first updates the touch records, then offers new touches to claiming listeners or sends later
 * phases to the claimer, then hands unswallowed touches to the all-at-once listeners, and last
 * drops finished ones. The records are kept up even when nobody may be told. A count of dispatches
 * in progress makes a reset from inside a handler wait. Keys take a shorter path without records.
 */
#include "engine/core/input.h"

#include <algorithm>

#include "engine/core/stage.h"

namespace eng {

// The draw list is walked backwards, since what is drawn last lies in front. Without a running
// scene the result is empty, overlay included. The pointers are borrowed from the nodes that own
// the listeners.
std::vector<ListenerBase*> Dispatcher::listenersFrontToBack(bool keys) {
    std::vector<ListenerBase*> out;
    Stage& stage = Stage::shared();
    Scene* scene = stage.runningScene();
    if (!scene) return out;
    auto collect = [&](Scene& root) {
        collectDrawList(root, Affine::identity(), scratch_, nullptr, true);
        for (auto it = scratch_.rbegin(); it != scratch_.rend(); ++it) {
            Node* n = it->node;
            if (!n->isRunning()) continue;
            for (auto& l : n->listeners()) {
                bool isKey = dynamic_cast<KeyListener*>(l.get()) != nullptr;
                if (isKey == keys) out.push_back(l.get());
            }
        }
    };
    // The overlay lies above the scene.
    if (stage.hasOverlayNodes()) collect(stage.overlay());
    // While scenes are held, only the overlay's listeners are served.
    if (!stage.scenesHeld()) collect(*scene);
    return out;
}

// The pointer is good only until touches_ grows or shrinks.
Dispatcher::Active* Dispatcher::find(int id) {
    for (auto& a : touches_)
        if (a.touch.id == id) return &a;
    return nullptr;
}

const Dispatcher::Active* Dispatcher::find(int id) const {
    for (const auto& a : touches_)
        if (a.touch.id == id) return &a;
    return nullptr;
}

// Asks by serial, since a later touch can reuse an id. Once a handler has asked for a reset the
// answer is false, although the records are still there.
bool Dispatcher::isDown(unsigned serial) const {
    if (resetPending_) return false;
    for (const auto& a : touches_)
        if (a.touch.serial == serial) return true;
    return false;
}

void Dispatcher::reset() {
    // The dispatch in progress still walks these touches.
    if (dispatching_ > 0) {
        resetPending_ = true;
        return;
    }
    touches_.clear();
}

namespace {

// A listener may have been destroyed with its node since the touch began.
bool stillThere(ListenerBase* l, const NodeHandle& node) {
    // The handle tells whether the node still exists; `l` is only compared, not followed, until
    // that node is found to own it.
    Node* n = node.get();
    if (!n || !n->isRunning()) return false;
    for (auto& own : n->listeners())
        if (own.get() == l) return l->owner() == n;
    return false;
}

bool usable(ListenerBase* l) {
    return l->isEnabled() && l->owner() && l->owner()->isRunning();
}

}  // namespace

void Dispatcher::dispatchTouches(TouchPhase phase, const std::vector<TouchInput>& inputs) {
    Stage& stage = Stage::shared();
    // Touches during a scene fade, or with the switch off, reach nobody.
    bool silent = !enabled_ || stage.isInTransition() || !stage.runningScene();
    ++dispatching_;

    std::vector<Active*> current;
    for (const TouchInput& in : inputs) {
        Active* a = find(in.id);
        if (phase == TouchPhase::Began) {
            // An id that begins again without having ended reuses its record, wiped and given a
            // new serial, so the old claimer does not carry over.
            if (!a) {
                touches_.push_back({});
                a = &touches_.back();
            }
            *a = Active{};
            a->touch.id = in.id;
            a->touch.serial = nextSerial_++;
            a->touch.location = a->touch.previousLocation = a->touch.startLocation = in.location;
        } else {
            if (!a) continue;  // a touch that began while nobody listened
            a->touch.previousLocation = a->touch.location;
            a->touch.location = in.location;
        }
    }
    // Pointers into touches_ are stable from here on (no more insertion).
    for (const TouchInput& in : inputs)
        if (Active* a = find(in.id)) current.push_back(a);

    // The recording above and the removal below happen in silence too, so a touch lifted during a
    // fade does not stay down.
    if (!silent) {
        auto listeners = listenersFrontToBack(false);
        if (phase == TouchPhase::Began) {
            for (Active* a : current) {
                for (ListenerBase* l : listeners) {
                    if (!enabled_) break;  // a handler switched input off
                    auto* claiming = dynamic_cast<ClaimingTouchListener*>(l);
                    if (!claiming || !usable(l) || !claiming->onTouchBegan) continue;
                    if (claiming->onTouchBegan(a->touch)) {
                        a->claimer = l;
                        a->claimerNode = NodeHandle(l->owner());
                        // Claiming and swallowing are separate: with swallowTouches off, the
                        // claimer gets the touch and the all-at-once listeners still see it.
                        a->swallowed = claiming->swallowTouches;
                        break;
                    }
                }
            }
        } else {
            for (Active* a : current) {
                if (!enabled_) break;
                // The claim is kept while its listener is disabled or its node is not running.
                // Phases in that time are lost, later ones arrive if it comes back, and no other
                // listener takes the touch over.
                if (!a->claimer || !stillThere(a->claimer, a->claimerNode) || !a->claimer->isEnabled())
                    continue;
                auto* claiming = static_cast<ClaimingTouchListener*>(a->claimer);
                auto& fn = phase == TouchPhase::Moved   ? claiming->onTouchMoved
                           : phase == TouchPhase::Ended ? claiming->onTouchEnded
                                                        : claiming->onTouchCancelled;
                if (fn) fn(a->touch);
            }
        }
        std::vector<Touch> open;
        // The swallowed mark lasts as long as the touch. If touches 1 and 2 move and 1 is
        // swallowed, the listeners get one call that holds only 2.
        for (Active* a : current)
            if (!a->swallowed) open.push_back(a->touch);
        if (!open.empty()) {
            std::vector<NodeHandle> owners;
            for (ListenerBase* l : listeners) owners.emplace_back(l->owner());
            for (size_t i = 0; i < listeners.size(); ++i) {
                if (!enabled_) break;  // a handler switched input off
                auto* all = dynamic_cast<TouchListener*>(listeners[i]);
                if (!all || !stillThere(all, owners[i]) || !all->isEnabled()) continue;
                auto& fn = phase == TouchPhase::Began   ? all->onTouchesBegan
                           : phase == TouchPhase::Moved ? all->onTouchesMoved
                           : phase == TouchPhase::Ended ? all->onTouchesEnded
                                                        : all->onTouchesCancelled;
                if (fn) fn(open);
            }
        }
    }

    if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) {
        for (const TouchInput& in : inputs)
            touches_.erase(std::remove_if(touches_.begin(), touches_.end(),
                                          [&](const Active& a) { return a.touch.id == in.id; }),
                           touches_.end());
    }
    // Only the outermost dispatch carries out a delayed reset, since the records are in use until
    // then.
    if (--dispatching_ == 0 && resetPending_) {
        resetPending_ = false;
        touches_.clear();
    }
}

void Dispatcher::dispatchKey(int keyCode, bool pressed) {
    // Unlike touches, keys are not held back here by a scene transition.
    if (!enabled_ || !Stage::shared().runningScene()) return;
    auto listeners = listenersFrontToBack(true);
    std::vector<NodeHandle> owners;
    // The handles are taken before any handler runs, because a handler may destroy nodes whose
    // listeners come later in the list.
    for (ListenerBase* l : listeners) owners.emplace_back(l->owner());
    for (size_t i = 0; i < listeners.size(); ++i) {
        auto* key = static_cast<KeyListener*>(listeners[i]);
        if (!stillThere(key, owners[i]) || !key->isEnabled()) continue;
        auto& fn = pressed ? key->onKeyPressed : key->onKeyReleased;
        if (fn) fn(keyCode);
        if (!enabled_ || key->swallowKeys) break;  // a handler switched input off, or took the key
    }
}

}  // namespace eng
