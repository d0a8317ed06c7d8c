// The opacity mark: opacity one below fully opaque, which the eye does not see, records in the
// picture itself that an object is placed or a step is done. A group is complete when all its
// members carry it; on a fixed picture (usually the background) it makes a level's completion
// happen once.
#pragma once

#include <algorithm>
#include <iterator>

#include "engine/core/node.h"

inline constexpr int kDoneMark = 254;
inline constexpr int kNotDone = 255;

inline void markDone(eng::Node* node) {
    node->setOpacity(kDoneMark);
}
inline void clearDone(eng::Node* node) {
    node->setOpacity(kNotDone);
}
inline bool isDone(const eng::Node* node) {
    return node->opacity() == kDoneMark;
}

template <class Group>
bool allDone(const Group& group) {
    return std::all_of(std::begin(group), std::end(group),
                       [](const eng::Node* node) { return isDone(node); });
}
