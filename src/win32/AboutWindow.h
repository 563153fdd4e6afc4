#pragma once
// The About window: the program's icon, name and version, the home page and the contact
// address as links the user's browser or mail program opens, and the settings file in use.
// Owned by the main window and modal.
#include "win32/Views.h"

#include <memory>
#include <string>
#include <vector>

namespace quavette::win32 {

class AboutWindow {
public:
    static constexpr int kClientWidth = 298;
    static constexpr int kClientHeight = 233;

    AboutWindow(const std::string& settingsFile, HWND owner);
    ~AboutWindow();
    AboutWindow(const AboutWindow&) = delete;
    AboutWindow& operator=(const AboutWindow&) = delete;

    void run();

private:
    Control& add(const ControlArgs& args, Font font);
    Control& link(const std::wstring& text, const std::string& target, int left, int top, int width, int points);

    HWND owner_;
    Window window_;
    bool closed_ = false;
    std::vector<std::unique_ptr<Control>> controls_;
};

}  // namespace quavette::win32
