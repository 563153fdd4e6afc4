#include "kit/AppGlobals.h"

namespace quavette {

namespace {
std::string& exeDirValue() {
    static std::string dir;
    return dir;
}
}  // namespace

const std::string& ExeDir() { return exeDirValue(); }
void SetExeDir(std::string dir) { exeDirValue() = std::move(dir); }
std::string SettingsPath() { return ExeDir() + "set.ini"; }

}  // namespace quavette
