/*
 * Turns constant rows into sprites and number patterns into picture names; addCentred builds
 * through addPiece, then overrides the position.
 */
#include "common/object_table.h"

#include <cstdio>

#include "common/parking.h"
#include "engine/gfx/sprite.h"

eng::Sprite* addPiece(eng::Node* parent, const Piece& p) {
    auto sprite = eng::Sprite::create(p.picture);
    if (p.name && *p.name) sprite->setName(p.name);
    sprite->setAnchorPoint(p.anchor);
    // Random numbers are drawn only for a parked row, so other rows leave a seeded sequence
    // untouched.
    sprite->setPosition(p.parked ? parkedPoint() : p.place);
    sprite->setOpacity(p.opacity);
    sprite->setVisible(p.visible);
    // A scale of 0.5 with scaleY 0 gives 0.5 on both axes.
    sprite->setScale(p.scale, p.scaleY != 0 ? p.scaleY : p.scale);
    sprite->setRotation(p.rotation);
    sprite->setFlippedX(p.flipX);
    return parent->addChild(std::move(sprite), p.z, p.tag);
}

eng::Sprite* addCentred(eng::Sprite* parent, const Piece& p) {
    eng::Sprite* child = addPiece(parent, p);
    child->setPosition(parent->contentSize().width / 2, parent->contentSize().height / 2);
    return child;
}

std::string numbered(const char* pattern, int n) {
    char name[160];
    // Holds 159 characters at most; snprintf cuts a longer name instead of overrunning the buffer.
    std::snprintf(name, sizeof name, pattern, n);
    return name;
}

std::string numbered(const char* pattern, int n, int m) {
    char name[160];
    std::snprintf(name, sizeof name, pattern, n, m);
    return name;
}

std::string numbered(const char* pattern, int n, int m, int o) {
    char name[160];
    std::snprintf(name, sizeof name, pattern, n, m, o);
    return name;
}
