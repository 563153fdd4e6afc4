#pragma once
// The wait window: a small box over its owner while a command runs, "Please wait...", and for a
// scan the counts of folders searched and playlists written with a Cancel button. It never takes
// the focus: the button is for the pointer, Esc in the main window for the keyboard. A command
// that must not be interrupted (Delete selected) blocks its owner's input while the box shows.
#include "win32/Views.h"

#include <functional>
#include <string>

namespace quavette::win32 {

class WaitWindow {
public:
    // Input to `owner` is blocked until the box goes.
    explicit WaitWindow(HWND owner);
    // A scan: `count` gives the line shown under the text, read again every few tenths of a
    // second; `cancel` is called by the Cancel button.
    WaitWindow(HWND owner, std::function<std::wstring()> count, std::function<void()> cancel);
    ~WaitWindow();
    WaitWindow(const WaitWindow&) = delete;
    WaitWindow& operator=(const WaitWindow&) = delete;

    HWND hwnd() const { return hwnd_; }
    // Reads the count again now.
    void update();

private:
    void build(HWND owner, bool blocked);
    static LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM wp, LPARAM lp);

    HWND hwnd_ = nullptr;
    HWND owner_ = nullptr;
    HWND countLabel_ = nullptr;
    bool blocked_ = false;
    std::function<std::wstring()> count_;
    std::function<void()> cancel_;
    Font font_;
    std::wstring shown_;
};

}  // namespace quavette::win32
