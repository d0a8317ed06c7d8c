// Level 9's fixed numbers: the choice of a cricketer and the shaving scene's places, tools and
// timings, in design points and seconds. The tests play the level from these same tables.
#pragma once

#include <array>

#include "engine/core/geometry.h"

namespace shaving {

using eng::Rect;
using eng::Vec2;

constexpr int kLevel = 9;
constexpr int kCricketers = 3;
constexpr float kStartLock = 1.0f;
constexpr int kEnabled = 255;
constexpr int kDisabled = 150;

// ---- Choice of a cricketer ----------------------------------------------------------------------

constexpr const char* kChoiceBackground = "SC_bg.png";
constexpr const char* kChoiceCricketer = "SC_Char_%d.png";
constexpr Vec2 kCricketerPlace{320, 568};
constexpr Vec2 kChoiceNext{590, 662};
constexpr Vec2 kChoicePrevious{50, 662};
// A tap anywhere over the shown cricketer picks him.
constexpr Rect kPickBox{145, 0, 339, 800};
constexpr float kPickGate = 0.5f;
constexpr float kHandOverDelay = 0.5f;

// ---- The shaving scene --------------------------------------------------------------------------

// The steps of the shave; each names what the player does in it.
enum class Step {
    Trim = 1,     // tool 1 rubs the beard away
    Foam,         // tool 2 rubs the foam on
    Razor,        // tool 3 shaves the foam off
    Hairs,        // tool 4 picks three stray hairs
    Bandages,     // tool 5 covers three cuts
    BandagesOff,  // the bandages are tapped off
    Lotion,       // tool 6 rubs the face mask on, then tool 7 showers it away
    Towel,        // tool 8 wipes fifteen drops
    Looks,        // the side panel offers the finishing looks
};

constexpr const char* kBackground = "Shaving_bg.png";
constexpr const char* kCricketer = "Shaving_Char_%d.png";
constexpr const char* kLookOverlay = "SV_Use_%d_%d.png";
constexpr const char* kLayerPicture = "Shaving_Char_%d_Beard_%d.png";
constexpr const char* kCut = "SV_Bandage_Cut.png";
constexpr const char* kBandage = "SV_Bandage_ani_1.png";
constexpr std::array<const char*, 3> kBandageFrames{"SV_Bandage_ani_1.png", "SV_Bandage_ani_2.png",
                                                    "SV_Bandage_ani_3.png"};
constexpr const char* kHair = "SV_Char_Hair_%d.png";
constexpr const char* kDot = "DOT.png";
constexpr const char* kDrop = "SV_Char_Drop.png";
constexpr const char* kToolPanel = "Shaving_Panel_Main.png";
constexpr const char* kToolIcon = "Shaving_Panel_Obj_%d.png";
constexpr const char* kBandageIcon = "Shaving_Panel_Obj_5_2.png";
constexpr const char* kToolInHand = "Shaving_Use_Obj_%d.png";
constexpr const char* kTweezersShut = "Shaving_Use_Obj_4_1.png";
constexpr const char* kTweezersOpen = "Shaving_Use_Obj_4.png";
constexpr const char* kNextPicture = "setting_Next.png";
constexpr const char* kPreviousPicture = "setting_Previous.png";
constexpr const char* kSpray = "shower.plist";
constexpr const char* kSidePanel = "Shaving_Side_panel.png";
constexpr const char* kLookItem = "SV_panel_1_%d.png";
constexpr const char* kTapSound = "tap button.mp3";
constexpr const char* kBandageOffSound = "Beardtool5.mp3";

constexpr Vec2 kFace{320, 568};
constexpr Vec2 kPageNext{602, 245};
constexpr Vec2 kPagePrevious{37, 245};
constexpr float kPageButtonScale = 0.8f;
constexpr float kPageTurn = 0.25f;
constexpr float kPageGate = 0.5f;

constexpr float kCheckpointScale = 0.6f;
constexpr float kBrushScale = 0.85f;
constexpr Vec2 kBrushPlace{100, 100000};
constexpr float kProbeScale = 0.8f;

// z orders inside the play layer (global z where marked).
constexpr int kZHints = 101;
constexpr int kZOverlay = 10;
constexpr float kGlobalZCheckpoint = 500;
constexpr int kZDrop = 9;
constexpr int kZPanel = 5;
constexpr int kZInHand = 10;
constexpr float kGlobalZProbe = 1000;
constexpr int kZSpray = 9;
constexpr int kZBrush = -500;
constexpr int kZErasable = 4;
constexpr int kZSidePanel = 10;
// Layer pictures 2 and 4 come in below the erasable layer.
constexpr int kZLayerPictureBelow = 1;

struct PlayerPlaces {
    std::array<Vec2, 3> cuts;
    std::array<Vec2, 3> bandages;
    std::array<Vec2, 3> hairs;
};

constexpr std::array<PlayerPlaces, kCricketers> kPlayerPlaces{{
    {.cuts = {{{231, 552}, {383, 584}, {385, 516}}},
     .bandages = {{{233, 538}, {381, 569}, {385, 507}}},
     .hairs = {{{262, 583}, {263, 505}, {410, 565}}}},
    {.cuts = {{{218, 579}, {387, 585}, {366, 500}}},
     .bandages = {{{220, 570}, {384, 570}, {369, 487}}},
     .hairs = {{{259, 597}, {270, 499}, {404, 537}}}},
    {.cuts = {{{228, 558}, {388, 610}, {381, 526}}},
     .bandages = {{{229, 546}, {386, 594}, {379, 510}}},
     .hairs = {{{263, 609}, {259, 512}, {341, 496}}}},
}};

// Spread over the whole face, so that a rubbing step ends only once most of it was rubbed.
constexpr std::array<Vec2, 25> kCheckpoints{{
    {204, 580}, {213, 549}, {226, 517}, {246, 491}, {268, 466}, {300, 452}, {336, 452},
    {366, 466}, {389, 488}, {410, 509}, {424, 537}, {433, 566}, {403, 565}, {392, 538},
    {370, 512}, {346, 495}, {314, 485}, {281, 492}, {257, 522}, {242, 554}, {273, 554},
    {311, 556}, {349, 554}, {373, 548}, {293, 557},
}};
// More than this many wiped checkpoints end a rubbing step.
constexpr int kCheckpointsToWipe = 22;

constexpr std::array<Vec2, 15> kDrops{{
    {221, 709},
    {259, 736},
    {312, 719},
    {363, 734},
    {410, 711},
    {218, 609},
    {258, 585},
    {223, 557},
    {255, 526},
    {235, 508},
    {376, 596},
    {412, 574},
    {386, 540},
    {377, 491},
    {312, 470},
}};
// Each drop wobbles: to (base + spread r, base + spread r) and back, each way in time + spread r.
constexpr float kWobbleBase = 0.7f;
constexpr float kWobbleTime = 0.8f;
constexpr float kWobbleSpread = 0.2f;

constexpr int kTools = 8;
constexpr int kToolsPerPage = 4;
constexpr std::array<Vec2, kTools> kToolIcons{{
    {80, 116},
    {223, 132},
    {357, 120},
    {537, 111},  // page 1
    {86, 117},
    {241, 122},
    {401, 117},
    {569, 121},  // page 2
}};

enum class ToolKind { Erase, Hairs, Bandages, Shower, Towel };

struct Tool {
    ToolKind kind;
    Vec2 offset;  // of the stamps and the probe from the finger
    float probeScale = 0;
    const char* sound = nullptr;  // while moving
    float soundGap = 0;
    Step step;  // the step in which the tool works
};

constexpr std::array<Tool, kTools> kToolTable{{
    {.kind = ToolKind::Erase,
     .offset = {0, 130},
     .probeScale = 0.25f,
     .sound = "Beardtool1.mp3",
     .soundGap = 1.5f,
     .step = Step::Trim},
    {.kind = ToolKind::Erase,
     .offset = {-35, 110},
     .probeScale = 0.25f,
     .sound = "Beardtool2.mp3",
     .soundGap = 1.5f,
     .step = Step::Foam},
    {.kind = ToolKind::Erase,
     .offset = {0, 120},
     .probeScale = 0.25f,
     .sound = "Beardtool3.mp3",
     .soundGap = 1.5f,
     .step = Step::Razor},
    {.kind = ToolKind::Hairs, .offset = {-45, 130}, .probeScale = 0.2f, .step = Step::Hairs},
    {.kind = ToolKind::Bandages, .offset = {0, 0}, .step = Step::Bandages},
    {.kind = ToolKind::Erase,
     .offset = {0, 120},
     .probeScale = 0.25f,
     .sound = "Beardtool6.mp3",
     .soundGap = 1.5f,
     .step = Step::Lotion},
    {.kind = ToolKind::Shower,
     .offset = {-100, 120},
     .probeScale = 0.2f,
     .sound = "Shower.mp3",
     .soundGap = 2.0f,
     .step = Step::Lotion},
    {.kind = ToolKind::Towel,
     .offset = {0, 75},
     .probeScale = 0.2f,
     .sound = "towel.mp3",
     .soundGap = 0.5f,
     .step = Step::Towel},
}};
constexpr Vec2 kSprayOffset{-60, 120};
// A dragged tool sits this far above the finger.
constexpr Vec2 kDragLift{0, 50};
// Moves this short or shorter rub nothing.
constexpr float kMinStroke = 2;

// Picking a hair: the hair drops off the face and the tweezers stay shut for a moment.
constexpr float kHairGap = 0.3f;
constexpr float kHairFall = 1.0f;
constexpr float kHairFallY = -250;
// A bandage lands when the tool comes this close to a cut, in x and in y.
constexpr float kBandageReach = 20;
constexpr float kBandageFrame = 0.15f;
constexpr float kBandageSparkle = 0.45f;
constexpr float kBandageGate = 0.5f;
constexpr float kBandagesOffWait = 0.5f;

// The shower rinses the face mask off the face box, a little at a time.
constexpr Rect kShowerFace{218, 455, 200, 300};
constexpr int kRinseStep = 5;

// The side panel with the finishing looks.
constexpr Vec2 kSidePanelOut{-300, 730};
constexpr Vec2 kSidePanelIn{88, 730};
constexpr float kSidePanelWait = 0.5f;
constexpr float kSidePanelSlide = 0.75f;
constexpr float kLooksGate = 1.25f;
// A touch that ends less than this far from where it began is a tap on the look list.
constexpr float kTapSlop = 10;
constexpr int kLooks = 8;
constexpr float kLookX = 60;
constexpr float kLookGap = 40;
constexpr float kLookViewWidth = 150;
constexpr float kLookViewHeight = 510;
constexpr Vec2 kLookListFirst{-300, 30};
constexpr Vec2 kLookListPlace{14, 58};
// The settings panel opens this long after the first look.
constexpr float kPanelDelay = 1.0f;

}  // namespace shaving
