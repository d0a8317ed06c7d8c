#pragma once
// The item-panel decoration mechanism of the five decoration scenes (bat painting, ground
// decoration, salad, dress-up, trophy decoration), written once and configured by each scene.
//
// A scene builds its own subject: the background, the stacked target pictures (one per category),
// the item panel and the fixed category buttons, in the order its drawing needs. It hands them to a
// DecorationPanel together with a constant table (categories, list geometry, how categories change,
// how fly-in copies and closed touches behave) and a few hooks for what only it does. The panel
// then builds one scroll list of thumbnails per category (and, where the scene has one, the column
// of category buttons), and the scene forwards its touches:
//
//   began:  decoration_->tapCategoryButtons(touch);   decoration_->beginTouch(touch);
//   ended:  if (decoration_->endTouch(touch)) decoration_->tapList(touch) || decoration_->tapColumn(touch);
//
// Scenes whose categories follow one another, without buttons, move on with nextStep().
//
// Everything is in world points of the running scene as the touch listener delivers them; the panel
// converts into the space of each node it tests. A tap is a touch that ends less than 10 scene-layer
// points from where it began; longer moves belong to the scroll lists, which scroll themselves.
//
// The panel is an invisible node on the scene layer, so its timers (the item effect, the voice gate,
// reopening the event dispatcher) die with the scene. Categories are counted from 0 here and from 1
// in file names and tags.

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/core/node.h"

namespace eng {
class ParticleSystem;
class RenderTarget;
class ScrollView;
class Sprite;
}  // namespace eng
class helper_class;

// How a pick reaches the subject: the target picture changes at once, or a growing copy of the
// item flies to it first and the picture changes when it lands.
enum class DecorationApply { Instant, FlyIn };
// What a pick does to the subject: the item replaces the category's one picture, or it is added
// at the next free place of the category's slots (toppings laid one after another).
enum class DecorationUse { Apply, Add };
enum class DecorationDirection { Vertical, Horizontal };
// How a scene keeps taps out while something moves: its own touch gate (its listener only) or the
// engine's event dispatcher (every listener, the back key and the settings panel too).
enum class DecorationClosing { TouchGate, Dispatcher };
// The celebration of one pick: the hint layer's step particles, or the scene's own sparkle system.
enum class DecorationSparkles { HintParticles, SparkleSystem };

struct DecorationCategory {
    // Picture patterns: two %d take (category number, item), one %d takes the item alone.
    const char* thumbnails{};
    const char* targets{};
    int count{};
    DecorationApply apply = DecorationApply::Instant;
    eng::Vec2 sparklePoint{};  // play-layer point of the pick's particles
    // Added items take the category's slots in turn.
    DecorationUse use = DecorationUse::Apply;
};

struct DecorationLists {
    eng::Size view{};
    DecorationDirection direction = DecorationDirection::Vertical;
    eng::Vec2 hidden{}, shown{};
    bool scrolls = true;    // false: the lists take no touches
    bool showFirst = true;  // list 1 stands shown from the start
    // Where a list goes once it has been shown, if not back to `hidden`.
    std::optional<eng::Vec2> leftAt{};
};

// What a category change does to the lists and buttons.
struct DecorationSwitch {
    bool reselectCurrent = false;     // the current category's button works too (its list goes out and back)
    bool resetAllButtons = false;     // every button stops and takes scale 1 (else only the old one stops)
    float outSeconds = 0.4f;          // the shown list leaves to its hidden place
    float scrollToTopSeconds = 1.0f;  // the new list scrolls back to its top (0: it keeps its offset)
    float inDelay = 0.2f;
    float inSeconds = 0.4f;         // then the new list comes to the shown place
    bool listTouchFollows = false;  // only the shown list takes touches
    float closeSeconds = 0.6f;      // taps are kept out this long
};

struct DecorationFlyIn {
    int z = 100;        // the copy's z on the play layer
    float globalZ = 0;  // 0: none
    float closeSeconds = 0.5f;
};

// A column of category buttons in a vertical scroll view (the ground and dress-up scenes).
struct DecorationColumn {
    const char* buttons{};  // one %d: the category number
    float x{};
    float viewHeight{};
    bool scrolls = true;
};

struct DecorationTable {
    std::span<const DecorationCategory> categories{};
    DecorationLists lists{};
    DecorationSwitch change{};
    DecorationFlyIn flyIn{};
    DecorationClosing closing = DecorationClosing::TouchGate;
    DecorationSparkles sparkles = DecorationSparkles::HintParticles;
    bool pulseAtStart = true;  // the button of category 1 pulses from the start
};

// The scene's nodes the mechanism works on (owned by the scene's tree).
struct DecorationNodes {
    eng::Node* sceneLayer = nullptr;      // taps are measured in its points
    eng::Node* playLayer = nullptr;       // fly-in copies and the sparkle system go here
    eng::Node* listParent = nullptr;      // the item panel (or the play layer)
    std::vector<eng::Sprite*> targets{};  // one per category
    std::vector<eng::Node*> buttons{};    // fixed category buttons, or empty (a column is built)
    helper_class* hints = nullptr;        // step particles of the hint layer
    eng::Node* marker = nullptr;          // completion marker: carries the opacity mark once complete
    // Per category that adds its items: the places they fill, in order.
    std::vector<std::vector<eng::Sprite*>> slots{};
};

// What only the scene does. Every hook may be left empty.
struct DecorationHooks {
    std::function<void(float)> setToucheOff{};                           // the scene's touch gate
    std::function<void(int category, int item)> onPick{};                // before the item's picture is named
    std::function<std::string(int category, int item)> targetPicture{};  // instead of the pattern
    std::function<eng::Sprite*(int category)> target{};                  // instead of the category's target
    std::function<void(int category)> afterItem{};            // exclusive layers, dependent pictures
    std::function<void(int category)> afterCategoryChange{};  // panel swaps
    std::function<bool()> isComplete{};                       // instead of "every category done"
    std::function<void()> onComplete{};                       // the scene's completion protocol
};

// The picture of a pattern: two %d take (k, n), one takes n, none is the name itself.
std::string decorationPicture(const char* pattern, int k, int n);

class DecorationPanel : public eng::Node {
  public:
    DecorationPanel(const DecorationTable& table, DecorationNodes nodes, DecorationHooks hooks);
    ~DecorationPanel() override;
    static std::unique_ptr<DecorationPanel> create(const DecorationTable& table, DecorationNodes nodes,
                                                   DecorationHooks hooks);
    const char* className() const override { return "DecorationPanel"; }

    // Builds the column of category buttons into `parent` (a category panel or the scene layer);
    // the scene places it and slides it in.
    eng::ScrollView* buildColumn(const DecorationColumn& column, eng::Node* parent, int z = 0);
    // Scrolls the column in `seconds` (0: at once) just far enough that the category's button
    // stands whole in view, for a column taller than its view.
    void showInColumn(int category, float seconds);

    // ---- Touches (world points) ----
    void beginTouch(eng::Vec2 world);
    // True when the touch whose beginning was accepted ends as a tap. A touch whose beginning the
    // scene refused (start lock, rate-us popup) never counts.
    bool endTouch(eng::Vec2 worldEnd);
    // The fixed buttons: a hit changes the category. True when a button took the tap.
    bool tapCategoryButtons(eng::Vec2 world);
    // The shown list: true when the tap lies in its rectangle (whether or not it picked an item).
    bool tapList(eng::Vec2 world);
    // The category column: true when the tap lies in its rectangle.
    bool tapColumn(eng::Vec2 world);

    // ---- The mechanism's steps ----
    void selectCategory(int category);
    // The next category's list takes the shown place at once, without the change's animation,
    // sound or closed touches (scenes whose categories follow one another). False at the last one.
    bool nextStep();
    void applyPick(int item, eng::Vec2 world);
    void itemMoveEffect();
    void randomSound();
    void setSoundFlag();
    void Parti_Pos(eng::Vec2 point);
    void set_touch_off();
    void set_touch_on();
    // Keeps taps out for `seconds`, the scene's way.
    void closeTouches(float seconds);
    // Draws what `drawSubject` draws into a transparent picture of the visible size and saves it
    // under `fileName` in the writable folder. `hide` nodes are hidden while drawing.
    void take_photo(const std::string& fileName, const std::vector<eng::Node*>& hide,
                    const std::function<void(eng::RenderTarget&)>& drawSubject);

    // ---- State ----
    int categoryCount() const { return static_cast<int>(table_.categories.size()); }
    int currentCategory() const { return current_; }
    // Changes the category without moving anything (scenes that place their lists themselves).
    void setCurrentCategory(int category) {
        if (category >= 0 && category < categoryCount()) current_ = category;
    }
    int chosenItem() const { return chosen_; }
    void setChosenItem(int item) { chosen_ = item; }
    bool isDone(int category) const { return done_[category]; }
    bool allDone() const;
    int filledSlots(int category) const { return filled_[category]; }
    int slotCount(int category) const;
    bool voiceGate() const { return voiceGate_; }
    eng::ScrollView* list(int category) const { return lists_[category]; }
    eng::ScrollView* shownList() const { return lists_[current_]; }
    eng::Sprite* thumbnail(int category, int item) const { return thumbs_[category][item - 1]; }
    eng::ScrollView* column() const { return column_; }
    eng::Node* button(int category) const { return buttons_[category]; }
    eng::ParticleSystem* sparkleSystem() const { return sparkle_; }
    eng::Sprite* targetOf(int category) const;

    void onExit() override;
    void dumpExtra(nlohmann::json& j) const override;

    static constexpr float kTapDistance = 10.0f;  // scene-layer points
    static constexpr float kVoiceGap = 5.0f;      // seconds between two voice lines
    static constexpr float kFlySeconds = 0.5f;
    static constexpr float kPressSeconds = 0.2f;
    static constexpr float kPulseSeconds = 0.2f;
    static constexpr int kVoiceLines = 6;
    // The name of a fly-in copy while it is on the play layer.
    static constexpr const char* kFlyInCopyName = "flyInCopy";

  private:
    void buildLists();
    void pulse(eng::Node* button);
    void flyIn(int item, eng::Vec2 world);
    void checkCompletion();
    eng::Vec2 scenePoint(eng::Vec2 world) const;
    eng::Vec2 topOffset(const eng::ScrollView* list) const;
    std::string targetPicture(int category, int item) const;
    // Where the current pick lands: the category's target, or the slot that pick took.
    eng::Sprite* pickedTarget(int category) const;
    eng::Vec2 leftPlace() const { return table_.lists.leftAt.value_or(table_.lists.hidden); }

    DecorationTable table_;
    DecorationNodes nodes_;
    DecorationHooks hooks_;
    std::vector<eng::ScrollView*> lists_;
    std::vector<std::vector<eng::Sprite*>> thumbs_;
    std::vector<eng::Node*> buttons_;
    std::vector<eng::Vec2> restScales_;  // each button's scale when it is not pulsing
    std::vector<int> filled_;            // slots taken per category
    int slot_ = -1;                      // the slot the last pick of an adding category took
    std::vector<bool> done_;
    eng::ScrollView* column_ = nullptr;
    eng::ParticleSystem* sparkle_ = nullptr;
    int current_ = 0;
    int chosen_ = 0;
    bool voiceGate_ = false;
    bool dispatcherClosed_ = false;
    eng::Vec2 begin_;
    bool touchArmed_ = false;
};
