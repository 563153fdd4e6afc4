#pragma once
// The Settings window: colours, captions, fonts, file kinds, scan locations and options. Its
// controls are the live store of the file kinds, the scan location and the three options: the
// Scan, Create and Play commands take them as Choices. The look it edits is worn by another
// window (a LookHolder), which shows each change at once.
#include "windows/Choices.h"

#include <QDialog>
#include <QFont>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QHideEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTreeView;
class QFileSystemModel;

namespace quavette {

class LookHolder;
class TCheckListBox;

// The font dialog both font buttons share. It opens with the font and colour last confirmed in
// it during this run; until one is, with the side's current font and colour (the dialog's own
// black would make the titles vanish on the default black lists after a plain OK).
class TFontDialog {
public:
    QFont Font;
    std::int32_t Color;

    TFontDialog();
    // Shows the dialog, opening on `current` and `currentColor` while nothing has been confirmed
    // in it yet; on OK keeps the choice in Font and Color and returns true.
    bool Execute(QWidget* owner, const QFont& current, std::int32_t currentColor);

    // Stands in for the dialog when set (tests): gets the font and colour the dialog would open
    // with, may change them, and returns whether they were confirmed.
    std::function<bool(QFont& font, std::int32_t& color)> Prompt;

private:
    bool confirmed_ = false;
};

class TTools : public QDialog {
    Q_OBJECT
public:
    TTools(QWidget* owner, LookHolder& look);
    ~TTools() override;

    // Fills the controls from set.ini: when the main window is first shown, and again when
    // another program changed the file.
    void FillFromSettings();

    // What the controls hold now, for the Scan, Create and Play commands.
    Choices CurrentChoices() const;

    // The ticks of the file kind boxes, in kind order.
    FileKindTicks KindTicks() const;
    // The playlist form the choices of the Playlists group give.
    PlaylistForm Form() const;

    // The drives of DriveList as paths (bytes), and their ticks, position by position.
    std::vector<std::string> DriveRoots() const;
    std::vector<bool> DriveTicks() const;
    // The folders of DirList as the user entered them (bytes), in list order.
    std::vector<std::string> DirFolders() const;

    // Where the drive list comes from: the mount points of the local disks unless a test puts
    // its own list in place. Read once, by FillFromSettings.
    std::function<std::vector<std::string>()> DriveSource;
    // The folder that holds the start-up entry; empty means the user's autostart folder.
    std::string StartUpPlace;

    // Controls, under the names the rest of the program knows them by.
    TCheckListBox* DriveList = nullptr;
    QLabel* Label3 = nullptr;
    QComboBox* ColorBox1 = nullptr;
    QLabel* Label4 = nullptr;
    QComboBox* ColorBox2 = nullptr;
    QLabel* Label5 = nullptr;
    QComboBox* ColorBox3 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QRadioButton* Drives = nullptr;
    QRadioButton* Direcs = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnDel = nullptr;
    QListWidget* DirList = nullptr;
    QLineEdit* Edit3 = nullptr;
    QPushButton* Button3 = nullptr;
    QTreeView* STV = nullptr;
    QCheckBox* Minim = nullptr;
    QCheckBox* SelectNone = nullptr;
    QCheckBox* StartUp = nullptr;
    QCheckBox* MP3 = nullptr;
    QCheckBox* WMA = nullptr;
    QCheckBox* WAV = nullptr;
    QCheckBox* MID = nullptr;
    QCheckBox* MIDI = nullptr;
    QCheckBox* KAR = nullptr;
    QCheckBox* VOC = nullptr;
    QCheckBox* SND = nullptr;
    // Every kind's box in kind order (FileKinds.h), the eight above among them.
    std::array<QCheckBox*, kKindCount> KindBoxes{};
    QRadioButton* PathsAbsolute = nullptr;
    QRadioButton* PathsRelative = nullptr;
    QRadioButton* TextSystem = nullptr;
    QRadioButton* TextUtf8 = nullptr;
    QCheckBox* Extended = nullptr;
    QGroupBox* Colors = nullptr;
    QGroupBox* Fonts = nullptr;
    TFontDialog* FontDialog1 = nullptr;

    // Handlers.
    void FormCreate();
    void FormHide();
    void ColorBox1Change(int index);
    void ColorBox2Change(int index);
    void ColorBox3Change(int index);
    void Edit1Change(const QString& text);
    void Edit2Change(const QString& text);
    void Button1Click();
    void Button2Click();
    void DriveListClick();
    void DrivesClick();
    void DirecsClick();
    void btnAddClick();
    void STVChange();
    void Button3Click();
    void btnDelClick();
    void DirListKeyDown(int key);
    void MinimClick();
    void SelectNoneClick();
    void StartUpClick();

    // The stored colour of a colour list's entry.
    static std::int32_t ColorAt(const QComboBox* box, int index);
    // Puts the list on the entry of that colour, or on no entry when the list has none.
    static void SelectColor(QComboBox* box, std::int32_t stored);

protected:
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void addDir(const std::string& bytes);
    template <class Edit>
    void changeLook(Edit edit);

    LookHolder& look_;
    QFileSystemModel* folders_ = nullptr;
    // Captions as set.ini held them at start: written back unchanged while the shown caption is
    // still theirs, so a caption that is not valid UTF-8 survives.
    std::string captionLeft_, captionRight_;
    bool homeShown_ = false;
    bool drivesListed_ = false;
};

}  // namespace quavette
