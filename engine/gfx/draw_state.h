#pragma once
// What a node's own drawing depends on, gathered by the renderer to tell which pixels of the frame
// changed since the frame before: everything the drawing reads besides the node's transform,
// opacity and clip (which the renderer adds itself), and where in node space it can land.

#include <cstdint>
#include <vector>

#include "engine/core/compat.h"
#include "engine/core/geometry.h"

namespace eng {

struct DrawState {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    // The rectangle of node space the drawing stays within (the content rectangle unless the
    // node says otherwise).
    Rect bounds;
    // Instead of one rectangle, several small ones (particles scattered over the screen).
    std::vector<Rect>* pieces = nullptr;
    // For a node whose pixels are drawn into (a render target): their version. When only the
    // version moves, the renderer asks the node where its pixels changed.
    std::uint64_t version = 0;

    void add(std::uint64_t v) {
        hash ^= v + 0x9e3779b97f4a7c15ull + (hash << 6) + (hash >> 2);
        hash *= 0x100000001b3ull;
    }
    void add(const void* p) { add(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p))); }
    void add(float f) { add(static_cast<std::uint64_t>(compat::bitCast<std::uint32_t>(f))); }
    void add(int v) { add(static_cast<std::uint64_t>(static_cast<std::uint32_t>(v))); }
    void add(bool v) { add(static_cast<std::uint64_t>(v ? 1 : 2)); }
    void add(const Affine& m) {
        for (float v : {m.a, m.b, m.c, m.d, m.tx, m.ty}) add(v);
    }
    void add(const Rect& r) {
        for (float v : {r.origin.x, r.origin.y, r.size.width, r.size.height}) add(v);
    }
};

}  // namespace eng
