/*
 * Flattens a node tree into paint order, resolving world transform, opacity and clip index on the
 * way down. One depth-first walk fills the lists; a nonzero global z met on the way then has the
 * draw items re-sorted.
 */
#include "engine/gfx/draw_list.h"

#include <algorithm>

#include "engine/core/node.h"

namespace eng {
namespace {

struct Walker {
    std::vector<DrawItem>& out;
    std::vector<ClipRegion>* clips;
    bool includeHidden;
    bool anyGlobalZ = false;

    void visit(Node& n, const Affine& parentWorld, float parentOpacity, int clip) {
        if (!n.isVisible() && !includeHidden) return;
        // The loops below split the children at the first local z that is not negative, so they
        // need this order.
        n.sortChildren();
        Affine world = parentWorld * n.nodeToParentTransform();
        float opacity = parentOpacity * (n.opacity() / 255.0f);
        if (n.globalZOrder() != 0) anyGlobalZ = true;
        int childClip = clip;
        Rect local;
        if (clips && n.clipsChildren(&local)) {
            // Each region keeps the index of the one around it, -1 ending the chain; the clipping
            // node itself stays under the outer clip.
            clips->push_back({world, local, clip});
            childClip = static_cast<int>(clips->size()) - 1;
        }
        auto& kids = n.children();
        size_t i = 0;
        for (; i < kids.size() && kids[i]->localZOrder() < 0; ++i) visit(*kids[i], world, opacity, childClip);
        out.push_back({&n, world, opacity, clip});
        for (; i < kids.size(); ++i) visit(*kids[i], world, opacity, childClip);
    }
};

}  // namespace

void collectDrawList(Node& root, const Affine& rootToWorld, std::vector<DrawItem>& out,
                     std::vector<ClipRegion>* clips, bool includeHidden) {
    out.clear();
    if (clips) clips->clear();
    Walker w{out, clips, includeHidden};
    // The root's own transform relative to `rootToWorld`'s space.
    Affine parent = rootToWorld;
    w.visit(root, parent, 1.0f, -1);
    if (w.anyGlobalZ) {
        // Stable, so nodes of equal global z keep their tree order.
        std::stable_sort(out.begin(), out.end(), [](const DrawItem& a, const DrawItem& b) {
            return a.node->globalZOrder() < b.node->globalZOrder();
        });
    }
}

}  // namespace eng
