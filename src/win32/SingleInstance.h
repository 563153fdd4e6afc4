#pragma once
// One running copy per settings file on Windows: the first start holds a named mutex and a
// hidden message-only window, both named after the settings file and the user
// (program/InstanceName.h); a later start of the same copy finds them, asks the first to bring
// its window to the front, and ends. Copies beside other set.ini files never meet.
#include <windows.h>

#include <functional>
#include <string>

namespace quavette::win32 {

class SingleInstance {
public:
    explicit SingleInstance(const std::string& settingsFile);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True: this is the one instance for the settings file (also when the mutex cannot be made
    // at all, as the program must still run). False: another one runs and has been asked to
    // come to the front.
    bool claim();
    // The first instance: from now on a later start calls `raise` on this thread.
    void listen(std::function<void()> raise);

    const std::wstring& name() const { return name_; }

private:
    static LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM wp, LPARAM lp);

    std::wstring name_;
    HANDLE mutex_ = nullptr;
    HWND hwnd_ = nullptr;
    std::function<void()> raise_;
};

}  // namespace quavette::win32
