/*
 * GenerateLibrary creates the tree under root from a LibraryShape, writing each file as one byte
 * through Touch, and returns a LibraryCounts tally. The counts grow whether or not mkdir or open
 * succeed. A single generator drives every random choice in a fixed order per album (discs, then
 * tracks and extension per disc, then extras), so reordering those draws changes the library for
 * the same seed.
 */
#pragma once
// Makes a music library to walk: artists holding albums, albums holding numbered tracks of mixed
// kinds and letter case, some albums split into CD folders, and the non-music files a real
// library carries (covers, notes, cue sheets, playlists). Deterministic for a given seed.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>

namespace quavette::bench {

struct LibraryShape {
    // Used as a divisor and modulus in GenerateLibrary, so it must not be zero.
    int albums = 3000;
    int albumsPerArtist = 6;
    unsigned seed = 2024;
};

struct LibraryCounts {
    long folders = 0;
    long files = 0;
    long musicFiles = 0;  // files matching the eight music patterns
};

inline void Touch(const std::string& path) {
    // Truncates an existing file. A failed open is ignored.
    int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) {
        (void)!::write(fd, "q", 1);
        ::close(fd);
    }
}

inline LibraryCounts GenerateLibrary(const std::string& root, const LibraryShape& shape) {
    // Five of the ten entries are some case of .mp3. The extension is drawn once per disc, so
    // every track on a disc shares it.
    static const char* const kMusic[] = {".mp3", ".MP3", ".Mp3", ".mp3", ".mp3", ".wma", ".WAV", ".mid", ".ogg", ".flac"};
    static const char* const kExtras[] = {"cover.jpg", "Folder.JPG", "album.nfo", "notes.txt", "rip.log", "album.cue",
                                          "PlayList.m3u", "desktop.ini"};
    std::mt19937 rng(shape.seed);
    LibraryCounts counts;
    ::mkdir(root.c_str(), 0755);
    ++counts.folders;
    std::string artistDir;
    for (int a = 0; a < shape.albums; ++a) {
        if (a % shape.albumsPerArtist == 0) {
            // With six albums per artist, a = 0..5 land in "Artist 1" and a = 6 starts "Artist 2".
            artistDir = root + "/Artist " + std::to_string(a / shape.albumsPerArtist + 1);
            ::mkdir(artistDir.c_str(), 0755);
            ++counts.folders;
        }
        // The year cycles every 60 albums, e.g. a = 61 gives "Album 62 (1961)".
        const std::string album = artistDir + "/Album " + std::to_string(a + 1) + " (" + std::to_string(1960 + a % 60) + ")";
        ::mkdir(album.c_str(), 0755);
        ++counts.folders;
        // About one album in eight is split into CD1 and CD2.
        const int discs = (rng() % 8 == 0) ? 2 : 1;
        for (int d = 1; d <= discs; ++d) {
            std::string dir = album;
            if (discs > 1) {
                dir += "/CD" + std::to_string(d);
                ::mkdir(dir.c_str(), 0755);
                ++counts.folders;
            }
            const int tracks = 8 + static_cast<int>(rng() % 10);
            const char* ext = kMusic[rng() % (sizeof kMusic / sizeof *kMusic)];
            // .ogg and .flac files count toward files but not musicFiles.
            const bool music = std::string(ext) != ".ogg" && std::string(ext) != ".flac";
            for (int t = 1; t <= tracks; ++t) {
                char name[64];
                std::snprintf(name, sizeof name, "/%02d - Track %d%s", t, t, ext);
                Touch(dir + name);
                ++counts.files;
                if (music) ++counts.musicFiles;
            }
        }
        const int extras = 1 + static_cast<int>(rng() % 4);
        for (int e = 0; e < extras; ++e) {
            // At most four consecutive names from the eight, so an album never gets the same extra
            // twice.
            Touch(album + "/" + kExtras[(a + e) % (sizeof kExtras / sizeof *kExtras)]);
            ++counts.files;
        }
    }
    return counts;
}

}  // namespace quavette::bench
