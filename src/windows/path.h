#pragma once
// The folder window ("Select directory"): the user picks a drive and a folder, sees the folder's
// music files of the ticked kinds, and OK writes the folder's PlayList.m3u and hands the folder
// to a new name window. Made anew by each Create command, modeless, never reused.
#include "program/Program.h"
#include "settings/Appearance.h"

#include <QWidget>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QPushButton;

namespace quavette {

class Tbot;
class TDriveComboBox;
class TDirectoryListBox;
class TFileListBox;

class TForm1 : public QWidget, private QuietListener {
    Q_OBJECT
public:
    // Lists the music files of the kinds the program's preferences tick, and follows them and
    // its look while open. The window opens on `startFolder` (when it is empty or cannot be
    // opened, on the process's current folder) and shows itself at once. OK writes the playlist
    // through `program`, which must outlive the window, and opens the name window.
    TForm1(QWidget* owner, Program& program, const std::string& startFolder = {});
    ~TForm1() override;

    // Controls, under the names the rest of the program knows them by.
    QLabel* Label1 = nullptr;
    TDriveComboBox* DriveComboBox1 = nullptr;
    TDirectoryListBox* DirectoryListBox1 = nullptr;
    TFileListBox* FileListBox1 = nullptr;
    QPushButton* BitBtn1 = nullptr;

    // Handlers.
    void FormCreate();
    void FormPaint();
    void FileListBox1Change();
    void BitBtn1Click();

    // The name window the last successful OK opened, if any.
    Tbot* NameWindow() const { return bot_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void applyLook(const Appearance& look);
    void PreferencesChanged() override { update(); }

    Program& program_;
    std::optional<Appearance> applied_;
    Tbot* bot_ = nullptr;
};

// The patterns joined into a file list mask: "*.mp3;*.wav"; one pattern gives just itself.
std::string MaskOf(const std::vector<std::string>& patterns);

}  // namespace quavette
