#pragma once
// The Settings window: colours, captions, fonts, file kinds, scan locations and options. It shows
// the program's preferences and hands each change to the program at once, so every window that
// wears the look shows it, and the commands take what the user chose.
#include "program/Program.h"
#include "windows/FontDialog.h"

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

class TCheckListBox;

class TTools : public QDialog, private QuietListener {
    Q_OBJECT
public:
    // `program` must outlive the window.
    TTools(QWidget* owner, Program& program);
    ~TTools() override;

    // Fills the controls from the program's preferences: when they are first read, and again
    // whenever they change while the window is closed (another program changed set.ini).
    void FillFromSettings();

    // The ticks of the file kind boxes, in kind order.
    FileKindTicks KindTicks() const;
    // The playlist form the choices of the Playlists group give.
    PlaylistForm Form() const;

    // The drives of DriveList as paths (bytes), and their ticks, position by position.
    std::vector<std::string> DriveRoots() const;
    std::vector<bool> DriveTicks() const;
    // The folders of DirList as the user entered them (bytes), in list order.
    std::vector<std::string> DirFolders() const;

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
    // The folder list as the program's folders.
    void folderListChanged();
    void PreferencesChanged() override;
    // Picks a side's font in the font dialog.
    void pickFont(Side side);

    Program& program_;
    QFileSystemModel* folders_ = nullptr;
    bool homeShown_ = false;
    bool drivesListed_ = false;
    // Set while the controls are filled from the preferences: their signals are no user's edit.
    bool filling_ = false;
};

}  // namespace quavette
