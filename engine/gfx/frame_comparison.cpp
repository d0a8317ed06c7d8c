#include "engine/gfx/frame_comparison.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include "engine/core/node.h"

namespace eng {
namespace {

// Which members of `order` make its longest rising run (not necessarily one after the other).
std::vector<bool> longestRising(const std::vector<size_t>& order) {
    // tailAt[n]: where the lowest-ending rising run of n + 1 members found so far ends; back: the
    // member before each in its run.
    std::vector<size_t> tailAt, back(order.size(), SIZE_MAX);
    for (size_t k = 0; k < order.size(); ++k) {
        auto pos = std::lower_bound(tailAt.begin(), tailAt.end(), order[k],
                                    [&](size_t t, size_t v) { return order[t] < v; });
        size_t len = static_cast<size_t>(pos - tailAt.begin());
        if (len > 0) back[k] = tailAt[len - 1];
        if (pos == tailAt.end())
            tailAt.push_back(k);
        else
            *pos = k;
    }
    std::vector<bool> in(order.size(), false);
    for (size_t k = tailAt.empty() ? SIZE_MAX : tailAt.back(); k != SIZE_MAX; k = back[k]) in[k] = true;
    return in;
}

class Comparison {
  public:
    Comparison(const DrawnFrame& before, DrawnFrame& now, const DrawSurvey& survey,
               const Affine& worldToDevice, TileMask& tiles)
        : before_(before), now_(now), survey_(survey), toDevice_(worldToDevice), tiles_(tiles) {}

    std::vector<bool> run() {
        changed_.assign(now_.entries.size(), true);
        matched_.assign(before_.entries.size(), false);
        where_.reserve(before_.entries.size());
        for (size_t i = 0; i < before_.entries.size(); ++i) where_.emplace(before_.entries[i].node, i);
        for (size_t j = 0; j < now_.entries.size(); ++j) match(j);
        for (size_t i = 0; i < before_.entries.size(); ++i)
            if (!matched_[i]) mark(before_.entries[i], before_);
        markMoved();
        return std::move(changed_);
    }

  private:
    // Entry j of this frame against the same node's entry in the last, if it had one.
    void match(size_t j) {
        Drawn& d = now_.entries[j];
        auto it = where_.find(d.node);
        if (it == where_.end() || matched_[it->second]) {
            mark(d, now_);
            return;
        }
        const Drawn& old = before_.entries[it->second];
        matched_[it->second] = true;
        d.since = old.since;
        if (old.hash != d.hash || old.box != d.box || old.pieces != d.pieces) {
            mark(old, before_);
            mark(d, now_);
            return;
        }
        changed_[j] = old.version != d.version;
        if (changed_[j]) markDrawnInto(old, d);
        order_.push_back(it->second);
        orderNow_.push_back(j);
    }

    // Drawn into since: only where it was drawn into changed, if the node can tell.
    void markDrawnInto(const Drawn& old, const Drawn& d) {
        Rect where;
        if (d.node->changedSince(old.version, where))
            tiles_.mark(meet(pixelsOf(toDevice_ * survey_.itemOf(d).world, where, d.box), d.box));
        else
            mark(d, now_);
    }

    // Entries that kept their look but changed places in the order: the longest run that kept its
    // order needs nothing, every other entry is drawn again where it is.
    void markMoved() {
        std::vector<bool> kept = longestRising(order_);
        for (size_t k = 0; k < order_.size(); ++k) {
            if (kept[k]) continue;
            mark(now_.entries[orderNow_[k]], now_);
            changed_[orderNow_[k]] = true;
        }
    }

    void mark(const Drawn& d, const DrawnFrame& frame) {
        if (d.pieces == 0) {
            tiles_.mark(d.box);
            return;
        }
        for (int p = 0; p < d.pieces; ++p) tiles_.mark(frame.pieces[static_cast<size_t>(d.firstPiece + p)]);
    }

    const DrawnFrame& before_;
    DrawnFrame& now_;
    const DrawSurvey& survey_;
    const Affine& toDevice_;
    TileMask& tiles_;
    std::unordered_map<const Node*, size_t> where_;  // the last frame's entries by node
    std::vector<bool> matched_;                      // of the last frame's entries
    std::vector<bool> changed_;                      // of this frame's entries
    // The entries drawn the same in both frames: their places in the last one and in this one.
    std::vector<size_t> order_, orderNow_;
};

}  // namespace

std::vector<bool> compareFrames(const DrawnFrame& before, DrawnFrame& now, const DrawSurvey& survey,
                                const Affine& worldToDevice, TileMask& tiles) {
    return Comparison(before, now, survey, worldToDevice, tiles).run();
}

}  // namespace eng
