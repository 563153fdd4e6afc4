#pragma once
// The wait window: a borderless "Please wait..." box over the main window while a long command
// holds the user-interface thread or runs in the background.
//
// Use: make it when the long work begins and destroy it when the work ends. The constructor
// returns only once the window is on the screen and painted, so a command may go straight into
// work that keeps the user-interface thread busy. A command that ends in the same handler keeps
// it as a local object; one that ends in a later handler (the scan) holds it in a
// std::unique_ptr and resets that at the end. Work that runs in the background and can be
// stopped (the scan) also shows a live count beneath the text and a Cancel button, which Esc
// presses too.
#include <QPointer>
#include <QShortcut>
#include <QWidget>

#include <functional>

class QFrame;
class QLabel;
class QPushButton;
class QTimer;

namespace quavette {

class TWaitDlg final : public QWidget {
    Q_OBJECT
public:
    // owner: the main window. The box stays above it, is centred on it and never takes the
    // focus from it, so the main window stays usable behind it.
    //
    // input: whether the user's input reaches the program's windows while the box is up. A
    // command that goes on in later turns of the event loop blocks it, so that no second
    // command starts on top of it (and nothing the command works on changes meanwhile): the box
    // is then modal to the whole program, and keys, clicks and shortcuts meant for any window
    // are dropped until it goes (a window that keeps the focus behind a box that never takes
    // it would otherwise still get its shortcuts).
    enum class Input { Passes, Blocked };
    explicit TWaitDlg(QWidget* owner, Input input = Input::Passes);
    // The same box, grown to show `count()` beneath the text (asked a few times a second while
    // the event loop runs) and a Cancel button: its press, or Esc in the owner or the box,
    // calls `cancel` once and disables the button.
    TWaitDlg(QWidget* owner, std::function<QString()> count, std::function<void()> cancel);
    ~TWaitDlg() override;

    QFrame* Bevel1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* CountLabel = nullptr;        // only with a count
    QPushButton* CancelButton = nullptr; // only with a count

    // How often the count is brought up to date.
    static constexpr int kCountIntervalMs = 250;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build(QWidget* owner, Input input = Input::Passes);
    void updateCount();
    void cancelNow();
    void paintNow();

    std::function<QString()> count_;
    std::function<void()> cancel_;
    QTimer* countTimer_ = nullptr;
    // Lives on the owner's window, which keeps the focus while the box is up.
    QPointer<QShortcut> escape_;
    // The owner's state when the box came, given back when it goes.
    bool ownerWasActive_ = false;
    QPointer<QWidget> focusBefore_;
};

}  // namespace quavette
