// Level 1: making the cricket balls. One scene in four parts that replace one another inside it:
// part one (stove, carbon, pouring, pressing, plating), part two (dipping), part three (boiling,
// tracing and cutting the cover, fitting its pieces) and part four (the ball machine, then the
// completion). Each part has its own play layer (tags 6470 to 6473) with its own hint layer.
#pragma once

#include <array>
#include <memory>

#include "engine/core/geometry.h"
#include "engine/core/input.h"
#include "shell/scene_frame.h"

namespace eng {
class ProgressTimer;
}  // namespace eng
namespace ball_maker {
struct StrokeTool;
}  // namespace ball_maker

class Ball_Maker : public SceneFrame {
  public:
    static std::unique_ptr<eng::Scene> createScene() { return wrap<Ball_Maker>(); }
    const char* className() const override { return "Ball_Maker"; }
    bool init();
    void dumpExtra(nlohmann::json& j) const override;

    // Where the player is, in story order.
    enum class Step {
        StoveOff,      // part one: the knob switches the stove on
        Carbon,        // four carbon pieces into the bowl
        GreenBowl,     // the green bowl pours over the tray
        Press,         // two presses, one per row
        PressedBalls,  // eight pressed balls onto the plate
        Dipping,       // part two: eight plate balls into the can
        BoilStoveOff,  // part three: the knob starts the boiling
        Pencil,        // four pencil lines on the leather
        Knife,         // four knife cuts
        CutPieces,     // four cut pieces into the cover
        CoverDone,     // waiting for part four
        Stick,         // part four: the stick into the machine
        Machine,       // the machine runs; nothing answers any more
    };
    // What the finger is carrying.
    enum class Drag { None, Carbon, GreenBowl, PressedBall, PlateBall, CutPiece, Stick };

    Step step() const { return step_; }

    // Builds one part (the parts replace one another).
    void Create_Part_One();
    void Create_Part_Two();
    void Create_Part_Three();
    void Create_Part_Four();
    // The pictures of parts three and four, decoded while the first two are played.
    void prepareLaterParts();
    // Scheduled runs: one pour of the green bowl, one boiled ball to the plate, one ball through
    // the machine.
    void Black_ball_ani();
    void Ball_Three_ani();
    void Move_Ball_Ani();

  protected:
    IdleTarget idleTarget() const override;
    void onExit() override;
    void touchBegan(const eng::Touch& t) override;
    void touchMoved(const eng::Touch& t) override;
    void touchEnded(const eng::Touch& t) override;

  private:
    // ---- part one ----
    void switchOnStove();
    void pickCarbon(int i);
    void dropCarbon(int i);
    void mixtureReady();
    void pickGreenBowl();
    void pourOverTray();
    void pressBalls();
    void takePressedBall(int i, eng::Vec2 p);
    void putBallOnPlate();
    void partOneBegan(eng::Vec2 p, eng::Vec2 inTray);
    void partOneMoved(eng::Vec2 p);
    void partOneEnded();
    // ---- part two ----
    void takePlateBall(int i, eng::Vec2 p);
    void dipBall();
    void partTwoBegan(eng::Vec2 p);
    void partTwoMoved(eng::Vec2 p);
    void partTwoEnded();
    // ---- part three ----
    void switchOnBoiling();
    void leatherReady();
    void drawLine();
    void lineDrawn(int k);
    void cutLine();
    void lineCut(int k);
    void playStroke(eng::Sprite* tool, eng::Sprite* stroke, const ball_maker::StrokeTool& how,
                    void (Ball_Maker::*ended)(int));
    bool strokeEnded(eng::ProgressTimer* mark, eng::Sprite* tool, eng::Sprite* stroke, int k);
    void takeCutPiece(int i, eng::Vec2 p);
    void fitCutPiece(int i);
    void partThreeBegan(eng::Vec2 p);
    void partThreeMoved(eng::Vec2 p);
    void partThreeEnded();
    // ---- part four ----
    void takeStick();
    void stickIntoMachine();
    void ballsFinished();
    void partFourBegan(eng::Vec2 p);
    void partFourMoved(eng::Vec2 p);
    void partFourEnded();

    // The next touch in parts three and four.
    IdleTarget laterIdleTarget() const;
    // A new play layer for a part, with its hint layer; they become the frame's play and hint layer.
    eng::Node* addPartLayer(int tag);
    // The lowest part whose play layer is in the scene (1..4), 0 if none.
    int currentPart() const;
    void finishPart(int tag, float delay, void (Ball_Maker::*next)());
    eng::Sprite* add(eng::Node* parent, const char* picture, eng::Vec2 place, int z = 0);
    // Stops the looping stove or machine sound, if one plays.
    void stopLoop();

    Step step_ = Step::StoveOff;
    Drag drag_ = Drag::None;
    int dragIndex_ = 0;  // which carbon piece or cut piece (1-based)
    int count_ = 0;
    eng::Vec2 startPoint_;
    float columnX_ = 0;
    unsigned effectId_ = 0;  // the looping stove or machine sound; 0 when none plays

    // part one
    struct PartOne {
        eng::Sprite *stove, *flame, *knob, *bowlBack, *bowlFront, *tray, *plateBack, *plateFront;
        eng::Sprite *carrier, *press, *greenBowl, *stream;
        eng::ProgressTimer* liquid;
        std::array<eng::Sprite*, 4> carbon;
        std::array<eng::Sprite*, 8> plateBalls, rawBalls, pressedBalls;
    } one_{};
    // part two
    struct PartTwo {
        eng::Sprite* carrier;
        std::array<eng::Sprite*, 8> plateBalls;
    } two_{};
    // part three
    struct PartThree {
        eng::Sprite *plateBack, *plateFront, *stove, *flame, *knob, *bowlBack, *bowlFront;
        eng::Sprite *leather, *knife, *pencil, *knifeStroke, *lineStroke, *carrier;
        std::array<eng::Sprite*, 8> plateBalls, bowlBalls;
        std::array<eng::ProgressTimer*, 4> cutPieces, lineMarks;
    } three_{};
    // part four
    struct PartFour {
        eng::Sprite *machine, *stick, *machineFront;
        std::array<eng::Sprite*, 4> finishedBalls, rawBalls;
    } four_{};
};
