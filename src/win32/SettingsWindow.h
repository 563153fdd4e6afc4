#pragma once
// The Settings window: the drives a scan searches, the colours and captions of the sides, their
// fonts, where a scan looks (the drives or a list of folders), the three options, the file kinds
// and how playlists are written. Owned by the main window and modal: every edit goes to the
// Program at once (the main window shows the look as it changes), and the window's close stores
// the preferences.
#include "program/Program.h"
#include "win32/Views.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace quavette::win32 {

class SettingsWindow {
public:
    static constexpr int kClientWidth = 478;
    static constexpr int kClientHeight = 613;

    SettingsWindow(Program& program, HWND owner);
    ~SettingsWindow();
    SettingsWindow(const SettingsWindow&) = delete;
    SettingsWindow& operator=(const SettingsWindow&) = delete;

    // Shows the window and returns once it has closed (the preferences stored).
    void run();

private:
    struct DriveRows final : CheckListModel {
        const Program* program = nullptr;
        std::size_t rowCount() const override;
        std::wstring rowText(std::size_t row) const override;
        bool rowTicked(std::size_t row) const override;
    };

    Control& add(HWND parent, const wchar_t* cls, const std::wstring& text, DWORD style, RECT bounds, int id = -1);
    Control& label(HWND parent, const std::wstring& text, int left, int top, int width = 137);
    Control& tick(HWND parent, const std::wstring& text, int left, int top, int width);
    Control& radio(HWND parent, const std::wstring& text, int left, int top, int width, bool first);
    void build();
    void fill();
    void pickFont(Side side);
    void showFolderEntry(bool show);
    void addFolder();
    void removeFolder();
    void changeForm();
    void close();

    Program& program_;
    HWND owner_;
    Font font_;
    Window window_;
    bool closed_ = false;
    std::vector<std::unique_ptr<Wnd>> controls_;
    std::unique_ptr<CheckList> driveList_;
    DriveRows driveRows_;
    ColorBox* back_ = nullptr;
    ColorBox* leftBack_ = nullptr;
    ColorBox* rightBack_ = nullptr;
    Control* leftLabel_ = nullptr;
    Control* rightLabel_ = nullptr;
    std::string captionLeft_, captionRight_;  // as the window opened
    Control* edit1_ = nullptr;
    Control* edit2_ = nullptr;
    Control* drives_ = nullptr;
    Control* direcs_ = nullptr;
    Control* show_ = nullptr;
    Control* delete_ = nullptr;
    Control* dirList_ = nullptr;
    FolderTree* folderTree_ = nullptr;
    Control* edit3_ = nullptr;
    Control* plus_ = nullptr;
    Control* minim_ = nullptr;
    Control* selectNone_ = nullptr;
    Control* startUp_ = nullptr;
    std::array<Control*, 18> kinds_{};
    Control* pathsAbsolute_ = nullptr;
    Control* pathsRelative_ = nullptr;
    Control* textSystem_ = nullptr;
    Control* textUtf8_ = nullptr;
    Control* extended_ = nullptr;
};

}  // namespace quavette::win32
