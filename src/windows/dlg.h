#pragma once
// The name window ("Specify name"): gives the playlist the folder window just wrote a title and
// a side. It proposes a title from the folder's path, the user edits it and presses the Left
// or the Right button and then OK; the entry is added to that side and stored in set.ini.
#include "program/Program.h"
#include "settings/Appearance.h"

#include <QWidget>
#include <memory>
#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace quavette {

class Tbot : public QWidget, private QuietListener {
    Q_OBJECT
public:
    // Shows the entry's rules (the folder a folder window just wrote a playlist for), and shows
    // itself at once. `program` must outlive the window.
    Tbot(QWidget* owner, Program& program, std::unique_ptr<NameEntry> entry);
    ~Tbot() override;

    // Controls, under the names the rest of the program knows them by.
    QLabel* StaticText1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QToolButton* SpeedButton1 = nullptr;  // Left side
    QPushButton* BitBtn1 = nullptr;       // OK
    QToolButton* SpeedButton2 = nullptr;  // Right side

    // The side this window's user chose, if any.
    bool LeftChosen() const { return entry_->Chosen() == Side::Left; }
    bool RightChosen() const { return entry_->Chosen() == Side::Right; }

    // Handlers.
    void FormCreate();
    void FormPaint();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void BitBtn1Click();
    void FormClose();

    // The folder this window makes an entry for.
    const std::string& Folder() const { return entry_->Folder(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void chooseSide(Side side);
    std::string typedTitle() const;
    void PreferencesChanged() override { update(); }

    Program& program_;
    std::unique_ptr<NameEntry> entry_;
    std::optional<StoredFont> appliedFont_;
    std::int32_t appliedBack_ = 0;
};

}  // namespace quavette
