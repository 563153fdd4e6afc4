// A fuzz target for the tag path: any bytes as a music file of any kind, through TagLib and the
// extended line made of what it gives, and as a playlist judged by the hand-made rule. Neither
// may crash, hang or read past what it was given.
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DQUAVETTE_BUILD_FUZZ=ON \
//         -DQUAVETTE_BUILD_GUI=OFF -DQUAVETTE_BUILD_TESTS=OFF -DQUAVETTE_BUILD_BENCH=OFF
//   cmake --build build-fuzz --target tag_fuzz && build-fuzz/tag_fuzz -max_total_time=60 fuzz/corpus
#include "playlist/Playlist.h"
#include "settings/FileKinds.h"
#include "tags/TagCache.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte picks the kind, so every reader TagLib has for our kinds is reached.
    const quavette::FileKind& kind = quavette::kFileKinds[data[0] % quavette::kFileKinds.size()];
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    // Each input is written to a file: TMPDIR=/dev/shm keeps that off the disk.
    static const std::string folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string name = std::string(tmp && *tmp ? tmp : "/tmp") + "/quavette-fuzz-XXXXXX";
        const char* made = ::mkdtemp(name.data());
        return std::string(made ? made : "/tmp") + "/";
    }();
    const std::string path = folder + "song" + std::string(kind.pattern.substr(1));
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    const quavette::TrackInfo track = quavette::ReadTrackTags(path);
    const std::string line = quavette::ExtinfLine(track, "song.mp3");
    // An extended line is one line, whatever the tags held.
    if (line.find('\n') != std::string::npos || line.find('\r') != std::string::npos) __builtin_trap();
    std::remove(path.c_str());
    // The same bytes as a playlist of that folder, its "#EXTINF" lines checked against tags
    // that give what the file gave.
    struct Fixed final : quavette::TagSource {
        quavette::TrackInfo info;
        quavette::TrackInfo Track(const std::string&) override { return info; }
    } tags;
    tags.info = track;
    (void)quavette::IsOwnPlaylist(bytes, folder);
    (void)quavette::IsOwnPlaylist(bytes, folder, {&tags, nullptr});
    return 0;
}
