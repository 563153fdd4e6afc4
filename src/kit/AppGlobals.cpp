/*
 * Holds the program's folder and the settings path in function-local statics; SetExeDir sets both,
 * and until it is called the path stays kSettingsFileName.
 */
#include "kit/AppGlobals.h"

#include "settings/SettingsFile.h"

namespace quavette {

namespace {
std::string& exeDirValue() {
    static std::string dir;
    return dir;
}
std::string& settingsPathValue() {
    static std::string path = kSettingsFileName;
    return path;
}
}  // namespace

const std::string& ExeDir() { return exeDirValue(); }
void SetExeDir(std::string dir) {
    exeDirValue() = std::move(dir);
    settingsPathValue() = SettingsFileFor(exeDirValue());
}
std::string SettingsPath() { return settingsPathValue(); }

}  // namespace quavette
