#pragma once
// The folder window ("Select directory"): the user picks a drive and a folder, sees the folder's
// music files of the ticked kinds, and OK writes the folder's PlayList.m3u and hands the folder
// to a new name window. Made anew by each Create command, modeless, never reused.
#include "playlist/PlaylistForm.h"
#include "settings/Appearance.h"

#include <QWidget>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QPushButton;

namespace quavette {

class EntrySides;
class Tbot;
class TDriveComboBox;
class TDirectoryListBox;
class TFileListBox;

class TForm1 : public QWidget {
    Q_OBJECT
public:
    // `patterns`: the list of file patterns the window lists, read again at every paint; it
    // must outlive the window. The window opens on `startFolder` (when it is empty or cannot be
    // opened, on the process's current folder) and shows itself at once. The name window that
    // OK opens adds its entry to `sides`.
    TForm1(QWidget* owner, EntrySides& sides, const std::vector<std::string>& patterns,
           const std::string& startFolder = {});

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

    // How OK writes the playlist (the Settings window's choice when Create was pressed).
    PlaylistForm form;

    // The name window the last successful OK opened, if any.
    Tbot* NameWindow() const { return bot_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void applyLook(const Appearance& look);

    EntrySides& sides_;
    const std::vector<std::string>& patterns_;
    std::optional<Appearance> applied_;
    Tbot* bot_ = nullptr;
};

// The patterns joined into a file list mask: "*.mp3;*.wav"; one pattern gives just itself.
std::string MaskOf(const std::vector<std::string>& patterns);

}  // namespace quavette
