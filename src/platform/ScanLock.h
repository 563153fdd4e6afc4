#pragma once
// The scan lock of a settings file: two scans writing one Scanned side at once would leave it
// mixed from both, whether they run in two programs or in one window and the headless scanner.
// The lock is advisory and belongs to the process: it goes with the object, and the system drops
// it when the process ends, however it ends, so a killed scan never leaves a catalogue locked.
#include <cstdint>
#include <string>

namespace quavette::platform {

class ScanLock {
public:
    enum class Result {
        Held,    // this object holds the lock now
        Busy,    // another scan holds it
        Failed,  // the lock could not be made (for instance a folder that takes no new files)
    };

    ScanLock() = default;
    ~ScanLock() { Release(); }
    ScanLock(const ScanLock&) = delete;
    ScanLock& operator=(const ScanLock&) = delete;

    // Takes the lock of the settings file at settingsPath without waiting. Two paths that name
    // the same settings file (through a link, or relative and absolute) share one lock.
    Result Acquire(const std::string& settingsPath);
    void Release();
    bool Held() const { return handle_ != kNone; }

private:
    static constexpr std::intptr_t kNone = -1;
    std::intptr_t handle_ = kNone;  // the open lock file
};

}  // namespace quavette::platform
