#pragma once
// Starting the program when the user logs on, for this user only. Where the entry lives is the
// system's business: a Desktop Entry file in the XDG autostart folder on Linux
// (AutostartXdg.h), a value of the Run key under HKEY_CURRENT_USER on Windows. The place is
// passed in so that tests use a place of their own; UserStartUpPlace() is where the system looks.
#include <stdexcept>
#include <string>
#include <string_view>

namespace quavette::platform {

// A registration that could not be written. what() is "Failed to set data for '<name>'".
class EAutostartError : public std::runtime_error {
public:
    explicit EAutostartError(std::string_view name);
};

// Where the system looks for this user's start-up entries: the autostart folder on Linux, the
// key "SOFTWARE\Microsoft\Windows\CurrentVersion\Run" under HKEY_CURRENT_USER on Windows.
std::string UserStartUpPlace();

// Writes (or replaces) the entry `name` that starts `executable` at log-on. Throws
// EAutostartError when the place cannot be written or the executable's path cannot stand in
// an entry.
void RegisterAutostart(const std::string& place, std::string_view name, const std::string& executable);

// Removes the entry `name`. False when there was none or it could not be removed.
bool UnregisterAutostart(const std::string& place, std::string_view name);

}  // namespace quavette::platform
