#pragma once
// Opening a file or an address with the user's default program. Reached through an interface
// so that tests record the calls instead of starting a real player or browser.
#include <string>

namespace quavette::platform {

class IOpener {
public:
    virtual ~IOpener() = default;
    // Starts the default program for target (a file path or an address) detached, with
    // workingDir as its working folder (empty: inherit). Never waits for the program.
    // Returns false when nothing could be started at all, when the target is a file that is
    // not there, or when a path holds a NUL byte (it would name another file); the program's
    // own result is not examined.
    virtual bool Open(const std::string& target, const std::string& workingDir) = 0;
};

// The freedesktop opener: xdg-open, started detached.
IOpener& SystemOpener();

}  // namespace quavette::platform
