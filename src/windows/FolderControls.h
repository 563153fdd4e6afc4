#pragma once
// The three folder controls of the folder window: a drive selector, a folder list and a file
// list, linked in that order. A drive is what the platform layer calls one: a drive letter
// ("C:\") on Windows; on Linux, which has no drive letters, a mounted file system named by its
// mount point. The system's main root (platform::MainRoot: "/", or "C:\") is always one.
//
// The controls keep the process's current folder equal to the folder they show, through
// platform::SetCurrentDir, so a new set of controls opens where the last one was left.
// Folders are byte strings (full paths without a trailing separator, except a root: "/", "C:\");
// only the screen sees them decoded.
#include "platform/Drives.h"
#include "platform/Platform.h"
#include "program/Folders.h"

#include <QComboBox>
#include <QListWidget>
#include <stdexcept>
#include <string>
#include <vector>

namespace quavette {

class TFileListBox;

// A folder that could not be opened. what() names it and gives the system's reason.
class EFolderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};


// The folder list: the levels of the current folder's path from its drive's root down to the
// folder itself, then the folder's subfolders in natural order (hidden ones, whose names start
// with ".", left out). A double click or Enter on an item opens that folder.
class TDirectoryListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TDirectoryListBox(QWidget* parent = nullptr);

    const std::string& Directory() const { return directory_; }
    // Opens a folder: makes it the process's current folder, lists it and hands it to the
    // linked file list. Throws EFolderError, changing nothing, when the folder cannot be entered.
    void SetDirectory(const std::string& path);
    // The drives whose roots the levels start from.
    void SetDrives(std::vector<std::string> drives);
    void SetFileList(TFileListBox* list) { fileList_ = list; }
    // Where the folders last shown on each drive are kept: the program's for a folder window,
    // else the list's own.
    void SetMemory(FolderMemory* memory) { memory_ = memory; }
    FolderMemory& Memory() { return memory_ ? *memory_ : ownMemory_; }

    // The folder an item stands for, and how many items are levels (the rest are subfolders).
    std::string ItemPath(int row) const;
    int LevelCount() const { return levels_; }
    // Opens the folder of an item, as a double click or Enter does.
    void OpenItem(int row);

signals:
    // The shown folder changed (Directory() tells which).
    void directoryChanged();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fill();

    std::string directory_;
    std::vector<std::string> drives_{platform::MainRoot()};
    std::vector<std::string> paths_;  // parallel to the items
    int levels_ = 0;
    TFileListBox* fileList_ = nullptr;
    FolderMemory* memory_ = nullptr;
    FolderMemory ownMemory_;
};

// The drive selector: one item per drive, the mount point as its text. Choosing a drive moves
// the linked folder list to the folder last shown on that drive (its root at first); the
// selector follows the folder list when that moves to another drive.
class TDriveComboBox : public QComboBox {
    Q_OBJECT
public:
    // Drives: the fixed, removable, network and CD-ROM drives of `drives`, and the main root.
    explicit TDriveComboBox(QWidget* parent = nullptr,
                            const platform::DriveSource& drives = platform::SystemDrives());

    const std::vector<std::string>& Drives() const { return drives_; }
    std::string Drive() const;
    // Selects a drive (one of Drives()) and moves the linked folder list there. Throws
    // EFolderError when neither the drive's last folder nor its root can be entered; the
    // selector then shows the folder list's drive again.
    void SetDrive(const std::string& drive);
    void SetDirList(TDirectoryListBox* list);

private:
    void showDriveOf(const std::string& path);

    std::vector<std::string> drives_;
    TDirectoryListBox* dirList_ = nullptr;
};

// The file list: the entries of its folder whose names match a pattern of its mask, sorted by
// name in natural order without regard to letter case; files whatever their attributes (hidden
// ones too), and subfolders whose names match as "[name]". It lists nothing until it is first
// shown; from then on every new folder or mask re-reads it, and every re-read and every change
// of the chosen item raises `changed`.
class TFileListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TFileListBox(QWidget* parent = nullptr);

    const std::string& Directory() const { return directory_; }
    void SetDirectory(const std::string& path);
    // Patterns separated by ";". Setting the mask it already has does not re-read.
    const std::string& Mask() const { return mask_; }
    void SetMask(const std::string& mask);
    // Reads the folder again (once the list has been shown).
    void Update();

    bool IsFolderItem(int row) const;
    // The item's name as stored on disk (without the brackets of a folder).
    std::string ItemName(int row) const;
    // The item's full path: the listed folder joined with ItemName(row).
    std::string FileName(int row) const;
    // The names of the file items (not the folders) in list order, and their number.
    std::vector<std::string> FileNames() const;
    int FileCount() const { return fileCount_; }

signals:
    void changed();

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::string directory_;
    std::string mask_ = "*.*";
    bool shown_ = false;
    int fileCount_ = 0;
};

}  // namespace quavette
