// The host activity's dialogs, drawn by the game itself above every scene (OverlayDialog), in
// pictures rather than words, so that the desktop window, the headless runner and the browser show
// the same ones:
// - leaving: a leaving sign over a cross (stay) and a tick (leave: the saved state is flushed and
//   the front-end is asked to end the game);
// - a shared picture: the picture in a frame with a tick (it was saved) or a cross (it was not),
//   which closes the dialog;
// - no connection: a crossed-out network sign with a tick that closes the dialog.
// The back key does what the cross does, or the closing tick. A dialog of a kind that is already
// up is not shown twice.
#pragma once

#include <memory>
#include <string>

#include "host/overlay_dialog.h"

class HostDialog : public OverlayDialog {
  public:
    enum class Kind { Leave, PictureSaved, PictureNotSaved, NoConnection };
    static constexpr int kZ = 6000;  // above the rate-us popup, below the grown-ups' gate

    static HostDialog* showLeave();
    static HostDialog* showPicture(const std::string& path, bool saved);
    static HostDialog* showNoConnection();
    // The host dialog of that kind that is up, or null.
    static HostDialog* up(Kind kind);

    // "LeaveDialog", "PictureDialog" or "NoConnectionDialog".
    const char* className() const override;
    Kind kind() const { return kind_; }
    // The tick and the cross (null where the dialog has none).
    eng::Node* yesButton() const { return yes_; }
    eng::Node* noButton() const { return no_; }
    // The shared picture (null in other dialogs, or when there was no file to show).
    eng::Node* picture() const { return picture_; }

    explicit HostDialog(Kind kind);

  protected:
    void touchBegan(const eng::Touch& touch) override;
    void onBack() override;

  private:
    static HostDialog* show(Kind kind, const std::string& path = {});
    void buildLeave(eng::Node* panel);
    void buildPicture(eng::Node* panel, const std::string& path);
    void buildNoConnection(eng::Node* panel);
    void answer(bool yes);

    Kind kind_;
    eng::Node* yes_ = nullptr;
    eng::Node* no_ = nullptr;
    eng::Node* picture_ = nullptr;
};

// What the leaving dialog's tick does: the saved state is flushed, then the front-end is asked to
// end the game at the end of the frame.
void leaveGame();
