#pragma once
// The Settings window: colours, captions, fonts, file kinds, scan locations and options. Its
// controls are the live store of the file kinds, the scan location and the three options: the
// Scan, Create and Play commands read them directly.
#include <QDialog>
#include <QFont>
#include <array>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTreeView;

namespace quavette {

class Thead;
class TCheckListBox;

class TTools : public QDialog {
    Q_OBJECT
public:
    explicit TTools(Thead* head);

    // Fills the controls from set.ini; run once, when the main window is first shown.
    void FillFromSettings();

    // The ticks of the eight file kind boxes, in kind order.
    std::array<bool, 8> KindTicks() const;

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

private:
    Thead* head_;
};

}  // namespace quavette
