#include "platform/Platform.h"

namespace quavette::platform {

std::string ExecutableDir() {
    std::string p = ExecutablePath();
    auto pos = p.rfind(kSeparator);
    return pos == std::string::npos ? std::string() : p.substr(0, pos + 1);
}

}  // namespace quavette::platform
