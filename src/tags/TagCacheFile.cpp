// Where the tag cache lives, the same for a build with tags and one without: the file is named
// either way, so a copy built later with tags finds what an earlier one would have kept.
#include "tags/TagCache.h"

#include "platform/Platform.h"

#include <cstdlib>

namespace quavette {

std::string DefaultTagCacheFile() {
#ifdef _WIN32
    const char* base = std::getenv("LOCALAPPDATA");
    return std::string(base ? base : ".") + "\\Quavette\\tags.sqlite";
#else
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    // A relative XDG_CACHE_HOME is to be ignored, as the base directory rules say.
    const std::string base = xdg && xdg[0] == '/' ? std::string(xdg) : platform::HomeDir() + "/.cache";
    return base + "/quavette/tags.sqlite";
#endif
}

}  // namespace quavette
