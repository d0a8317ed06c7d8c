/*
 * Builds the host's dialogs from pictures and turns a touch or the back key into an answer. The
 * public show functions lead to one private show, which returns a dialog of the same kind if one
 * is up, or builds a new one: backdrop, panel, then the parts of its kind. The builders fill yes_
 * and no_ with the buttons that kind has, and touchBegan tests those. A yes on the leaving dialog
 * goes on to leaveGame.
 */
#include "host/host_dialogs.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/stage.h"
#include "engine/gfx/pictures.h"
#include "engine/gfx/sprite.h"
#include "engine/store/store.h"

namespace {
constexpr const char* kPanel = "Dialog_Panel.png";
constexpr const char* kYes = "Dialog_Yes.png";
constexpr const char* kNo = "Dialog_No.png";
constexpr const char* kLeaveSign = "Dialog_Leave.png";
constexpr const char* kFrame = "Dialog_Photo_Frame.png";
constexpr const char* kSignalBar = "Dialog_Signal_Bar.png";
constexpr const char* kStrike = "Dialog_Strike.png";

// Offsets from the panel's centre, design points.
constexpr eng::Vec2 kLeaveSignAt{0, 90};
constexpr eng::Vec2 kStayAt{-120, -140};
constexpr eng::Vec2 kLeaveAt{120, -140};
constexpr eng::Vec2 kFrameAt{0, 30};
constexpr eng::Size kPhotoRoom{250, 390};  // inside the frame
constexpr eng::Vec2 kPictureTickAt{130, -170};
// With a step of 56 the four bars stand at -84, -28, 28 and 84, evenly about the panel's centre.
// Changing the count or the step means moving this start too.
constexpr float kSignalBarsFrom = -84;  // x of the first bar; each next one stands a bar further
constexpr float kSignalBarStep = 56;
constexpr float kSignalBarsFoot = -40;
constexpr int kSignalBars = 4;  // growing a quarter of the tallest each
constexpr eng::Vec2 kStrikeAt{0, 60};
constexpr float kStrikeTurn = 45;
constexpr eng::Vec2 kNoConnectionTickAt{0, -160};

struct KindInfo {
    HostDialog::Kind kind;
    const char* className;
};
// Both picture kinds share one class name, so a name alone does not tell a saved picture from an
// unsaved one; up() compares the kind as well.
constexpr KindInfo kKinds[] = {
    {HostDialog::Kind::Leave, "LeaveDialog"},
    {HostDialog::Kind::PictureSaved, "PictureDialog"},
    {HostDialog::Kind::PictureNotSaved, "PictureDialog"},
    {HostDialog::Kind::NoConnection, "NoConnectionDialog"},
};

const char* classNameOf(HostDialog::Kind kind) {
    for (const KindInfo& k : kKinds)
        if (k.kind == kind) return k.className;
    return "HostDialog";
}

}  // namespace

void leaveGame() {
    // Flushing comes before the quit request so that the state is written while the game still
    // runs. A failed write is only logged: the player can still leave.
    if (!eng::Store::shared().flush())
        eng::log::warn("leaving: the saved state could not be written at once");
    eng::Stage::shared().requestQuit();
}

HostDialog::HostDialog(Kind kind) : kind_(kind) {}

const char* HostDialog::className() const {
    return classNameOf(kind_);
}

HostDialog* HostDialog::up(Kind kind) {
    // The cast relies on these class names belonging to HostDialog objects alone; another overlay
    // using one of them would be cast wrongly. With a saved picture's dialog found, asking for
    // PictureNotSaved gives null.
    auto* dialog = static_cast<HostDialog*>(OverlayDialog::find(classNameOf(kind)));
    return dialog && dialog->kind() == kind ? dialog : nullptr;
}

HostDialog* HostDialog::showLeave() {
    return show(Kind::Leave);
}

HostDialog* HostDialog::showPicture(const std::string& path, bool saved) {
    return show(saved ? Kind::PictureSaved : Kind::PictureNotSaved, path);
}

HostDialog* HostDialog::showNoConnection() {
    return show(Kind::NoConnection);
}

HostDialog* HostDialog::show(Kind kind, const std::string& path) {
    // The dialog that is up comes back unchanged, so for a picture kind the new path is not used
    // and the first picture stays.
    if (HostDialog* already = up(kind)) return already;
    auto dialog = std::make_unique<HostDialog>(kind);
    dialog->addBackdrop();
    eng::Node* panel = dialog->addPanel(kPanel);
    switch (kind) {
        case Kind::Leave:
            dialog->buildLeave(panel);
            break;
        case Kind::PictureSaved:
        case Kind::PictureNotSaved:
            dialog->buildPicture(panel, path);
            break;
        case Kind::NoConnection:
            dialog->buildNoConnection(panel);
            break;
    }
    return OverlayDialog::show(std::move(dialog), kZ);
}

void HostDialog::buildLeave(eng::Node* panel) {
    addToPanel(panel, kLeaveSign, kLeaveSignAt);
    no_ = addToPanel(panel, kNo, kStayAt);
    yes_ = addToPanel(panel, kYes, kLeaveAt);
}

// The picture as it was shared, fitted into its frame, and the tick (or cross) on its corner.
void HostDialog::buildPicture(eng::Node* panel, const std::string& path) {
    eng::Node* frame = addToPanel(panel, kFrame, kFrameAt);
    // Without a path the frame stays empty and picture_ stays null; the button below is still
    // added, so the dialog can be closed.
    if (!path.empty()) {
        auto photo = eng::Sprite::createWithPicture(eng::Pictures::get(path));
        const eng::Size size = photo->contentSize();
        // Guards the divisions below against a picture without a size.
        if (size.width > 0 && size.height > 0) {
            // The smaller ratio keeps the proportions and fits both sides. A 720 by 1280 picture
            // has ratios of about 0.347 and 0.305, so it is drawn at about 219 by 390. Pictures
            // smaller than the room are enlarged.
            photo->setScale(std::min(kPhotoRoom.width / size.width, kPhotoRoom.height / size.height));
        }
        const eng::Size f = frame->contentSize();
        // The photo becomes a child of the frame, so its position counts from the frame's own
        // corner and half the frame's size centres it.
        photo->setPosition(f.width / 2, f.height / 2);
        picture_ = frame->addChild(std::move(photo));
    }
    if (kind_ == Kind::PictureSaved) {
        yes_ = addToPanel(panel, kYes, kPictureTickAt);
    } else {
        no_ = addToPanel(panel, kNo, kPictureTickAt);
    }
}

// Signal bars growing to the right, struck through.
void HostDialog::buildNoConnection(eng::Node* panel) {
    const eng::Size p = panel->contentSize();
    for (int k = 0; k < kSignalBars; ++k) {
        auto bar = eng::Sprite::create(kSignalBar);
        // Anchored at the middle of its foot, a bar shrinks towards the common base line when
        // scaled, not towards its own centre. The scales are 0.25, 0.5, 0.75 and 1.
        bar->setAnchorPoint({0.5f, 0});
        bar->setScaleY(static_cast<float>(k + 1) / kSignalBars);
        bar->setPosition(p.width / 2 + kSignalBarsFrom + k * kSignalBarStep, p.height / 2 + kSignalBarsFoot);
        panel->addChild(std::move(bar));
    }
    addToPanel(panel, kStrike, kStrikeAt)->setRotation(kStrikeTurn);
    yes_ = addToPanel(panel, kYes, kNoConnectionTickAt);
}

// A touch that hits neither button does nothing, so the dialog stays up until it is answered or
// back is pressed.
void HostDialog::touchBegan(const eng::Touch& touch) {
    if (hits(yes_, touch.location)) {
        press(yes_);
        answer(true);
    } else if (hits(no_, touch.location)) {
        press(no_);
        answer(false);
    }
}

// Back never leaves the game: on the leaving dialog it stays, elsewhere it closes.
void HostDialog::onBack() {
    if (kind_ == Kind::Leave) {
        answer(false);
    } else {
        close("back");
    }
}

void HostDialog::answer(bool yes) {
    close(yes ? "yes" : "no");
    // The tick also closes the picture and no-connection dialogs, so the kind must be checked
    // before the game is ended.
    if (yes && kind_ == Kind::Leave) leaveGame();
}
