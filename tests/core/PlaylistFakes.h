#pragma once
// Stand-ins for what the tag cache gives a playlist write or delete: tags by file name and a
// memory of the playlists written, both in memory.
#include "playlist/PlaylistForm.h"

#include <map>
#include <string>

namespace quavette::testing {

// Tags by file name, as a tag library would give them; counts its reads.
struct FakeTags : TagSource {
    std::map<std::string, TrackInfo> byName;
    int reads = 0;
    TrackInfo Track(const std::string& path) override {
        ++reads;
        const auto it = byName.find(path.substr(path.rfind('/') + 1));
        return it == byName.end() ? TrackInfo{} : it->second;
    }
};

struct FakeMemory : PlaylistMemory {
    std::map<std::string, std::uint64_t> hashes;
    std::uint64_t WrittenHash(const std::string& folder) override {
        const auto it = hashes.find(folder);
        return it == hashes.end() ? 0 : it->second;
    }
    void RememberWritten(const std::string& folder, std::uint64_t hash) override { hashes[folder] = hash; }
};

}  // namespace quavette::testing
