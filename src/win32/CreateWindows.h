#pragma once
// Create on Windows: the folder window ("Select directory": a drive selector, the folder list,
// the music files of the folder shown, OK) and the name window ("Specify name": the title the
// program proposes, the Left and Right lamp buttons, OK). OK in the folder window writes the
// folder's playlist and opens the name window over it; the name window's choice adds the entry.
// Both are owned and modal; the look is the stored one, as the main window wears it.
#include "program/Program.h"
#include "win32/Views.h"

#include <memory>
#include <string>
#include <vector>

namespace quavette::win32 {

// Runs Create from its start: the refusal in a box, or the folder window until it closes.
void RunCreate(Program& program, HWND owner);

class NameWindow {
public:
    static constexpr int kClientWidth = 186;
    static constexpr int kClientHeight = 96;

    NameWindow(Program& program, std::unique_ptr<NameEntry> entry, HWND owner);
    ~NameWindow();
    NameWindow(const NameWindow&) = delete;
    NameWindow& operator=(const NameWindow&) = delete;

    void run();

private:
    void choose(Side side);
    std::string title() const;
    void ok();
    bool closing();

    Program& program_;
    std::unique_ptr<NameEntry> entry_;
    HWND owner_;
    Window window_;
    bool closed_ = false;
    HWND tooltips_ = nullptr;
    Brush back_;
    Font font_;
    std::unique_ptr<Control> label_, edit_, ok_;
    std::unique_ptr<Control> left_, right_;
};

class FolderWindow {
public:
    static constexpr int kClientWidth = 485;
    static constexpr int kClientHeight = 249;

    FolderWindow(Program& program, std::vector<std::string> patterns, const std::string& startFolder, HWND owner);
    ~FolderWindow();
    FolderWindow(const FolderWindow&) = delete;
    FolderWindow& operator=(const FolderWindow&) = delete;

    void run();

    // The folders and file names it lists, as the disk holds them (ANSI code page).
    static std::vector<std::string> Subfolders(const std::string& folder);
    static std::vector<std::string> MusicFiles(const std::string& folder, const std::vector<std::string>& patterns);
    // What the file list shows: the music files and, as "[name]", the subfolders whose names
    // match a pattern, in one natural order.
    static std::vector<std::string> Matching(const std::string& folder, const std::vector<std::string>& patterns);

private:
    void open(std::string folder);
    void openRow(std::size_t row);
    void chooseDrive();
    void ok();

    Program& program_;
    std::vector<std::string> patterns_;
    HWND owner_;
    Window window_;
    bool closed_ = false;
    Brush leftBack_, rightBack_;
    COLORREF leftText_ = 0, rightText_ = 0, labelText_ = 0;
    Font leftFont_, rightFont_, labelFont_;
    std::unique_ptr<Control> label_, drives_, folders_, files_, ok_;
    std::vector<std::string> driveRoots_;
    // The folder shown, and what each row of the folder list opens.
    std::string folder_;
    std::vector<std::string> rowFolders_;
    std::vector<std::string> fileNames_;
};

}  // namespace quavette::win32
