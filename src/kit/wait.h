#pragma once
// The wait window: a borderless "Please wait..." box over the main window while a long command
// holds the user-interface thread or runs in the background.
//
// Use: make it when the long work begins and destroy it when the work ends. The constructor
// returns only once the window is on the screen and painted, so a command may go straight into
// work that keeps the user-interface thread busy. A command that ends in the same handler keeps
// it as a local object; one that ends in a later handler (the scan) holds it in a
// std::unique_ptr and resets that at the end.
#include <QWidget>

class QFrame;
class QLabel;

namespace quavette {

class TWaitDlg final : public QWidget {
    Q_OBJECT
public:
    // owner: the main window. The box stays above it, is centred on it and never takes the
    // focus from it, so the main window stays usable behind it.
    explicit TWaitDlg(QWidget* owner);
    ~TWaitDlg() override;

    QFrame* Bevel1 = nullptr;
    QLabel* Label1 = nullptr;

private:
    void paintNow();
};

}  // namespace quavette
