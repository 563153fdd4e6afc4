#pragma once
// The name window ("Specify name"): gives the playlist the folder window just wrote a title and
// a side. It proposes a title from the folder's path, the user edits it and presses the Left
// or the Right button and then OK; the entry is added to that side and stored in set.ini.
#include "catalogue/Catalogue.h"
#include "settings/Appearance.h"

#include <QWidget>
#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace quavette {

class EntrySides;

// The title proposed for a folder (full path ending in the separator): the path without its
// trailing separator, cut 11 times after its first separator. For "/music/Album/" that is
// "Album"; a folder more than 11 levels deep keeps its last levels, joined by separators.
std::string ProposedTitle(const std::string& folder);

class Tbot : public QWidget {
    Q_OBJECT
public:
    // Takes NewDir as the folder of the entry to make, and shows itself at once. The entry goes
    // to `sides`, which must outlive the window.
    Tbot(QWidget* owner, EntrySides& sides);

    // Controls, under the names the rest of the program knows them by.
    QLabel* StaticText1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QToolButton* SpeedButton1 = nullptr;  // Left side
    QPushButton* BitBtn1 = nullptr;       // OK
    QToolButton* SpeedButton2 = nullptr;  // Right side

    // The side this window's user chose; at most one becomes true.
    bool LeftChosen = false;
    bool RightChosen = false;

    // Handlers.
    void FormCreate();
    void FormPaint();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void BitBtn1Click();
    void FormClose();

    // The folder this window makes an entry for.
    const std::string& Folder() const { return folder_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void chooseSide(bool left);
    Side chosenSide() const { return LeftChosen ? Side::Left : Side::Right; }
    std::string typedTitle() const;
    // Adds the entry (title and folder together, once) and stores both sides' folders.
    void storeEntry();
    // Where this window's entry stands on its side now; none when another command took it out.
    std::optional<std::size_t> ownIndex();

    EntrySides& sides_;
    std::string folder_;
    std::string proposed_;
    bool added_ = false;
    std::size_t entryIndex_ = 0;
    bool foldersStored_ = false;
    std::optional<StoredFont> appliedFont_;
    std::int32_t appliedBack_ = 0;
};

}  // namespace quavette
